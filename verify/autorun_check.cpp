#include "verify/autorun_check.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "app/autorun_resource.h"
#include "app/kwtools.h"
#include "app/state.h"
#include "formats/LbRSA.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/debuglog.h"
#include "platform/digest.h"
#include "platform/tempdir.h"
#include "platform/thread.h"
#include "platform/zip_reader.h"
#include "veridon_config.h"
#include "verify/cdwalk.h"

namespace veridon {
namespace {

constexpr std::size_t kDigestBlock = 1024;
// CD files are read in larger blocks: the digest does not depend on them, and
// a 1024-byte read per call costs more than the hashing of it.
constexpr std::size_t kCdFileBlock = 128 * 1024;
constexpr std::int32_t kRandomSamples = 50;

StatusSink* statusDialog = nullptr;  // main thread only

void StartDefault() { TCheckInstallation::Start(); }
VerificationStarter verificationStarter = StartDefault;  // main thread only

// Runs started by TCheckInstallation::Start that have not finished.
std::atomic<int> runningChecks{0};

bool IsFolderKey(std::string_view key) { return !key.empty() && key.front() == '>'; }

// What stands where a file must be: nothing, or something that is no file.
CheckFinding::Kind AbsentKind(CdEntryKind kind) {
  return kind == CdEntryKind::Missing || kind == CdEntryKind::Outside ? CheckFinding::Kind::Missing
                                                                      : CheckFinding::Kind::NotARegularFile;
}

// The key file and the control file of a source are read whole, up to sizes
// that no genuine one reaches (a key record of at most 4097 bytes, enciphered;
// the control file of an archive with a manifest of kMaxManifestBytes).
constexpr std::size_t kMaxKeyFileBytes = 8 * 1024;
constexpr std::size_t kMaxControlFileBytes = 2 * kMaxManifestBytes;

std::string ReadWhole(CdSource& source, std::string_view path, std::size_t maxBytes) {
  const std::unique_ptr<TStream> file = source.Open(path);
  std::string bytes;
  char block[64 * 1024];
  for (std::size_t got; (got = file->Read(block, sizeof block)) > 0;) {
    bytes.append(block, got);
    if (bytes.size() > maxBytes) throw EFileError("The file \"" + std::string(path) + "\" is too large");
  }
  return bytes;
}

bool IsImportantFile(std::string_view path) {
  for (const std::string& important : ImportantFiles()) {
    if (important == path) return true;
  }
  return false;
}

// Reads a stream from its current position in blocks of the given size until
// a read delivers nothing (a read that fails delivers nothing), handing each
// block to take; take returns false to stop early.
template <class Take>
void ReadInBlocks(TStream& stream, std::size_t blockSize, Take take) {
  std::unique_ptr<char[]> block(new char[blockSize]);
  for (;;) {
    std::size_t got = 0;
    try {
      got = stream.Read(block.get(), blockSize);
    } catch (const std::exception&) {
      got = 0;  // a failed read delivers nothing: the digest covers what came before
    }
    if (got == 0 || !take(block.get(), got)) break;
  }
}

std::string DigestInBlocks(TStream& stream, std::size_t blockSize) {
  TMd5 md5;
  ReadInBlocks(stream, blockSize, [&](const char* data, std::size_t n) {
    md5.Update(data, n);
    return true;
  });
  return MaskedDigestText(md5.Final(), config::kDigestMask);
}

std::string ValueText(const StreamValue& value) {
  return value.Kind() == ValueKind::String ? value.AsString() : std::string();
}

// The digests of items 0 to n - 1, computed ahead and taken in order: Take(i)
// waits for item i and gives its digest or raises its error, so that whoever
// takes them sees exactly what computing them one after another would have
// shown. One thread reads the items one after another in their order, which on
// a disc that this system masters is their order on the disc: a CD drive reads
// at one place at a time, and readers at several places at once would make it
// seek between them for every block. A few hash threads read each item again,
// from the system's file cache, never ahead of the reader: a hash thread
// follows the reader through a large item block by block, and the reader goes
// on with the next items while the hash threads catch up. What runs ahead
// when the taker stops early is stopped and waited for when the object goes.
class DigestsAhead {
 public:
  // open(i) opens item i, or raises the error that digesting it would raise;
  // digest(stream) digests an opened item.
  DigestsAhead(std::size_t n, unsigned hashThreads, std::function<std::unique_ptr<TStream>(std::size_t)> open,
               std::function<std::string(TStream&)> digest)
      : slots_(n), open_(std::move(open)), digest_(std::move(digest)) {
    try {
      for (unsigned t = 0; t < hashThreads; ++t) hashers_.emplace_back([this] { Hash(); });
      reader_ = std::thread([this] { ReadInOrder(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~DigestsAhead() { Stop(); }
  DigestsAhead(const DigestsAhead&) = delete;
  DigestsAhead& operator=(const DigestsAhead&) = delete;

  std::string Take(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [&] { return slots_[i].done; });
    if (slots_[i].error) std::rethrow_exception(slots_[i].error);
    return std::move(slots_[i].digest);
  }

 private:
  // The most that the reader reads ahead of the hash threads. From a disc the
  // hash threads keep up with it; from the file cache this bounds what they
  // must find there still.
  static constexpr std::uint64_t kAheadBytes = 256 << 20;

  struct Slot {
    bool done = false;
    std::string digest;
    std::exception_ptr error;
  };

  // An item's stream as a hash thread reads it: each read waits until the
  // reader has read that far, or past the item.
  class Following : public TStream {
   public:
    Following(DigestsAhead& ahead, std::size_t item, TStream& stream) : ahead_(ahead), item_(item), stream_(stream) {}
    std::size_t Read(void* buffer, std::size_t count) override {
      ahead_.WaitForReader(item_, pos_ + count);
      const std::size_t got = stream_.Read(buffer, count);
      pos_ += got;
      ahead_.Hashed(got);
      return got;
    }
    void Write(const void* buffer, std::size_t count) override { stream_.Write(buffer, count); }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override { return stream_.Seek(offset, origin); }
    void SetSize(std::int64_t size) override { stream_.SetSize(size); }

   private:
    DigestsAhead& ahead_;
    std::size_t item_;
    TStream& stream_;
    std::uint64_t pos_ = 0;
  };

  bool Stopping() const { return stop_.load(std::memory_order_relaxed); }

  void WaitForReader(std::size_t item, std::uint64_t bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    progress_.wait(lock, [&] { return readItem_ > item || readBytes_ >= bytes || Stopping(); });
  }

  void Hashed(std::size_t bytes) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      aheadBytes_ -= std::min<std::uint64_t>(aheadBytes_, bytes);
    }
    roomy_.notify_one();
  }

  void ReadInOrder() {
    for (std::size_t i = 0; i < slots_.size() && !Stopping(); ++i) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        roomy_.wait(lock, [&] { return aheadBytes_ < kAheadBytes || Stopping(); });
        readItem_ = i;
        readBytes_ = 0;
        waiting_.push_back(i);
      }
      work_.notify_one();
      try {
        // Read for the file cache only: a hash thread reads it again behind
        // this one. An error here is the hash thread's to meet.
        const std::unique_ptr<TStream> stream = open_(i);
        ReadInBlocks(*stream, kCdFileBlock, [&](const char*, std::size_t n) {
          {
            const std::lock_guard<std::mutex> lock(mutex_);
            readBytes_ += n;
            aheadBytes_ += n;
          }
          progress_.notify_all();
          return !Stopping();
        });
      } catch (const std::exception&) {
      }
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        readItem_ = i + 1;
      }
      progress_.notify_all();
    }
  }

  void Hash() {
    for (;;) {
      std::size_t item = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        work_.wait(lock, [&] { return !waiting_.empty() || Stopping(); });
        if (Stopping()) return;
        item = waiting_.front();
        waiting_.pop_front();
      }
      Slot result;
      try {
        const std::unique_ptr<TStream> stream = open_(item);
        Following following(*this, item, *stream);
        result.digest = digest_(following);
      } catch (...) {
        result.error = std::current_exception();
      }
      result.done = true;
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        slots_[item] = std::move(result);
      }
      ready_.notify_all();
    }
  }

  void Stop() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true, std::memory_order_relaxed);
    }
    roomy_.notify_all();
    work_.notify_all();
    progress_.notify_all();
    if (reader_.joinable()) reader_.join();
    for (std::thread& t : hashers_) t.join();
    hashers_.clear();
  }

  std::vector<Slot> slots_;
  std::function<std::unique_ptr<TStream>(std::size_t)> open_;
  std::function<std::string(TStream&)> digest_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable ready_;     // a slot is done
  std::condition_variable work_;      // an item is waiting for a hash thread
  std::condition_variable progress_;  // the reader has read further
  std::condition_variable roomy_;     // the hash threads have caught up a little
  std::deque<std::size_t> waiting_;   // items the reader has begun, not yet taken by a hash thread
  std::size_t readItem_ = 0;          // the item the reader is on; those before it are read
  std::uint64_t readBytes_ = 0;       // how far into it
  std::uint64_t aheadBytes_ = 0;      // read by the reader, not yet by a hash thread
  std::vector<std::thread> hashers_;
  std::thread reader_;
};

// Threads that hash beside the reader of every listed file: the digest is one
// core's work per file, and a publisher's check of a whole disc need not wait
// for one core.
unsigned HashThreads() { return std::clamp(std::thread::hardware_concurrency(), 2u, 4u) - 1; }

}  // namespace

void SetStatusDialog(StatusSink* sink) { statusDialog = sink; }
StatusSink* StatusDialog() { return statusDialog; }

void SetVerificationStarter(VerificationStarter starter) {
  verificationStarter = starter != nullptr ? starter : StartDefault;
}

void StartVerification() { verificationStarter(); }

const std::array<std::string, 17>& ImportantFiles() {
  static const std::array<std::string, 17> files = {
      LoadResString(resContentPath),
      LoadResString(resIntroductionPath),
      "07_HTML\\IMAGES\\bottomleft.gif",
      "07_HTML\\IMAGES\\bottommiddle.gif",
      "07_HTML\\IMAGES\\bottomright.gif",
      "07_HTML\\IMAGES\\spacer.gif",
      "07_HTML\\IMAGES\\topleft.gif",
      "07_HTML\\IMAGES\\topmiddle.gif",
      "07_HTML\\IMAGES\\topright.gif",
      LoadResString(resThemesOverviewPath),
      "07_HTML\\default.css",
      "09_data\\Images\\kw_top01.gif",
      "09_data\\Images\\kw_top02.gif",
      "09_data\\kw.od",
      "09_data\\kwt.od",
      "09_data\\kws.od",
      "09_data\\index.html",
  };
  return files;
}

std::string GetFileDigest(TStream& stream) { return DigestInBlocks(stream, kDigestBlock); }

TCheckInstallation::TCheckInstallation(StatusSink* sink) : TCheckInstallation(sink, Options{}) {}

TCheckInstallation::TCheckInstallation(StatusSink* sink, Options options)
    : sink_(sink), options_(std::move(options)) {}

TCheckInstallation::~TCheckInstallation() = default;

void TCheckInstallation::Start(Options options) {
  Launch(std::make_unique<TCheckInstallation>(nullptr, std::move(options)));
}

void TCheckInstallation::Start(StatusSink& sink, Options options) {
  Launch(std::make_unique<TCheckInstallation>(&sink, std::move(options)));
}

void TCheckInstallation::Launch(std::unique_ptr<TCheckInstallation> run) {
  runningChecks.fetch_add(1, std::memory_order_acq_rel);
  try {
    std::thread([run = std::move(run)]() mutable {
      try {
        run->Execute();
      } catch (...) {
        // Execute handles its own failures; nothing may leave the thread.
        SetInstallationFailed();
      }
      run.reset();
      // The run's manifest, digests and hash threads were allocated in this
      // thread's pools; the menu lives on for hours after it.
      ReturnFreedMemory();
      runningChecks.fetch_sub(1, std::memory_order_acq_rel);
    }).detach();
  } catch (...) {
    runningChecks.fetch_sub(1, std::memory_order_acq_rel);
    throw;
  }
}

bool TCheckInstallation::Running() { return runningChecks.load(std::memory_order_acquire) > 0; }

StatusSink* TCheckInstallation::Sink() const { return sink_ != nullptr ? sink_ : StatusDialog(); }

void TCheckInstallation::UpdateStatus() {
  GetApplication().RunOnMainThread([this] {
    if (StatusSink* sink = Sink()) sink->UpdateStatus(StatusText, Percent);
  });
}

void TCheckInstallation::HideStatusDialog() {
  GetApplication().RunOnMainThread([this] {
    if (StatusSink* sink = Sink()) sink->HideStatusDialog();
  });
}

void TCheckInstallation::Report(int resourceId, std::int32_t percent) {
  StatusText = AnsiToUtf16(LoadResString(resourceId));
  Percent = percent;
  UpdateStatus();
}

void TCheckInstallation::Execute() {
  // Every path of this run is resolved below the CD root as it is now.
  cd_ = std::make_unique<CdLookup>();
  // 1, 2: both files of the control pair must be there, before any report.
  // Only a regular file counts: a FIFO or a device would never end a read.
  if (const CdEntryKind kind = Kind("registry.sig"); kind != CdEntryKind::File) {
    DebugLog.Message("Critical Error! registry.sig not found!");
    Find(AbsentKind(kind), "registry.sig");
    SetInstallationFailed();
    return;
  }
  if (const CdEntryKind kind = Kind("keyspace.pub"); kind != CdEntryKind::File) {
    DebugLog.Message("Critical Error! keyspace.pub not found!");
    Find(AbsentKind(kind), "keyspace.pub");
    SetInstallationFailed();
    return;
  }
  // 3: the menu stays responsive while the CD is read.
  LowerCurrentThreadPriority();
  // 4
  Report(resReadingFileSystem, 0);
  Report(resDecryptingControlFile, 5);
  // 5: the run's temporary files, in a folder of its own inside the
  // temporary directory, which no other run (a second start of the menu, a
  // menu on another disc, veridon-cd) can hold. A file or folder in the way
  // there blocks the run just as an undeletable leftover does.
  std::optional<TRunFolder> runFolder;
  NativePath work = options_.workFolder;
  try {
    if (work.empty()) {
      const auto temp = GetTempDir();
      temporaryFolder_ = DisplayNativePath(temp);
      runFolder.emplace(temp);
      work = runFolder->Path();
    } else {
      temporaryFolder_ = DisplayNativePath(work);
    }
  } catch (const std::exception& e) {
    // No temporary directory of our own (refused as unsafe, or no folder can
    // be made in it): nothing can be decoded, and the CD stays unchecked.
    DebugLog.MessageWithData("Critical Error! No temp directory!", e.what());
    TemporaryFolderFails(e.what());
    return;
  }
  const NativePath archivePath = work / "registry.zip";
  const NativePath manifestPath = work / "registry.raw";
  for (const NativePath* path : {&archivePath, &manifestPath}) {
    if (NativePathTaken(*path) && !DeleteNativeFile(*path)) {
      DebugLog.MessageWithData("Critical Error! Unerasable file exists in temp directory!", DisplayNativePath(*path));
      Find(CheckFinding::Kind::TemporaryFolder, DisplayNativePath(*path));
      SetInstallationFailed();
      return;
    }
  }
  // 6: a decoding error fails the CD, but the pipeline goes on; an archive
  // that cannot be written ends the run unchecked.
  if (!DecryptControlFile(archivePath)) {
    DeleteNativeFile(archivePath);
    return;
  }
  // 7 to 9: an error here (archive missing or refused, manifest unreadable,
  // a listed file that cannot be opened) must not leave the CD looking
  // verified. It fails the CD, and the run ends with its temporary files
  // removed and the progress window hidden.
  try {
    UnpackManifest(archivePath);
    ReadManifest(manifestPath);
    RunChecks();
  } catch (const EZipWriteError& e) {
    // The manifest could not be written out: nothing was checked.
    TemporaryFolderFails(e.what());
    for (const NativePath* path : {&archivePath, &manifestPath}) DeleteNativeFile(*path);
    return;
  } catch (const std::exception& e) {
    SetInstallationFailed();
    DebugLog.MessageWithData("Critical Error! Verification aborted!", e.what());
    // A control file that did not decode has been found already; what fails
    // after it follows from it.
    if (checking_) {
      Find(CheckFinding::Kind::Unreadable, digestOf_, e.what());
    } else if (Findings.empty()) {
      Find(CheckFinding::Kind::NoManifest, "registry.sig", e.what());
    }
    for (const NativePath* path : {&archivePath, &manifestPath}) DeleteNativeFile(*path);
  }
  // 10
  HideStatusDialog();
}

bool TCheckInstallation::DecryptControlFile(const NativePath& archivePath) {
  std::optional<TFileStream> archive;
  try {
    archive.emplace(archivePath, DisplayNativePath(archivePath), TFileStream::Mode::Create);
  } catch (const EFileError& e) {
    TemporaryFolderFails(e.what());
    return false;
  }
  TWriteWatch out(*archive);
  try {
    TLbRSA rsa;
    rsa.DecryptionKey().Passphrase = config::ArchivePassword();
    if (options_.source == nullptr) {
      rsa.DecryptionKey().LoadFromFile("keyspace.pub");
      TFileStream in("registry.sig", TFileStream::Mode::OpenRead);
      rsa.DecryptStream(in, out);
    } else {
      rsa.DecryptionKey().LoadFromBytes(ReadWhole(*options_.source, "keyspace.pub", kMaxKeyFileBytes));
      TMemoryStream control(ReadWhole(*options_.source, "registry.sig", kMaxControlFileBytes));
      rsa.DecryptStream(control, out);
    }
  } catch (const std::exception& e) {
    if (out.WriteFailed()) {
      TemporaryFolderFails(e.what());
      return false;
    }
    SetInstallationFailed();
    DebugLog.MessageWithData("Error while decrypting", e.what());
    Find(CheckFinding::Kind::DoesNotDecode, "registry.sig", e.what());
  }
  return true;
}

void TCheckInstallation::TemporaryFolderFails(const std::string& reason) {
  DebugLog.MessageWithData("Critical Error! Cannot write into the temp directory!", reason);
  Find(CheckFinding::Kind::TemporaryFolder, temporaryFolder_, reason);
  SetTemporaryFolderUnusable(temporaryFolder_);
  // Nothing more happens in this run: the progress window goes.
  HideStatusDialog();
}

void TCheckInstallation::UnpackManifest(const NativePath& archivePath) {
  Report(resUnpackingFileInformation, 35);
  {
    // Only the manifest is unpacked, under its bare name, into the run's
    // folder, and only up to a size that a manifest can have: nothing else
    // in the archive is read, nothing else is left behind.
    TAbUnZipper unzip;
    unzip.SetNativeFileName(archivePath);
    unzip.SetPassword(config::ArchivePassword());
    unzip.SetBaseDirectory(archivePath.parent_path());
    unzip.SetMaxEntrySize(kMaxManifestBytes);
    unzip.ExtractFiles("registry.raw");
    unzip.SetFileName("");
  }
  if (!DeleteNativeFile(archivePath)) DebugLog.Message("Warning! Cannot delete " + DisplayNativePath(archivePath) + "!");
}

void TCheckInstallation::ReadManifest(const NativePath& manifestPath) {
  Report(resReadingFileInformation, 50);
  const std::string shown = DisplayNativePath(manifestPath);
  std::unique_ptr<TObject> object;
  {
    TFileStream file(manifestPath, shown, TFileStream::Mode::OpenRead);
    object = TObjStream::ReadObjectFromFile(file, {});
  }
  auto* map = dynamic_cast<DMap*>(object.get());
  if (map == nullptr) throw std::runtime_error("The file information in " + shown + " is not a DMap");
  object.release();
  Manifest.reset(map);
  if (!DeleteNativeFile(manifestPath)) DebugLog.Message("Warning! Cannot delete " + shown + "!");
}

void TCheckInstallation::RunChecks() {
  checking_ = true;
  for (const auto& entry : *Manifest) {
    if (!IsFolderKey(ValueText(entry.key))) ++Coverage.listedFiles;
  }
  Report(resVerifyingInstallation, 55);
  // Each check sets InstallationFailed itself; the next runs only if it passed.
  if (!CheckCompleteFiles()) return SetInstallationFailed();
  if (!CheckImportantFiles()) return SetInstallationFailed();
  const bool sampled = options_.hashAll ? CheckAllFiles() : CheckRandomFiles(kRandomSamples);
  if (!sampled) SetInstallationFailed();
}

void TCheckInstallation::Find(CheckFinding::Kind kind, std::string path, std::string detail) {
  Findings.push_back({kind, std::move(path), std::move(detail)});
}

void TCheckInstallation::Checked(const std::string& path) {
  checked_.insert(path);
  Coverage.checkedFiles = checked_.size();
}

CdLookup& TCheckInstallation::Cd() {
  if (!cd_) cd_ = std::make_unique<CdLookup>();
  return *cd_;
}

CdEntryKind TCheckInstallation::Kind(std::string_view path, std::string* native) {
  if (options_.source == nullptr) return Cd().Kind(path, native);
  if (native != nullptr) native->clear();
  if (!CdPathStaysInside(path)) return CdEntryKind::Outside;
  return options_.source->Kind(path);
}

std::string TCheckInstallation::GetFileDigest(std::string_view path) {
  if (options_.openFile) {
    std::unique_ptr<TStream> stream = options_.openFile(path);
    return veridon::GetFileDigest(*stream);
  }
  std::string native;
  const CdEntryKind kind = Kind(path, &native);
  return DigestOfCdFile(path, kind, native);
}

std::string TCheckInstallation::DigestOfCdFile(std::string_view path, CdEntryKind kind, const std::string& native) {
  if (options_.openFile) return GetFileDigest(path);
  return DigestInBlocks(*OpenCdFile(path, kind, native), kCdFileBlock);
}

std::unique_ptr<TStream> TCheckInstallation::OpenCdFile(std::string_view path, CdEntryKind kind,
                                                        const std::string& native) {
  if (kind == CdEntryKind::Outside) {
    throw EFileError("Cannot open file \"" + std::string(path) + "\". The path leaves the CD");
  }
  if (options_.source != nullptr) {
    if (kind != CdEntryKind::File) throw EFileError("Cannot open file \"" + std::string(path) + "\". Not a regular file");
    return options_.source->Open(path);
  }
  // Opening refuses anything but a regular file, without waiting on it.
  return std::make_unique<TFileStream>(NativeFromText(native), path, TFileStream::Mode::OpenRegular);
}

bool TCheckInstallation::CheckCompleteFiles() {
  DebugLog.EnterScope("CheckCompleteFiles");
  // The walk is kept for diagnosis only: a file that the manifest does not
  // list fails nothing.
  CdEntries = options_.source != nullptr ? options_.source->Walk() : WalkCdTree(".");
  for (const auto& entry : *Manifest) {
    const std::string key = ValueText(entry.key);
    // A key is a path below the CD root; one that leaves it (an absolute path,
    // a drive, "..") is never looked up. That holds for folder keys too,
    // although nothing else looks at them.
    const std::string_view path = IsFolderKey(key) ? std::string_view(key).substr(1) : std::string_view(key);
    if (!CdPathStaysInside(path)) {
      DebugLog.MessageWithData("Path outside the CD", key);
      Find(CheckFinding::Kind::PathOutside, key);
      SetInstallationFailed();
      return false;
    }
    if (IsFolderKey(key)) continue;
    // A listed file is a regular file; a key without a digest may name a
    // folder too. A folder where a digest is listed, a FIFO or a device is
    // not the file the manifest lists. (A folder in place of one of the
    // important files is left to CheckImportantFiles, which reports that
    // file as deleted.)
    const CdEntryKind kind = Kind(key);
    const bool present = kind == CdEntryKind::File ||
                         (kind == CdEntryKind::Folder && (ValueText(entry.value).empty() || IsImportantFile(key)));
    if (!present) {
      DebugLog.MessageWithData("Missing File", key);
      Find(AbsentKind(kind), key);
      SetInstallationFailed();
      return false;
    }
  }
  DebugLog.LeaveScope("CheckCompleteFiles");
  return true;
}

bool TCheckInstallation::CheckImportantFiles() {
  DebugLog.EnterScope("CheckImportantFiles");
  for (const std::string& path : ImportantFiles()) {
    const StreamValue* stored = Manifest->FindValue(path);
    std::string native;
    const CdEntryKind kind = Kind(path, &native);
    if (kind != CdEntryKind::File) {
      DebugLog.Message("Datei " + path + ": Wurde gel\xF6scht!");
      Find(AbsentKind(kind), path);
      SetInstallationFailed();
      return false;
    }
    // A file that the manifest does not list has nothing to match: it fails
    // like an altered one.
    bool matches = false;
    if (stored != nullptr) {
      digestOf_ = path;
      matches = DigestOfCdFile(path, kind, native) == ValueText(*stored);
      Checked(path);
    }
    if (!matches) {
      DebugLog.Message("Datei " + path + ": \xDC" "berpr\xFC" "fung fehlgeschlagen!");
      Find(stored == nullptr ? CheckFinding::Kind::NotListed : CheckFinding::Kind::Altered, path);
      SetInstallationFailed();
      return false;
    }
  }
  DebugLog.LeaveScope("CheckImportantFiles");
  return true;
}

bool TCheckInstallation::CheckRandomFiles(std::int32_t count) {
  DebugLog.EnterScope("CheckRandomFiles");
  const std::size_t n = Manifest->Size();
  if (count > 0) {
    // Without a single file to sample the draws below would never end.
    bool anySample = false;
    for (const auto& entry : *Manifest) {
      const std::string key = ValueText(entry.key);
      if (!IsFolderKey(key) && Kind(key) != CdEntryKind::Folder) {
        anySample = true;
        break;
      }
    }
    if (!anySample) {
      DebugLog.Message("Critical Error! No file to sample in the file information!");
      Find(CheckFinding::Kind::NothingToCheck, {});
      DebugLog.LeaveScope("CheckRandomFiles");
      SetInstallationFailed();
      return false;
    }
  }
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<std::size_t> position(0, n == 0 ? 0 : n - 1);
  // Every sample is drawn first, then they are checked in their order in the
  // file information, which on a disc that this system masters is their order
  // on the disc: the drive reads them in one sweep instead of seeking back and
  // forth for each. The first that fails in that order is the one reported.
  struct Sample {
    std::size_t place;
    CdEntryKind kind;
    std::string native;
  };
  std::vector<Sample> samples;
  while (samples.size() < static_cast<std::size_t>(std::max(count, 0))) {
    const std::size_t place = position(random);
    const std::string key = ValueText(Manifest->At(place).key);
    if (IsFolderKey(key)) continue;  // a folder: draw again
    std::string native;
    const CdEntryKind kind = Kind(key, &native);
    if (kind == CdEntryKind::Folder) continue;
    samples.push_back({place, kind, std::move(native)});
  }
  std::stable_sort(samples.begin(), samples.end(), [](const Sample& a, const Sample& b) { return a.place < b.place; });
  for (const Sample& sample : samples) {
    const auto& entry = Manifest->At(sample.place);
    const std::string key = ValueText(entry.key);
    const CdEntryKind kind = sample.kind;
    const std::string& native = sample.native;
    digestOf_ = key;
    const bool matches = DigestOfCdFile(key, kind, native) == ValueText(entry.value);
    Checked(key);
    if (!matches) {
      DebugLog.Message("Datei " + key + ": \xDC" "berpr\xFC" "fung fehlgeschlagen!");
      Find(CheckFinding::Kind::Altered, key);
      DebugLog.LeaveScope("CheckRandomFiles");
      SetInstallationFailed();
      return false;
    }
    ++Percent;
    UpdateStatus();
  }
  DebugLog.LeaveScope("CheckRandomFiles");
  return true;
}

bool TCheckInstallation::CheckAllFiles() {
  DebugLog.EnterScope("CheckAllFiles");
  struct Listed {
    const DInternalMap::Entry* entry;
    CdEntryKind kind;
    std::string native;
  };
  std::vector<Listed> files;
  for (const auto& entry : *Manifest) {
    const std::string key = ValueText(entry.key);
    if (IsFolderKey(key)) continue;
    std::string native;
    const CdEntryKind kind = Kind(key, &native);
    if (kind != CdEntryKind::Folder) files.push_back({&entry, kind, std::move(native)});
  }
  if (files.empty()) {
    DebugLog.Message("Critical Error! No file to sample in the file information!");
    Find(CheckFinding::Kind::NothingToCheck, {});
    DebugLog.LeaveScope("CheckAllFiles");
    SetInstallationFailed();
    return false;
  }
  // Read ahead in their order and hashed on a few threads when the files are
  // the CD's own (a test's openFile need not be safe to call from another
  // thread), and compared, reported and failed in key order all the same.
  std::unique_ptr<DigestsAhead> ahead;
  if (!options_.openFile && options_.source == nullptr && files.size() > 1) {
    try {
      ahead = std::make_unique<DigestsAhead>(
          files.size(), HashThreads(),
          [&](std::size_t i) { return OpenCdFile(ValueText(files[i].entry->key), files[i].kind, files[i].native); },
          [](TStream& stream) { return DigestInBlocks(stream, kCdFileBlock); });
    } catch (const std::system_error&) {
      ahead.reset();  // no threads to be had: one file after another
    }
  }
  const std::int32_t start = Percent;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string key = ValueText(files[i].entry->key);
    digestOf_ = key;
    const std::string digest =
        ahead ? ahead->Take(i) : DigestOfCdFile(key, files[i].kind, files[i].native);
    Checked(key);
    if (digest != ValueText(files[i].entry->value)) {
      DebugLog.Message("Datei " + key + ": \xDC" "berpr\xFC" "fung fehlgeschlagen!");
      Find(CheckFinding::Kind::Altered, key);
      DebugLog.LeaveScope("CheckAllFiles");
      SetInstallationFailed();
      return false;
    }
    // The same 50 steps as the random samples, spread over every file.
    const auto step = static_cast<std::int32_t>((i + 1) * kRandomSamples / files.size());
    if (start + step != Percent) {
      Percent = start + step;
      UpdateStatus();
    }
  }
  DebugLog.LeaveScope("CheckAllFiles");
  return true;
}

}  // namespace veridon
