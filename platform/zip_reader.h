// Reading ZIP archives: the data archive of the proclamations' PDFs (the main
// window's `Unzip`) and the control archive that the verification unpacks.
// The reader keeps a compact directory of its own (32 bytes an entry, the
// names in one string, about 36 bytes an entry of the data archive in all)
// and reads an entry through the open file when it is extracted.
//
// What it reads: archives on one disk as PKWARE's APPNOTE lays them out,
// with ZIP64 records or without, with an archive comment; where the last
// bytes hold more than one end record (a comment may hold the signature),
// the one whose directory agrees with its entries' local headers over the
// widest span. Entries stored or deflated, in the clear or under the
// traditional PKWARE encryption, with data descriptors or without; a count
// of entries written modulo 65,536 (Info-ZIP, without a ZIP64 record). A
// name is UTF-8 when it is flagged so or an Info-ZIP Unicode path field made
// for the stored name gives it, else UTF-8 when its bytes read as such (a
// name that ends in a multi-byte character does not), else code page 437;
// the program gets it as Windows-1252 ("?" for what that lacks), a NUL
// stored in it as a blank. An entry is written only under the bare last part
// of its name (after the last "/" or "\"); no folder is ever created. An
// entry of no stored bytes extracts as an empty file, whatever its method,
// encryption or CRC say (but an encrypted one needs a password).
//
// What it refuses, with the message of the EZipError it raises:
// - Opening (SetFileName, SetNativeFileName):
//   "Cannot open archive "P": file not found": no file of that name, or a folder;
//   ""P" is not a valid archive": an empty file, a device or pipe; no end
//   record among its last 65,577 bytes (the longest comment and a ZIP64
//   locator); a directory that would run past its end record (or its ZIP64
//   end record), a ZIP64 locator pointing past itself or at no ZIP64 end
//   record, a comment past the file's end; a count or size that its headers
//   do not fill exactly; more than one disk; a header without its signature
//   or overrunning the directory, a name or comment flagged UTF-8 that is
//   none, malformed extra fields, a value marked as ZIP64 that its ZIP64
//   field lacks or a longer ZIP64 field that repeats other values, a
//   malformed AES field, an offset beyond what any file can hold; where more
//   than one end record reads as a directory, none whose entries agree with
//   their local headers and end before it;
//   "Cannot open archive "P": <the system's reason>": the file cannot be
//   opened or read.
// - Extracting, where ExtractFiles raises "Cannot extract "N" from archive
//   "P": <reason>" and ExtractFile leaves no file and says nothing:
//   "no file name": the name's last part is empty, "." or "..";
//   (and "Cannot extract "MASK": no archive is open" when none is);
//   "the entry is encrypted and no password is set";
//   "wrong password": the password check byte (the high byte of the CRC, or
//   of the stored DOS time, as it stands: never through a time zone) differs;
//   "encrypted by a method other than the traditional PKWARE encryption";
//   "compressed by a method other than store and deflate";
//   "its data lie beyond the end of the archive";
//   "the archive ends within its data";
//   "its stored data are not as long as its header says";
//   "its compressed data are damaged": the deflate stream is broken;
//   "its content does not match its CRC";
//   "the entry expands to more than N bytes": SetMaxEntrySize, checked as it
//   inflates, whatever its header claims;
//   "read error: <the system's reason>";
//   the system's reason the file in the base directory cannot be written
//   (EZipWriteError).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_path.h"
#include "platform/zip_format.h"

namespace veridon {

// The ZIP reader component of the main window and the verification.
// Opens archives read-only, shared with other readers.
class TAbUnZipper {
 public:
  TAbUnZipper();
  ~TAbUnZipper();
  TAbUnZipper(const TAbUnZipper&) = delete;
  TAbUnZipper& operator=(const TAbUnZipper&) = delete;

  // The folder into which entries are extracted, native.
  void SetBaseDirectory(NativePath dir);
  // Opens the archive and reads its directory (EZipError, above); an empty
  // name closes it.
  void SetFileName(std::string path);
  // The same for an archive by its native path (the temporary folder's
  // control archive); FileName() then gives it as Windows-1252 text.
  void SetNativeFileName(const NativePath& native);
  const std::string& FileName() const;
  // Starts opening the archive at path on a thread of its own, so that its
  // directory is read while the program does other work. The next SetFileName
  // of the same path (on any reader) takes that outcome, archive or error, as
  // its own; a SetFileName of another path opens that one as usual.
  static void OpenAhead(std::string path);
  // Traditional PKWARE password for encrypted entries.
  void SetPassword(std::string password);
  // The most bytes an extracted entry may expand to; an entry that would
  // expand to more fails as soon as it passes the limit (its header may claim
  // any size), and nothing of it is left. 0, the default: no limit.
  void SetMaxEntrySize(std::uint64_t bytes);

  // The entry's index, or -1 when none has that name (ignoring letter case)
  // or no archive is open.
  int FindFile(std::string_view name) const;
  // Writes the entry into the base directory under the bare last part of its
  // stored name; replaces an existing file. A failure is not passed on and
  // leaves no file of that name. No entry name writes outside the base directory.
  void ExtractFile(std::string_view name);
  // Extracts every entry matching mask ("*.*": all; folder entries are passed
  // over) as ExtractFile does, but raises EZipError on the first failure
  // (EZipWriteError: a file that cannot be written), leaving no partial file.
  void ExtractFiles(std::string_view mask);
  std::vector<std::string> EntryNames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veridon
