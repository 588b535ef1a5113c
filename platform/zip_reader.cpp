#include "platform/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/zip_directory.h"

namespace veridon {
namespace {

using namespace zipformat;
using namespace zipreader;

// The part of a stored entry name after its last "/" or "\": the only name
// under which the entry is ever written. "", "." and ".." are no file names.
std::string BareName(std::string_view stored) {
  std::string bare = ExtractFileName(stored);
  if (bare == "." || bare == "..") return {};
  return bare;
}

bool IsFolderEntry(std::string_view stored) {
  return !stored.empty() && (stored.back() == '/' || stored.back() == '\\');
}

std::string SystemReason(int error) { return std::generic_category().message(error); }

// The reason of an extraction's failure, as ExtractFiles puts it after the
// entry's and the archive's names.
std::string RefusalText(ZipStatus status) {
  switch (status.refusal) {
    case Refusal::None:
      return {};
    case Refusal::NotAnArchive:
      return "not a valid archive";
    case Refusal::ReadFailed:
      return "read error: " + SystemReason(status.detail);
    case Refusal::CutShort:
      return "the archive ends within its data";
    case Refusal::BeyondEnd:
      return "its data lie beyond the end of the archive";
    case Refusal::SizeMismatch:
      return "its stored data are not as long as its header says";
    case Refusal::NoPassword:
      return "the entry is encrypted and no password is set";
    case Refusal::WrongPassword:
      return "wrong password";
    case Refusal::UnsupportedEncryption:
      return "encrypted by a method other than the traditional PKWARE encryption";
    case Refusal::UnsupportedMethod:
      return "compressed by a method other than store and deflate";
    case Refusal::Damaged:
      return "its compressed data are damaged";
    case Refusal::CrcMismatch:
      return "its content does not match its CRC";
  }
  return {};
}

// The pieces in which entries are read and written.
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kInputChunk = 8 * 1024;

// An entry's stored bytes, [start, end) of the file, read in pieces; after a
// piece that ends early the next read fails: BeyondEnd when the data begin
// beyond the file's end, CutShort when the file ends within them, ReadFailed
// with the system's reason when a read fails.
class EntryData {
 public:
  EntryData(ArchiveFile& file, std::uint64_t start, std::uint64_t end) : file_(file), pos_(start), end_(end) {}
  ZipStatus Read(unsigned char* out, std::size_t count, std::size_t& got) {
    got = 0;
    if (!failure_.Ok()) return failure_;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - pos_));
    if (count == 0) return {};
    if (pos_ > file_.Size()) return failure_ = Failed(Refusal::BeyondEnd);
    const ZipStatus read = file_.ReadAt(pos_, out, count, got);
    if (!read.Ok()) {
      got = 0;
      return failure_ = read;
    }
    pos_ += got;
    if (got == 0) failure_ = Failed(Refusal::CutShort);
    return failure_;
  }
  // Reads count bytes as far as they are there: a short count only at a
  // failure, which is reported once nothing more can be had.
  ZipStatus ReadFull(unsigned char* out, std::size_t count, std::size_t& got) {
    got = 0;
    while (got < count) {
      std::size_t n = 0;
      const ZipStatus status = Read(out + got, count - got, n);
      if (!status.Ok()) return got > 0 ? ZipStatus{} : status;
      if (n == 0) break;
      got += n;
    }
    return {};
  }

 private:
  ArchiveFile& file_;
  std::uint64_t pos_;
  std::uint64_t end_;
  ZipStatus failure_;  // once a read has failed, every later one does
};

}  // namespace

struct TAbUnZipper::Impl {
  NativePath baseDirectory;
  std::string fileName;
  std::string password;
  std::uint64_t maxEntrySize = 0;
  std::unique_ptr<ZipArchive> archive;
  bool writeFailed = false;  // the last Extract failed writing into the base directory

  void Close() {
    archive.reset();
    fileName.clear();
  }

  // Extracts entry `index` into the base directory. Returns "" on success,
  // else what went wrong. On failure no file of the entry's name is left.
  std::string Extract(std::size_t index) {
    writeFailed = false;
    const std::string stored = archive->Name(index);
    const std::string bare = BareName(stored);
    if (bare.empty()) return "no file name";
    const NativePath target = ResolvePathIn(baseDirectory, bare);
    std::string failure = Copy(index, target);
    // A failed extraction leaves nothing under the entry's name, not even a
    // file left there by an earlier extraction.
    if (!failure.empty()) DeleteNativeFile(target);
    return failure;
  }

  // Where the entry's stored bytes begin: after its local header's fixed
  // part, name and extra field.
  ZipStatus DataStart(const EntryInfo& e, std::uint64_t& start) const {
    ArchiveFile& file = *archive->file;
    if (e.offset + 26 > file.Size()) return Failed(Refusal::BeyondEnd);
    unsigned char lengths[4];
    const ZipStatus status = file.ReadExactly(e.offset + 26, lengths, sizeof lengths);
    if (!status.Ok()) return status;
    start = e.offset + kLocalSize + Le16(lengths) + Le16(lengths + 2);
    if (start > kInt64Max) return Failed(Refusal::BeyondEnd);
    if (start + e.compressedSize < e.compressedSize) return Failed(Refusal::SizeMismatch);
    return {};
  }

  // Whether the decrypted header's last byte is the entry's check byte: the
  // CRC's high byte, or (for an entry with a data descriptor, as Info-ZIP
  // writes it) the high byte of its DOS time, taken from the stored bytes as
  // they are. Never through the local time zone: converted to the system's
  // time and back, a time in a daylight-saving gap comes back as another
  // hour, and a genuine disc would be refused in that zone alone.
  static bool PasswordFits(const EntryInfo& e, const unsigned char* header) {
    const unsigned check = header[kCipherHeaderSize - 1];
    return check == static_cast<unsigned>(e.dosTime >> 8) || check == (e.crc >> 24);
  }

  std::string Copy(std::size_t index, const NativePath& target) {
    const EntryInfo e = archive->Info(index);
    const bool encrypted = e.encryption != Encryption::None;
    if (encrypted && password.empty()) return RefusalText(Failed(Refusal::NoPassword));
    // An entry of no stored bytes is empty, whatever its header says.
    const bool empty = e.compressedSize == 0;
    if (!empty && e.encryption == Encryption::Unsupported) return RefusalText(Failed(Refusal::UnsupportedEncryption));
    if (!empty && e.method != kMethodStore && e.method != kMethodDeflate) {
      return RefusalText(Failed(Refusal::UnsupportedMethod));
    }

    std::uint64_t start = 0;
    std::optional<EntryData> data;
    std::optional<PkwareKeys> keys;
    if (!empty) {
      const ZipStatus status = DataStart(e, start);
      if (!status.Ok()) return RefusalText(status);
      data.emplace(*archive->file, start, start + e.compressedSize);
      if (encrypted) {
        keys.emplace(password);
        unsigned char header[kCipherHeaderSize];
        std::size_t got = 0;
        const ZipStatus read = data->ReadFull(header, sizeof header, got);
        if (!read.Ok()) return RefusalText(read);
        if (got != sizeof header) return RefusalText(Failed(Refusal::CutShort));
        keys->Decrypt(header, sizeof header);
        if (!PasswordFits(e, header)) return RefusalText(Failed(Refusal::WrongPassword));
      }
    }

    TReplacingFile file(target);
    if (!file.Open()) {
      writeFailed = true;
      return file.Error();
    }
    std::string failure;
    std::uint64_t written = 0;
    std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    // Hands n bytes of the content on; false when it must stop.
    auto deliver = [&](const unsigned char* bytes, std::size_t n) {
      written += n;
      if (maxEntrySize != 0 && written > maxEntrySize) {
        failure = "the entry expands to more than " + std::to_string(maxEntrySize) + " bytes";
        return false;
      }
      crc = static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(n)));
      if (!file.Write(bytes, n)) {
        failure = file.Error();
        writeFailed = true;
        return false;
      }
      return true;
    };
    ZipStatus status;
    if (!empty) status = e.method == kMethodStore ? CopyStored(*data, keys, deliver) : CopyDeflated(*data, keys, deliver);
    if (!failure.empty()) return failure;
    if (!status.Ok()) return RefusalText(status);
    if (!empty && crc != e.crc) return RefusalText(Failed(Refusal::CrcMismatch));
    // A stored entry must be as long as its header says.
    if (!empty && e.method == kMethodStore && written != e.size) return RefusalText(Failed(Refusal::SizeMismatch));
    if (!file.Commit()) {
      writeFailed = true;
      return file.Error();
    }
    return {};
  }

  // Copies a stored entry's bytes; stops early when deliver refuses them.
  template <class Deliver>
  static ZipStatus CopyStored(EntryData& data, std::optional<PkwareKeys>& keys, Deliver& deliver) {
    std::vector<unsigned char> buffer(kChunk);
    for (;;) {
      std::size_t n = 0;
      const ZipStatus status = data.Read(buffer.data(), buffer.size(), n);
      if (!status.Ok()) return status;
      if (n == 0) return {};
      if (keys) keys->Decrypt(buffer.data(), n);
      if (!deliver(buffer.data(), n)) return {};
    }
  }

  // Inflates a deflated entry's bytes. Everything inflated before a failure
  // is handed on first (the size limit counts it). A stream whose bytes end
  // before its end block ends there; the CRC then tells.
  template <class Deliver>
  static ZipStatus CopyDeflated(EntryData& data, std::optional<PkwareKeys>& keys, Deliver& deliver) {
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Failed(Refusal::Damaged);
    std::vector<unsigned char> in(kInputChunk);
    std::vector<unsigned char> out(kChunk);
    std::size_t pending = 0;  // inflated bytes in out not yet handed on
    bool endOfInput = false;
    bool stopped = false;
    ZipStatus status;
    auto flush = [&] {
      if (pending > 0 && !deliver(out.data(), pending)) stopped = true;
      pending = 0;
      return !stopped;
    };
    for (;;) {
      z.next_out = out.data() + pending;
      z.avail_out = static_cast<uInt>(out.size() - pending);
      const int ret = inflate(&z, Z_SYNC_FLUSH);
      pending = out.size() - z.avail_out;
      if (pending == out.size() && !flush()) break;
      if (ret == Z_OK) continue;
      if (ret == Z_STREAM_END) break;
      if (ret == Z_BUF_ERROR && z.avail_in == 0) {
        if (endOfInput) break;
        std::size_t n = 0;
        status = data.ReadFull(in.data(), in.size(), n);
        if (!status.Ok()) break;
        if (n == 0) {
          endOfInput = true;
          continue;
        }
        if (keys) keys->Decrypt(in.data(), n);
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        continue;
      }
      status = Failed(Refusal::Damaged);
      break;
    }
    inflateEnd(&z);
    if (!stopped) flush();
    return stopped ? ZipStatus{} : status;
  }
};

TAbUnZipper::TAbUnZipper() : impl_(std::make_unique<Impl>()) {}
TAbUnZipper::~TAbUnZipper() { impl_->Close(); }

void TAbUnZipper::SetBaseDirectory(NativePath dir) { impl_->baseDirectory = std::move(dir); }
const std::string& TAbUnZipper::FileName() const { return impl_->fileName; }
void TAbUnZipper::SetPassword(std::string password) { impl_->password = std::move(password); }
void TAbUnZipper::SetMaxEntrySize(std::uint64_t bytes) { impl_->maxEntrySize = bytes; }

namespace {

// Opens the archive at native read-only and reads its directory; messages
// name it as path.
std::unique_ptr<ZipArchive> OpenArchiveAt(const NativePath& native, const std::string& path) {
  auto notFound = [&] { return EZipError("Cannot open archive " + QuotedPath(path) + ": file not found"); };
  auto invalid = [&] { return EZipError(QuotedPath(path) + " is not a valid archive"); };
  auto cannot = [&](const std::string& reason) {
    return EZipError("Cannot open archive " + QuotedPath(path) + ": " + reason);
  };
  if (!NativeFileExists(native)) throw notFound();
  std::uint64_t size = 0;
  errno = 0;
  const CdEntryKind kind = NativeEntryKind(native, &size);
  if (kind == CdEntryKind::Missing) {
    if (errno == ENOENT || errno == 0) throw notFound();
    throw cannot(SystemReason(errno));
  }
  // Only a regular file is an archive (a device or a pipe is none), and an
  // empty file is none either.
  if (kind != CdEntryKind::File || size == 0) throw invalid();
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(native, path, TFileStream::Mode::OpenRegular);
  } catch (const EFileError&) {
    const int reason = errno != 0 ? errno : EACCES;
    if (reason == ENOENT) throw notFound();
    throw cannot(SystemReason(reason));
  }
  std::unique_ptr<ZipArchive> archive;
  const ZipStatus read = ReadCentralDirectory(std::make_unique<ArchiveFile>(std::move(stream), size), archive);
  if (read.Ok()) return archive;
  if (read.refusal == Refusal::ReadFailed) throw cannot(SystemReason(read.detail));
  throw invalid();
}

std::unique_ptr<ZipArchive> OpenArchive(const std::string& path) { return OpenArchiveAt(ResolvePath(path), path); }

// The archive being opened ahead, if archive is valid; one not taken is
// closed when another is opened ahead, and at exit.
struct OpenedAhead {
  std::string path;
  std::future<std::unique_ptr<ZipArchive>> archive;
  ~OpenedAhead() { Discard(); }
  void Discard() {
    if (!archive.valid()) return;
    try {
      archive.get();
    } catch (const EZipError&) {
    }
  }
};

std::mutex gAheadMutex;
OpenedAhead gAhead;

// The outcome of opening path ahead (not valid: path is not being opened ahead).
std::future<std::unique_ptr<ZipArchive>> TakeOpenedAhead(const std::string& path) {
  const std::lock_guard lock(gAheadMutex);
  if (!gAhead.archive.valid() || gAhead.path != path) return {};
  return std::move(gAhead.archive);
}

}  // namespace

void TAbUnZipper::OpenAhead(std::string path) {
  std::future<std::unique_ptr<ZipArchive>> archive = std::async(std::launch::async, OpenArchive, path);
  const std::lock_guard lock(gAheadMutex);
  gAhead.Discard();
  gAhead.path = std::move(path);
  gAhead.archive = std::move(archive);
}

void TAbUnZipper::SetFileName(std::string path) {
  impl_->Close();
  if (path.empty()) return;
  std::future<std::unique_ptr<ZipArchive>> ahead = TakeOpenedAhead(path);
  impl_->archive = ahead.valid() ? ahead.get() : OpenArchive(path);
  impl_->fileName = std::move(path);
}

void TAbUnZipper::SetNativeFileName(const NativePath& native) {
  impl_->Close();
  if (native.empty()) return;
  std::string shown = DisplayNativePath(native);
  impl_->archive = OpenArchiveAt(native, shown);
  impl_->fileName = std::move(shown);
}

int TAbUnZipper::FindFile(std::string_view name) const {
  if (!impl_->archive) return -1;
  const ZipArchive& archive = *impl_->archive;
  for (std::size_t i = 0; i < archive.Count(); ++i) {
    const bool same = archive.entries[i].encoding == NameEncoding::Ascii ? AnsiSameText(archive.StoredName(i), name)
                                                                          : AnsiSameText(archive.Name(i), name);
    if (same) return static_cast<int>(i);
  }
  return -1;
}

void TAbUnZipper::ExtractFile(std::string_view name) {
  const int index = FindFile(name);
  if (index < 0) return;
  impl_->Extract(static_cast<std::size_t>(index));
}

void TAbUnZipper::ExtractFiles(std::string_view mask) {
  if (!impl_->archive) throw EZipError("Cannot extract " + Quoted(mask) + ": no archive is open");
  for (std::size_t i = 0; i < impl_->archive->Count(); ++i) {
    const std::string stored = impl_->archive->Name(i);
    if (IsFolderEntry(stored)) continue;  // a folder holds no data, and folders are never created
    if (!MatchesMask(ExtractFileName(stored), mask)) continue;
    const std::string failure = impl_->Extract(i);
    if (!failure.empty()) {
      const std::string message =
          "Cannot extract " + Quoted(stored) + " from archive " + QuotedPath(impl_->fileName) + ": " + failure;
      if (impl_->writeFailed) throw EZipWriteError(message);
      throw EZipError(message);
    }
  }
}

std::vector<std::string> TAbUnZipper::EntryNames() const {
  std::vector<std::string> names;
  if (!impl_->archive) return names;
  names.reserve(impl_->archive->Count());
  for (std::size_t i = 0; i < impl_->archive->Count(); ++i) names.push_back(impl_->archive->Name(i));
  return names;
}

}  // namespace veridon
