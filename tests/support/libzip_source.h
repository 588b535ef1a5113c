// Entries handed to libzip from memory, with the statistics that decide how
// libzip writes them: compressed ahead (method, CRC and sizes given, so that
// libzip copies the bytes as they are, as mastering hands entries to the
// archive writer), or with a modification time of their own. The tests and
// bench/bench_zip.cpp write their libzip archives with them.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/zip_writer.h"

namespace veridon::test {

struct LibzipSourceState {
  std::string bytes;
  zip_stat_t stat;
  std::size_t pos = 0;
};

inline zip_int64_t LibzipSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<LibzipSourceState*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(length, source->bytes.size() - source->pos);
      std::memcpy(data, source->bytes.data() + source->pos, n);
      source->pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT:
      *static_cast<zip_stat_t*>(data) = source->stat;
      return sizeof(zip_stat_t);
    case ZIP_SOURCE_FREE:
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_FREE, -1);
    default:
      return -1;
  }
}

// A source of bytes with the statistics of stat (libzip frees it with the
// archive, or at once when it is not added).
inline zip_source_t* LibzipSource(zip_t* archive, std::string bytes, const zip_stat_t& stat) {
  return zip_source_function(archive, &LibzipSourceCallback, new LibzipSourceState{std::move(bytes), stat, 0});
}

// An entry compressed ahead (TZipWriter::Deflate), which libzip stores as it is.
inline zip_source_t* CompressedAheadSource(zip_t* archive, const TZipDeflated& entry) {
  zip_stat_t st;
  zip_stat_init(&st);
  st.size = entry.size;
  st.comp_size = entry.data.size();
  st.comp_method = ZIP_CM_DEFLATE;
  st.crc = entry.crc;
  st.valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
  return LibzipSource(archive, entry.data, st);
}

// Plain bytes with t as their modification time.
inline zip_source_t* TimedSource(zip_t* archive, std::string bytes, std::time_t t) {
  zip_stat_t st;
  zip_stat_init(&st);
  st.size = bytes.size();
  st.mtime = t;
  st.valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
  return LibzipSource(archive, std::move(bytes), st);
}

}  // namespace veridon::test
