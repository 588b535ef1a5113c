// CD paths and the file system.
//
// A path is Windows-1252 text. "\" separates its parts (on POSIX systems "/"
// does too, so that an absolute system path such as the current directory can
// stand in front of a CD path). A relative path is relative to the process's
// current directory, the CD root. Resolution follows the Windows file system:
// where a part's exact name is missing, a name that differs only in letter case
// is taken. Everything above platform/ speaks these paths only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/native_path.h"

namespace veridon {

// The native path for a path as above. Parts that cannot be found are kept as
// written (so the result names where a new file would be created).
NativePath ResolvePath(std::string_view path);

// A file "exists" when it is found and is not a folder.
bool FileExists(std::string_view path);
bool DirectoryExists(std::string_view path);

// Names (not paths) of the entries of a folder that match a mask with "*" and
// "?" (matched ignoring case; "*.*" matches every name, also one without a
// dot), in the order the system lists them; folders included, "." and ".."
// not. The mask's folder part names the folder: FindFiles("C:\\tmp\\kw*.pdf").
std::vector<std::string> FindFiles(std::string_view mask);
// Whether a name matches a mask as FindFiles matches it.
bool MatchesMask(std::string_view name, std::string_view mask);

bool DeleteFile(std::string_view path);                         // false on failure
bool RenameFile(std::string_view from, std::string_view to);    // never replaces: false when `to` exists

// True when both paths name one existing file (the same file system object,
// also through another spelling or a link).
bool SameFile(std::string_view a, std::string_view b);

// Whether Windows opens a name (one part of a path) as one of its devices:
// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 (also with the superscript
// digits ¹ ² ³), in any letter case, with or without an extension; blanks
// before the extension do not count ("nul.txt" and "COM1 .pdf" are devices).
bool IsWindowsDeviceName(std::string_view part);

// Whether a path, as it is written, stays below the folder it is relative to
// and names there the file it spells, on Windows as on Linux: it is relative
// (no leading separator, no drive such as "C:" in front), has no "." or ".."
// part (nor a part of dots and blanks only, such as "...", which Windows reads
// as one of them), no NUL character, no part that Windows opens as a device
// (IsWindowsDeviceName), no part ending in a dot or a blank (which Windows
// drops), and no character that Windows does not allow in a name (: * ? " < >
// | and control characters). A manifest's keys must: a key that does not could
// name any file or device of the system, or another file on Windows than on
// Linux.
bool CdPathStaysInside(std::string_view path);

// What a CD path names, links followed as the system follows them.
enum class CdEntryKind {
  Missing,  // nothing there, or a part on the way is no folder
  File,     // a regular file
  Folder,
  Other,    // a FIFO, device or socket: nothing to open and read
  Outside,  // the path leaves the root (CdPathStaysInside is false); never resolved
};

// Resolves many CD paths below one root as ResolvePath does, each folder once:
// a folder is looked up when a path first goes through it and is then kept,
// and a folder's names are read (once) only when a name in it must be matched
// ignoring letter case. Names are looked up in folders kept open (a few dozen
// at most), so that looking up a file costs one status query however deep it
// lies, and looking it up again none. Made for the verification, which
// looks up every file of a CD that does not change while it runs: a folder, and
// a path, are taken as they were when first looked up.
class CdLookup {
 public:
  // root: a path as above; "." is the current directory, whose native paths
  // are then relative ones, as ResolvePath gives them.
  explicit CdLookup(std::string_view root = ".");
  ~CdLookup();
  CdLookup(const CdLookup&) = delete;
  CdLookup& operator=(const CdLookup&) = delete;

  // What the path names; with native, also its native path (as ResolvePath
  // gives it below the root; empty for Outside).
  CdEntryKind Kind(std::string_view path, std::string* native = nullptr);

 private:
  struct Folder;
  struct Impl;
  // What the system finds at path (inside the root, not looked up before),
  // with its native path; the system's own part of Kind.
  CdEntryKind Look(std::string_view path, std::string& native);

  std::unique_ptr<Impl> impl_;
  // What each path looked up so far was found to be, by the path as given.
  struct Entry {
    CdEntryKind kind;
    std::string native;
  };
  std::unordered_map<std::string, Entry> entries_;
};

// One name of a folder listing: as on disk (native), and whether it names a
// real folder (a link to a folder is none).
struct NativeFolderEntry {
  std::string native;
  bool realFolder = false;
};
// Walks the tree below the folder `native` (a native path; "" is the current
// directory): the names of each folder, in the order the system lists them
// and without "." and "..", are passed to visit one by one; a real folder for
// which visit returns true is walked before the next name, and leave is
// called when it is done (at once when it cannot be opened). Links are never
// followed. One folder is open at a time, whatever the depth: the walk goes
// down by a name and up by "..", and ends early where ".." is not the folder
// it left (the tree changed under it). What a name is comes from the listing
// itself where the file system says it, so that most names cost no status query.
void WalkNativeTree(const std::string& native, const std::function<bool(const NativeFolderEntry&)>& visit,
                    const std::function<void()>& leave);

// The current directory as a system path in Windows-1252, without a trailing
// separator (except at a drive or file-system root). For messages and tests
// only: a folder name with letters outside the code page comes back with "?"
// in their place, so files are found through CurrentFolder instead.
std::string GetCurrentDir();

// Native paths for the folders the system names: the temporary folder, the
// current directory, the program's own folder. Their names may hold any
// letter the system allows (a reader's user name in Cyrillic, a disc copied
// into a folder named in Greek), which Windows-1252 text could not carry; the
// names inside them that the program makes or looks for are Windows-1252.

// The native path of `path` below the native folder `folder` ("" is the
// current directory), resolved as ResolvePath resolves it. Below a folder the
// path is always read as relative to it: a leading separator or a drive
// ("C:x") does not lead elsewhere.
NativePath ResolvePathIn(const NativePath& folder, std::string_view path);
// The current directory, and making a folder the current directory (false
// when the system refuses).
NativePath CurrentFolder();
bool SetCurrentFolder(const NativePath& folder);
// The folder that holds the running program's file; empty when the system
// does not say.
NativePath ProgramFolder();
// FileExists, DeleteFile, RenameFile and FindFiles for native paths. FindFiles
// here matches the names as Windows-1252 (a letter outside it as "?") and
// gives the full native paths of the entries found.
bool NativeFileExists(const NativePath& path);
bool DeleteNativeFile(const NativePath& path);
bool RenameNativeFile(const NativePath& from, const NativePath& to);
std::vector<NativePath> FindNativeFiles(const NativePath& folder, std::string_view mask);
// Whether anything stands at a native path: a file, a folder, a link (not
// followed, so a link to nothing counts).
bool NativePathTaken(const NativePath& path);
// What a native path names, links followed, and with size the size of a
// regular file. Missing also when the system cannot say; errno then holds
// its reason (ENOENT when nothing is there).
CdEntryKind NativeEntryKind(const NativePath& path, std::uint64_t* size = nullptr);
// A native path as Windows-1252 text for messages ("?" for a letter outside
// the code page), with the system's own separator.
std::string DisplayNativePath(const NativePath& path);

// Whether c separates the parts of a path ("\", and "/" as well).
inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
// The parts of a path between separators; empty parts (a doubled separator,
// as after a drive root with "\" appended) are dropped.
std::vector<std::string_view> SplitPathParts(std::string_view path);

// Native paths as text, as CdLookup and WalkNativeTree give them: UTF-8
// (on POSIX systems the file system's own bytes; on Windows what the wide
// calls take, which a narrow path would read in another code page).
NativePath NativeFromText(std::string_view utf8);
std::string NativeText(const NativePath& native);

// A path as the user's system writes it, for messages the user reads: every
// "\" and "/" becomes the native separator ("/tmp/x/05_Veridon/data.zip" on
// POSIX systems, "D:\05_Veridon\data.zip" on Windows).
std::string DisplayPath(std::string_view path);

// The folder part of a path up to and including its last separator, and the
// name after it.
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileName(std::string_view path);

}  // namespace veridon
