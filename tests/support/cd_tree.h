// A small CD for one test: a scratch folder with the CD root (made the current
// directory) and a temporary folder ($TMPDIR points at it), both removed with
// everything in them afterwards. Also installs the recording shell and dialogs
// and a diagnostic recorder, and clears the verification failure.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/state.h"
#include "platform/cdpath.h"
#include "platform/debuglog.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/tempdir.h"
#include "support/native_path.h"
#include "support/temp_folder.h"

namespace veridon::test {

// The shell request that opens the CD file `cdPath` below the current
// directory: its bare name, its folder (with a trailing separator) as the
// working directory.
inline RecordingShell::Request OpenRequest(std::string_view cdPath) {
  const std::filesystem::path file = NativeRelative(cdPath);
  return {"open", file.filename(), CurrentFolder() / file.parent_path() / ""};
}

class CdTree {
 public:
  // The CD root and the temporary folder get these names (a disc copied into
  // a folder of the reader's naming, a user name in any script).
  explicit CdTree(std::u8string_view cdName = u8"cd", std::u8string_view tmpName = u8"tmp")
      : root_(scratch_ / cdName), tmp_(scratch_ / tmpName) {
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(tmp_);
    tmpDir_.emplace(tmp_);
    std::filesystem::current_path(root_);

    auto shell = std::make_unique<RecordingShell>();
    shell_ = shell.get();
    SetShell(std::move(shell));
    auto dialogs = std::make_unique<RecordingDialogs>();
    dialogs_ = dialogs.get();
    SetDialogs(std::move(dialogs));
    recorder_ = std::make_shared<DebugRecorder>();
    previousTransport_ = DebugLog.SetTransport(recorder_);
    InstallationFailed.store(false);
  }

  ~CdTree() {
    InstallationFailed.store(false);
    DebugLog.SetTransport(previousTransport_);
  }

  CdTree(const CdTree&) = delete;
  CdTree& operator=(const CdTree&) = delete;

  // The CD root's native path.
  std::filesystem::path Root() const { return root_; }
  // The program's temporary folder (what GetTempDir names), native.
  std::filesystem::path TempDir() const { return std::filesystem::path(SystemTempDir()); }

  // Writes a file at a CD path ("05_Veridon\data.zip"), creating its folders.
  std::filesystem::path Write(std::string_view cdPath, std::string_view bytes = "x") const {
    return WriteNative(Root() / Native(cdPath), bytes);
  }
  static std::filesystem::path WriteNative(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  static std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The native relative path (UTF-8, "/") of a CD path (Windows-1252, "\").
  static std::filesystem::path Native(std::string_view cdPath) { return NativeRelative(cdPath); }

  RecordingShell& Shell() const { return *shell_; }
  RecordingDialogs& Dialogs() const { return *dialogs_; }
  DebugRecorder& Diagnostics() const { return *recorder_; }

 private:
  // Made in this order and gone in the reverse one: the current directory
  // and $TMPDIR come back before the folder is removed.
  TempFolder folder_{"veridon-cd"};
  const std::filesystem::path& scratch_ = folder_.path();
  const std::filesystem::path root_;
  const std::filesystem::path tmp_;
  CurrentDirRestorer restorer_;
  std::optional<TmpDirOverride> tmpDir_;
  RecordingShell* shell_ = nullptr;
  RecordingDialogs* dialogs_ = nullptr;
  std::shared_ptr<DebugRecorder> recorder_;
  std::shared_ptr<DebugTransport> previousTransport_;
};

}  // namespace veridon::test
