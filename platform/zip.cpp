#include "platform/zip.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/timezone.h"

namespace veridon {
namespace {

// Reading an archive's directory converts every entry's DOS time to local
// time (libzip, through mktime); the zone is made cheap to read first.
const bool kLocalZoneNamed = [] {
  NameLocalTimeZone();
  return true;
}();

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
// An archive's path in a message: with the system's own separators.
std::string QuotedPath(std::string_view path) { return Quoted(DisplayPath(path)); }

// The part of a stored entry name after its last "/" or "\": the only name
// under which the entry is ever written. "", "." and ".." are no file names.
std::string BareName(std::string_view stored) {
  std::string bare = ExtractFileName(stored);
  if (bare == "." || bare == "..") return {};
  return bare;
}

std::string EntryName(zip_t* za, zip_uint64_t index) {
  const char* name = zip_get_name(za, index, ZIP_FL_ENC_GUESS);
  return name == nullptr ? std::string() : Utf8ToAnsi(name);
}

bool IsFolderEntry(std::string_view stored) {
  return !stored.empty() && (stored.back() == '/' || stored.back() == '\\');
}

// libzip takes a file name as UTF-8 on Windows (which it turns into the wide
// calls' UTF-16) and as the native bytes elsewhere, which the path's UTF-8
// form is on POSIX systems.
std::string LibzipPath(const std::filesystem::path& native) {
  const std::u8string utf8 = native.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string ErrorText(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string text = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return text;
}

}  // namespace

struct TAbUnZipper::Impl {
  std::string baseDirectory;
  std::string fileName;
  std::string password;
  std::uint64_t maxEntrySize = 0;
  zip_t* archive = nullptr;

  void Close() {
    if (archive != nullptr) zip_discard(archive);
    archive = nullptr;
    fileName.clear();
  }

  // Extracts entry `index` into the base directory. Returns "" on success,
  // else what went wrong. On failure no file of the entry's name is left.
  std::string Extract(zip_uint64_t index) {
    const std::string stored = EntryName(archive, index);
    const std::string bare = BareName(stored);
    if (bare.empty()) return "no file name";
    const std::filesystem::path target = ResolvePath(AddSeparator(baseDirectory) + bare);
    std::string failure = Copy(index, target);
    // A failed extraction leaves nothing under the entry's name, not even a
    // file left there by an earlier extraction.
    if (!failure.empty()) {
      std::error_code ec;
      const std::filesystem::file_status status = std::filesystem::symlink_status(target, ec);
      if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        std::filesystem::remove(target, ec);
      }
    }
    return failure;
  }

  static std::string AddSeparator(const std::string& dir) {
    if (dir.empty() || dir.back() == '\\' || dir.back() == '/') return dir;
    return dir + "\\";
  }

  std::string Copy(zip_uint64_t index, const std::filesystem::path& target) {
    zip_file_t* entry = password.empty()
                            ? zip_fopen_index(archive, index, 0)
                            : zip_fopen_index_encrypted(archive, index, 0, password.c_str());
    if (entry == nullptr) return zip_strerror(archive);
    TReplacingFile file(target);
    if (!file.Open()) {
      zip_fclose(entry);
      return file.Error();
    }
    std::string failure;
    char buffer[64 * 1024];
    std::uint64_t written = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
      if (n < 0) {
        failure = zip_file_strerror(entry);
        break;
      }
      if (n == 0) break;
      written += static_cast<std::uint64_t>(n);
      if (maxEntrySize != 0 && written > maxEntrySize) {
        failure = "the entry expands to more than " + std::to_string(maxEntrySize) + " bytes";
        break;
      }
      if (!file.Write(buffer, static_cast<std::size_t>(n))) {
        failure = file.Error();
        break;
      }
    }
    const int closeError = zip_fclose(entry);
    if (failure.empty() && closeError != 0) failure = ErrorText(closeError);
    if (!failure.empty()) return failure;
    if (!file.Commit()) return file.Error();
    return {};
  }
};

TAbUnZipper::TAbUnZipper() : impl_(std::make_unique<Impl>()) {}
TAbUnZipper::~TAbUnZipper() { impl_->Close(); }

void TAbUnZipper::SetBaseDirectory(std::string dir) { impl_->baseDirectory = std::move(dir); }
const std::string& TAbUnZipper::BaseDirectory() const { return impl_->baseDirectory; }
const std::string& TAbUnZipper::FileName() const { return impl_->fileName; }
void TAbUnZipper::SetPassword(std::string password) { impl_->password = std::move(password); }
void TAbUnZipper::SetMaxEntrySize(std::uint64_t bytes) { impl_->maxEntrySize = bytes; }

namespace {

// Opens the archive read-only and reads its directory.
zip_t* OpenArchive(const std::string& path) {
  if (!FileExists(path)) throw EZipError("Cannot open archive " + QuotedPath(path) + ": file not found");
  const std::filesystem::path native = ResolvePath(path);
  // libzip takes an empty file for an archive without entries; it is none.
  std::error_code sizeError;
  if (std::filesystem::file_size(native, sizeError) == 0 && !sizeError) {
    throw EZipError(QuotedPath(path) + " is not a valid archive");
  }
  int error = 0;
  zip_t* za = zip_open(LibzipPath(native).c_str(), ZIP_RDONLY, &error);
  if (za == nullptr) {
    if (error == ZIP_ER_NOENT) throw EZipError("Cannot open archive " + QuotedPath(path) + ": file not found");
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ) {
      throw EZipError("Cannot open archive " + QuotedPath(path) + ": " + ErrorText(error));
    }
    throw EZipError(QuotedPath(path) + " is not a valid archive");
  }
  return za;
}

// The archive being opened ahead, if archive is valid; one not taken is
// closed when another is opened ahead, and at exit.
struct OpenedAhead {
  std::string path;
  std::future<zip_t*> archive;
  ~OpenedAhead() { Discard(); }
  void Discard() {
    if (!archive.valid()) return;
    try {
      zip_discard(archive.get());
    } catch (const EZipError&) {
    }
  }
};

std::mutex gAheadMutex;
OpenedAhead gAhead;

// The outcome of opening path ahead (not valid: path is not being opened ahead).
std::future<zip_t*> TakeOpenedAhead(const std::string& path) {
  const std::lock_guard lock(gAheadMutex);
  if (!gAhead.archive.valid() || gAhead.path != path) return {};
  return std::move(gAhead.archive);
}

}  // namespace

void TAbUnZipper::OpenAhead(std::string path) {
  std::future<zip_t*> archive = std::async(std::launch::async, OpenArchive, path);
  const std::lock_guard lock(gAheadMutex);
  gAhead.Discard();
  gAhead.path = std::move(path);
  gAhead.archive = std::move(archive);
}

void TAbUnZipper::SetFileName(std::string path) {
  impl_->Close();
  if (path.empty()) return;
  std::future<zip_t*> ahead = TakeOpenedAhead(path);
  impl_->archive = ahead.valid() ? ahead.get() : OpenArchive(path);
  impl_->fileName = std::move(path);
}

int TAbUnZipper::FindFile(std::string_view name) const {
  if (impl_->archive == nullptr) return -1;
  const zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (AnsiSameText(EntryName(impl_->archive, static_cast<zip_uint64_t>(i)), name)) return static_cast<int>(i);
  }
  return -1;
}

void TAbUnZipper::ExtractFile(std::string_view name) {
  const int index = FindFile(name);
  if (index < 0) return;
  impl_->Extract(static_cast<zip_uint64_t>(index));
}

void TAbUnZipper::ExtractFiles(std::string_view mask) {
  if (impl_->archive == nullptr) throw EZipError("Cannot extract " + Quoted(mask) + ": no archive is open");
  const zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const std::string stored = EntryName(impl_->archive, index);
    if (IsFolderEntry(stored)) continue;  // a folder holds no data, and folders are never created
    if (!MatchesMask(ExtractFileName(stored), mask)) continue;
    const std::string failure = impl_->Extract(index);
    if (!failure.empty()) {
      throw EZipError("Cannot extract " + Quoted(stored) + " from archive " + QuotedPath(impl_->fileName) + ": " +
                      failure);
    }
  }
}

std::vector<std::string> TAbUnZipper::EntryNames() const {
  std::vector<std::string> names;
  if (impl_->archive == nullptr) return names;
  const zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) names.push_back(EntryName(impl_->archive, static_cast<zip_uint64_t>(i)));
  return names;
}

struct TZipWriter::Impl {
  std::string path;
  zip_t* archive = nullptr;
  bool fixedTime = false;
  std::int64_t entryTime = 0;

  [[noreturn]] void Fail(const std::string& what) const {
    throw EZipError(what + " " + QuotedPath(path) + ": " + zip_strerror(archive));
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
  if (impl_->fixedTime && password.empty() &&
      zip_file_set_mtime(impl_->archive, i, static_cast<time_t>(impl_->entryTime), 0) != 0) {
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
  out.data.resize(deflateBound(&z, bytes.size()));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data.data());
  z.avail_out = static_cast<uInt>(out.data.size());
  const int status = deflate(&z, Z_FINISH);
  const std::size_t written = out.data.size() - z.avail_out;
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
  if (impl_->fixedTime && zip_file_set_mtime(impl_->archive, i, static_cast<time_t>(impl_->entryTime), 0) != 0) {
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
