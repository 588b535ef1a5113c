// Writing archives (the publisher's side) through libzip. Apart from the
// reader, so that a program that only reads archives, the menu, links neither
// libzip's writer nor zlib's compression.
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/timezone.h"
#include "platform/zip.h"
#include "platform/zip_text.h"

namespace veridon {
namespace {

using ziptext::Quoted;
using ziptext::QuotedPath;

// An entry written without a fixed time gets the current time, which libzip
// converts to a DOS time in local time (through localtime); the zone is made
// cheap to read first.
const bool kLocalZoneNamed = [] {
  NameLocalTimeZone();
  return true;
}();

// libzip takes a file name as UTF-8 on Windows (which it turns into the wide
// calls' UTF-16) and as the native bytes elsewhere, which the path's UTF-8
// form is on POSIX systems.
std::string LibzipPath(const std::filesystem::path& native) {
  const std::u8string utf8 = native.u8string();
  return std::string(utf8.begin(), utf8.end());
}

// libzip's text for an error code, with errno for the codes that name the
// system's reason (as zip_open reports them).
std::string ErrorText(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string text = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return text;
}

}  // namespace

std::uint32_t DosTimeUtc(std::int64_t unixTime) {
  constexpr std::int64_t k1980 = 315532800;
  constexpr std::int64_t kEnd = 4354819199;  // 2107-12-31 23:59:59
  const std::int64_t t = std::clamp(unixTime, k1980, kEnd);
  const std::int64_t days = t / 86400;
  const std::int64_t second = t % 86400;
  // The civil date of a day count since 1970 (proleptic Gregorian calendar).
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const auto time =
      static_cast<std::uint32_t>(((second / 3600) << 11) | (((second / 60) % 60) << 5) | ((second % 60) / 2));
  return (date << 16) | time;
}

struct TZipWriter::Impl {
  std::string path;
  zip_t* archive = nullptr;
  bool fixedTime = false;
  std::int64_t entryTime = 0;

  [[noreturn]] void Fail(const std::string& what) const {
    throw EZipError(what + " " + QuotedPath(path) + ": " + zip_strerror(archive));
  }

  // The fixed time of the entry at index, in UTC (DosTimeUtc).
  bool SetTime(zip_uint64_t index) const {
    const std::uint32_t dos = DosTimeUtc(entryTime);
    return zip_file_set_dostime(archive, index, static_cast<zip_uint16_t>(dos & 0xFFFF),
                                static_cast<zip_uint16_t>(dos >> 16), 0) == 0;
  }

  // Adds source as entryName (an entry of that name is replaced), stored
  // deflated, and returns the entry's index; frees source when it is not added.
  zip_uint64_t AddSource(std::string_view entryName, zip_source_t* source) const {
    const std::string name = AnsiToUtf8(entryName);
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      Fail("Cannot add " + Quoted(entryName) + " to");
    }
    const auto i = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 0) != 0) {
      Fail("Cannot compress " + Quoted(entryName) + " in");
    }
    return i;
  }
};

TZipWriter::TZipWriter(std::string_view path) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::string(path);
  int error = 0;
  impl_->archive = zip_open(LibzipPath(ResolvePath(path)).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (impl_->archive == nullptr) {
    throw EZipError("Cannot create archive " + QuotedPath(path) + ": " + ErrorText(error));
  }
}

TZipWriter::~TZipWriter() {
  if (impl_->archive != nullptr) zip_discard(impl_->archive);
}

void TZipWriter::Add(std::string_view entryName, std::string bytes, std::string_view password) {
  if (impl_->archive == nullptr) throw EZipError("Archive " + Quoted(impl_->path) + " is already closed");
  // libzip frees a buffer it owns only when it is not empty: an empty entry
  // gets no buffer at all.
  void* copy = nullptr;
  if (!bytes.empty()) {
    copy = std::malloc(bytes.size());
    if (copy == nullptr) throw EZipError("Out of memory for archive " + Quoted(impl_->path));
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  zip_source_t* source = zip_source_buffer(impl_->archive, copy, bytes.size(), copy != nullptr ? 1 : 0);
  if (source == nullptr) {
    std::free(copy);
    impl_->Fail("Cannot add " + Quoted(entryName) + " to");
  }
  const zip_uint64_t i = impl_->AddSource(entryName, source);
  // Not for encrypted entries: with a time set, libzip's traditional
  // encryption writes a password check byte that readers refuse.
  if (impl_->fixedTime && password.empty() && !impl_->SetTime(i)) {
    impl_->Fail("Cannot set the time of " + Quoted(entryName) + " in");
  }
  if (!password.empty()) {
    const std::string pw(password);
    // An entry added again under its name keeps the password it was given
    // before, and libzip would drop that copy without freeing it when a new
    // one is set: clearing the encryption first frees it.
    if (zip_file_set_encryption(impl_->archive, i, ZIP_EM_NONE, nullptr) != 0 ||
        zip_file_set_encryption(impl_->archive, i, ZIP_EM_TRAD_PKWARE, pw.c_str()) != 0) {
      impl_->Fail("Cannot encrypt " + Quoted(entryName) + " in");
    }
  }
}

namespace {

// A libzip source that hands out an entry compressed ahead: its statistics
// name the deflate method with the CRC and both sizes, so that the archive
// copies the bytes instead of compressing them again.
struct DeflatedSource {
  TZipDeflated entry;
  std::size_t pos = 0;
  zip_error_t error;
};

zip_int64_t DeflatedSourceCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* source = static_cast<DeflatedSource*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      source->pos = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(length, source->entry.data.size() - source->pos);
      std::memcpy(data, source->entry.data.data() + source->pos, n);
      source->pos += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->size = source->entry.size;
      st->comp_size = source->entry.data.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = source->entry.crc;
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
      return sizeof(*st);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&source->error);
      delete source;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&source->error, ZIP_ER_INVAL, 0);
      return -1;
  }
}

}  // namespace

TZipDeflated TZipWriter::Deflate(std::string_view bytes) {
  TZipDeflated out;
  out.size = bytes.size();
  out.crc = static_cast<std::uint32_t>(
      crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
  z_stream z{};
  // Raw deflate (no zlib header), as ZIP entries hold it.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw EZipError("Cannot compress: out of memory");
  }
  out.data.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
  // zlib counts the bytes of one call in 32 bits: an entry of 4 GiB or more
  // goes through in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  std::size_t read = 0;
  std::size_t written = 0;
  int status = Z_OK;
  while (status == Z_OK || status == Z_BUF_ERROR) {
    const std::size_t in = std::min(bytes.size() - read, kPiece);
    const std::size_t room = std::min(out.data.size() - written, kPiece);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + read));
    z.avail_in = static_cast<uInt>(in);
    z.next_out = reinterpret_cast<Bytef*>(out.data.data() + written);
    z.avail_out = static_cast<uInt>(room);
    status = deflate(&z, read + in == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    const std::size_t took = in - z.avail_in;
    const std::size_t gave = room - z.avail_out;
    read += took;
    written += gave;
    if (status == Z_BUF_ERROR && took == 0 && gave == 0) break;  // no room left: cannot happen within the bound
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw EZipError("Cannot compress an entry");
  out.data.resize(written);
  return out;
}

void TZipWriter::AddDeflated(std::string_view entryName, TZipDeflated entry) {
  if (impl_->archive == nullptr) throw EZipError("Archive " + Quoted(impl_->path) + " is already closed");
  auto* state = new DeflatedSource{std::move(entry), 0, {}};
  zip_error_init(&state->error);
  zip_source_t* source = zip_source_function(impl_->archive, &DeflatedSourceCallback, state);
  if (source == nullptr) {
    zip_error_fini(&state->error);
    delete state;
    impl_->Fail("Cannot add " + Quoted(entryName) + " to");
  }
  const zip_uint64_t i = impl_->AddSource(entryName, source);
  if (impl_->fixedTime && !impl_->SetTime(i)) {
    impl_->Fail("Cannot set the time of " + Quoted(entryName) + " in");
  }
}

void TZipWriter::SetEntryTime(std::int64_t unixTime) {
  impl_->fixedTime = true;
  impl_->entryTime = unixTime;
}

void TZipWriter::Close() {
  if (impl_->archive == nullptr) return;
  if (zip_close(impl_->archive) != 0) {
    const std::string why = zip_strerror(impl_->archive);
    zip_discard(impl_->archive);
    impl_->archive = nullptr;
    throw EZipError("Cannot write archive " + Quoted(impl_->path) + ": " + why);
  }
  impl_->archive = nullptr;
}

}  // namespace veridon
