// The CD verification: the thread TCheckInstallation that decodes the signed
// control file, reads the manifest it carries and checks the CD against it.
// No windows here: the thread reports its progress to a StatusSink, always on
// the main thread (GetApplication().RunOnMainThread) while it waits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Containers.h"
#include "platform/cdpath.h"
#include "platform/native_path.h"
#include "platform/stream.h"
#include "verify/cdsource.h"

namespace veridon {

// What shows the verification's progress: the progress window in the program,
// the terminal in veridon-cd. Both operations are called on the main thread.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void UpdateStatus(const std::u16string& text, std::int32_t percent) = 0;
  virtual void HideStatusDialog() = 0;
};

// The progress window of the program, once it exists (the verification
// thread starts before it is created). Set and read on the main thread only;
// a run started without a sink of its own reports to it, and reports nothing
// while it is not set.
void SetStatusDialog(StatusSink* sink);
StatusSink* StatusDialog();

// The most that the manifest may expand to when it is unpacked: about a
// hundred times the manifest of a full edition of 9,999 proclamations, so that
// a control file cannot fill the temporary directory. Mastering refuses a
// bigger one.
inline constexpr std::uint64_t kMaxManifestBytes = 64u << 20;

// The 17 files that the program itself needs, in the order they are checked.
const std::array<std::string, 17>& ImportantFiles();

// The digest text of a stream's content: MD5, read from the current position
// in blocks of 1024 bytes until a read delivers nothing (a read that fails
// delivers nothing), each byte combined with the digest mask, written as
// unpadded upper-case hexadecimal and joined.
std::string GetFileDigest(TStream& stream);

// Why a run failed the CD, kept beside the diagnostics: one finding for each
// failure, with the file it concerns, for a report in words of its own
// (veridon-cd verify). The diagnostics are unchanged by them.
struct CheckFinding {
  enum class Kind {
    Missing,          // a file that must be there is not: a listed file, the control pair, an important file
    NotARegularFile,  // in its place stands a folder, a device or a pipe
    NotListed,        // an important file that the manifest does not list
    Altered,          // its digest differs from the manifest's
    Unreadable,       // it cannot be opened or read (detail: why)
    PathOutside,      // the manifest names a path that leaves the CD
    DoesNotDecode,    // the control file does not decode with the key file (detail: why)
    NoManifest,       // what the control file decodes to holds no readable manifest (detail: why)
    NothingToCheck,   // the manifest lists no file that could be checked
    TemporaryFolder,  // the temporary directory cannot be used (path: the file or folder; detail: why).
                      // When it could not be made or written, the CD was not checked: InstallationFailed
                      // stays unset (an undeletable leftover there still fails the CD)
  };
  Kind kind;
  std::string path;    // the CD path (Windows-1252), or the temporary file's native path
  std::string detail;  // the system's or the reader's reason, where there is one
};

// How much of the CD the file checks read: how many of the files that the
// manifest lists had their digests compared (each counted once, however
// often it was drawn). Set once the manifest is read.
struct CheckCoverage {
  std::size_t listedFiles = 0;
  std::size_t checkedFiles = 0;
};

// How a run checks the files.
struct CheckOptions {
  // Hash every listed file instead of drawing 50 random samples (the
  // publisher's check before pressing discs).
  bool hashAll = false;
  // Opens a file for its digest; raises when it cannot. Default (empty): the
  // file read-only from the CD, a regular file only, in large blocks.
  std::function<std::unique_ptr<TStream>(std::string_view path)> openFile{};
  // Reads the CD from this source instead of the current directory (its
  // files one after another; with openFile, the digests still go through
  // openFile). The source must outlive the run.
  CdSource* source = nullptr;
  // The folder for the run's temporary files (native). Default (empty): a
  // folder of the run's own inside the temporary directory (TRunFolder),
  // removed at the end of the run. A folder given here is used as it is and
  // kept.
  NativePath workFolder{};
};

class TCheckInstallation {
 public:
  using Options = CheckOptions;

  // Reports to sink, or to StatusDialog() at the time of each report when
  // sink is null.
  explicit TCheckInstallation(StatusSink* sink);
  TCheckInstallation(StatusSink* sink, Options options);
  explicit TCheckInstallation(StatusSink& sink) : TCheckInstallation(&sink) {}
  TCheckInstallation(StatusSink& sink, Options options) : TCheckInstallation(&sink, std::move(options)) {}
  TCheckInstallation(const TCheckInstallation&) = delete;
  TCheckInstallation& operator=(const TCheckInstallation&) = delete;
  virtual ~TCheckInstallation();

  // Creates a run that starts at once on a detached thread of its own. Nobody
  // waits for it; the run releases itself when Execute returns. A sink must
  // stay usable for the process's life or until Running() is false; without
  // one the run reports to StatusDialog().
  static void Start(Options options = {});
  static void Start(StatusSink& sink, Options options = {});
  // True while a run started by Start has not finished.
  static bool Running();

  // The pipeline: control file and key file present, priority lowered, the
  // control file decoded into a folder of the run's own in the temporary
  // directory, the manifest unpacked and read, the three checks, the progress
  // window hidden. Its only result is InstallationFailed (and the diagnostics).
  virtual void Execute();

  // The manifest checks; each logs why it fails, sets InstallationFailed and
  // returns false. They raise when a listed file cannot be opened. A listed
  // file must be a regular file (a key with a digest that names a folder, a
  // FIFO or a device fails), and no key may leave the CD root.
  bool CheckCompleteFiles();
  bool CheckImportantFiles();
  bool CheckRandomFiles(std::int32_t count);
  bool CheckAllFiles();  // Options::hashAll: every listed file, in key order

  // The digest text of a CD file; raises when it cannot be opened or is no
  // regular file.
  std::string GetFileDigest(std::string_view path);

  // The manifest: CD path -> digest text (">" + path for a folder).
  std::unique_ptr<DMap> Manifest;
  // The status line and progress value that UpdateStatus shows next.
  std::u16string StatusText;
  std::int32_t Percent = 0;
  // The CD's entries as CheckCompleteFiles walked them. Kept for diagnosis;
  // nothing is compared with it.
  std::vector<std::string> CdEntries;
  // Why the run failed the CD, in the order found; empty when it verified.
  std::vector<CheckFinding> Findings;
  CheckCoverage Coverage;

 protected:
  // Runs the sink's operations on the main thread and waits for them.
  void UpdateStatus();
  void HideStatusDialog();

 private:
  void Report(int resourceId, std::int32_t percent);
  // False when the archive could not be written (TemporaryFolderFails).
  bool DecryptControlFile(const NativePath& archivePath);
  void UnpackManifest(const NativePath& archivePath);
  // The run cannot write its files into the temporary folder: that says
  // nothing about the CD, which stays unchecked (InstallationFailed is not
  // set). A TemporaryFolder finding, the diagnostic, the main window told
  // (SetTemporaryFolderUnusable), the progress window hidden.
  void TemporaryFolderFails(const std::string& reason);
  void ReadManifest(const NativePath& manifestPath);
  void RunChecks();
  // The CD's paths, each folder resolved once per run.
  CdLookup& Cd();
  // What a CD path names, in the source or the current directory; with
  // native, its native path there (none for a source).
  CdEntryKind Kind(std::string_view path, std::string* native = nullptr);
  // GetFileDigest of a path already looked up.
  std::string DigestOfCdFile(std::string_view path, CdEntryKind kind, const std::string& native);
  // The CD's file to read, or the error that digesting it raises.
  std::unique_ptr<TStream> OpenCdFile(std::string_view path, CdEntryKind kind, const std::string& native);
  void Find(CheckFinding::Kind kind, std::string path, std::string detail = {});
  // A listed file whose digest was compared, for Coverage.
  void Checked(const std::string& path);

  static void Launch(std::unique_ptr<TCheckInstallation> run);
  StatusSink* Sink() const;

  StatusSink* sink_;
  Options options_;
  std::unique_ptr<CdLookup> cd_;
  // What the run was reading when an error left the pipeline: the control
  // archive and manifest, or (when set) this CD file for its digest.
  bool checking_ = false;
  std::string digestOf_;
  // The folder the run writes in, as a reader knows it (for the message).
  std::string temporaryFolder_;
  std::set<std::string> checked_;
};

// Step 9 of the main window's creation: starts the verification thread,
// reporting to StatusDialog(). The window tests replace the starter so that
// creating a main window starts no verification of whatever folder they run
// in. Set on the main thread before any window exists.
using VerificationStarter = void (*)();
void SetVerificationStarter(VerificationStarter starter);  // nullptr: the default
void StartVerification();

}  // namespace veridon
