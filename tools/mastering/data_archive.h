// The data archive of the proclamation PDFs, written entry after entry as the
// entries' compressed bytes come, and digested on the way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"
#include "platform/zip.h"
#include "tools/mastering/digest_scan.h"

namespace veridon::edition {

// A ZIP archive of entries compressed ahead (TZipWriter::Deflate), all with
// one modification time, laid out byte for byte as TZipWriter writes the
// same entries after SetEntryTime: local headers without extra fields, the
// central directory, the end record; no ZIP64 fields. The bytes go to the
// file as each entry is added, so that the archive never has to be held in
// memory whole and its digest is ready when it is closed.
class TDataArchiveWriter {
 public:
  // The largest archive written here: a bigger one would need ZIP64 fields,
  // which TZipWriter writes and this writer does not.
  static constexpr std::uint64_t kMaxArchiveBytes = 0x7FFFFFFF;
  static constexpr std::size_t kMaxEntries = 0xFFFF;

  // Creates or replaces the file at `path` (a path as TZipWriter takes it;
  // EZipError). `unixTime` as for TZipWriter::SetEntryTime; `maxBytes`
  // lowers the largest archive.
  TDataArchiveWriter(std::string_view path, std::int64_t unixTime, std::uint64_t maxBytes = kMaxArchiveBytes);
  ~TDataArchiveWriter();
  TDataArchiveWriter(const TDataArchiveWriter&) = delete;
  TDataArchiveWriter& operator=(const TDataArchiveWriter&) = delete;

  // Whether the entry, and a central directory with it and `more` further
  // entries of names as long, stays within the largest archive; a name must
  // be printable ASCII (stored as it is, without the UTF-8 flag).
  bool Fits(std::string_view name, const TZipDeflated& entry, std::size_t more) const;
  // Writes the entry (EZipError); it must fit.
  void Add(std::string_view name, const TZipDeflated& entry);
  // Writes the central directory and closes the file (EZipError). Without
  // it the file is closed as it stands when the writer goes.
  void Close();
  // The digest of the bytes written, with the private-key check over them.
  TDigestScan& Digest() { return digest_; }

 private:
  struct Central {
    std::string name;
    std::uint32_t crc, compressed, size, offset;
  };
  void Write(std::string_view bytes);

  std::string path_;
  std::unique_ptr<TFileStream> file_;
  std::uint16_t dosTime_ = 0, dosDate_ = 0;
  std::uint64_t maxBytes_;
  std::uint64_t offset_ = 0;
  std::uint64_t centralBytes_ = 0;
  std::vector<Central> entries_;
  TDigestScan digest_;
};

}  // namespace veridon::edition
