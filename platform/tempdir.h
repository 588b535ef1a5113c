// The user's temporary directory, and folders of one run's own inside it.
#pragma once

#include <cstdint>

#include "platform/native_path.h"

namespace veridon {

// The temporary directory as a native path, ending in the system's separator.
// On Windows the system's temporary path (GetTempPathW: TMP, TEMP, ...). On
// POSIX systems a folder of this user's own, "veridon-<uid>" under $TMPDIR
// (or /tmp), created with mode 0700 and refused (EFileError) when it is a link
// or belongs to someone else. Its name may hold any letter the system allows.
NativePath SystemTempDir();

// The folder in which SystemTempDir makes or finds its own, as it stands now
// (POSIX: an absolute $TMPDIR, else /tmp; Windows: the system's temporary
// path), native.
NativePath TempBase();
// Makes `folder` (native) the base from now on, for this process and the
// programs it starts: a tool run whose temporary files must not meet those
// of another run.
void SetTempBase(const NativePath& folder);

// A folder of one run's own inside `parent` (the temporary directory), for
// files that no other process may hold, replace or delete while the run uses
// them: a new folder "veridon-run-<unique>", open to its owner alone, marked
// as in use by a lock that the object holds for its life (an open file that
// nobody else may delete on Windows, a file lock on POSIX systems). Before
// making it, the folders of this kind whose lock nobody holds (left by runs
// that were cut off) are removed with the files in them; folders in use are
// left alone. When the object goes it removes the files in its folder (not
// folders in it) and the folder. EFileError when the folder cannot be made.
class TRunFolder {
 public:
  explicit TRunFolder(const NativePath& parent);
  ~TRunFolder();
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  const NativePath& Path() const { return path_; }

  // The name prefix of these folders.
  static constexpr const char* kPrefix = "veridon-run-";

 private:
  NativePath path_;
  std::intptr_t lock_ = -1;  // the lock file's descriptor or handle
};

}  // namespace veridon
