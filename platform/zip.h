// ZIP archives (PKWARE format). Reading keeps a compact directory of its own
// (names, sizes, offsets, CRCs) and reads entries through the open file;
// writing goes through libzip.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veridon {

// An archive that cannot be opened, or an entry that cannot be read.
class EZipError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Extracting failed in writing the file into the base directory (it cannot be
// created there, the disk is full, ...), not in reading the archive.
class EZipWriteError : public EZipError {
 public:
  using EZipError::EZipError;
};

// The ZIP reader component of the main window and the verification.
// Opens archives read-only, shared with other readers.
class TAbUnZipper {
 public:
  TAbUnZipper();
  ~TAbUnZipper();
  TAbUnZipper(const TAbUnZipper&) = delete;
  TAbUnZipper& operator=(const TAbUnZipper&) = delete;

  // The folder into which entries are extracted, native.
  void SetBaseDirectory(std::filesystem::path dir);
  // Opens the archive and reads its directory (EZipError: file not found, not
  // a valid archive); an empty name closes it.
  void SetFileName(std::string path);
  // The same for an archive by its native path (the temporary folder's
  // control archive); FileName() then gives it as Windows-1252 text.
  void SetNativeFileName(const std::filesystem::path& native);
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
  // Extracts every entry matching mask ("*.*": all) as ExtractFile does, but
  // raises EZipError on the first failure (wrong password, damaged entry;
  // EZipWriteError: a file that cannot be written), leaving no partial file.
  void ExtractFiles(std::string_view mask);
  std::vector<std::string> EntryNames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// An entry's content compressed ahead of adding it (raw deflate, as the
// archive stores it), so that many entries can be compressed on several
// threads and then added in order.
struct TZipDeflated {
  std::string data;        // the deflate stream
  std::uint32_t crc = 0;   // CRC-32 of the content
  std::uint64_t size = 0;  // the content's size
};

// The DOS date and time (high and low 16 bits) that the writers store for a
// moment (seconds since 1970), read in UTC, so that an archive does not
// depend on the time zone of the machine that writes it; a moment before
// 1980 is 1980-01-01 00:00, one after 2107 the last second of 2107.
std::uint32_t DosTimeUtc(std::int64_t unixTime);

// Enciphers an entry's stored bytes (its 12-byte header, then its data) in
// place with the traditional PKWARE cipher under the password, as
// TAbUnZipper deciphers them.
void PkwareEncipher(std::string_view password, std::string& bytes);

// Writing archives, for mastering and tests.
class TZipWriter {
 public:
  // Compresses bytes as Add would (deflate, best compression); may be called
  // from any thread.
  static TZipDeflated Deflate(std::string_view bytes);

  explicit TZipWriter(std::string_view path);  // creates or replaces; EZipError
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;
  // Adds an entry; with a non-empty password it is encrypted with the
  // traditional PKWARE method.
  void Add(std::string_view entryName, std::string bytes, std::string_view password = {});
  // Adds an unencrypted entry whose content was compressed with Deflate; the
  // archive takes the compressed bytes as they are.
  void AddDeflated(std::string_view entryName, TZipDeflated entry);
  // The modification time (seconds since 1970, UTC) stored for the entries
  // added after this call, as DosTimeUtc gives it; without it an entry gets
  // the time it was added.
  // Mastering sets a fixed time so that the same files give the same archive.
  // Encrypted entries keep the time they were added (see zip.cpp).
  void SetEntryTime(std::int64_t unixTime);
  void Close();  // writes the archive; EZipError on failure

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veridon
