// Writing ZIP archives: the data archive and the control archive of
// mastering, and the archives that the tests build.
//
// What it writes: the entries in the order they are added, each as its local
// header and its stored bytes the moment it is added (only the directory's
// names and numbers are kept until Close), then at Close the central
// directory and the end record. Every entry has: version needed 2.0 (4.5
// with ZIP64 fields), made by Unix under APPNOTE 6.3; the DOS date and time
// of the SetEntryTime moment in UTC (else of the moment it was added), so
// that no time zone changes an archive; no data descriptor (the CRC and the
// sizes stand in its local header), no comment and no extra field but
// ZIP64's; external attributes of a plain file rw-rw-rw- (a folder entry:
// rwxr-xr-x and the MS-DOS folder bit). A name of printable ASCII is stored as
// it is, any other (Windows-1252) as UTF-8 with the UTF-8 flag.
// - Add deflates at the best compression and stores the bytes as they are
//   when deflating does not make them smaller; a name that ends in "/" is a
//   folder entry: stored and empty.
// - AddDeflated takes bytes compressed ahead (Deflate) as they are.
// - With a password an entry is enciphered with the traditional PKWARE
//   cipher: a 12-byte header (11 bytes from the system's random source, or
//   from the SetCipherSeed seed and the entry's name, then the high byte of
//   the CRC as the password check), then the stored bytes.
// - ZIP64 only where a value does not fit: an entry whose size or compressed
//   size is 0xFFFFFFFF or more has a ZIP64 field in its local header (with
//   both sizes) and its central one, an entry whose offset is has one in its
//   central header; the directory has a ZIP64 end record and locator when it
//   holds 65,535 entries or more or its size or offset is 0xFFFFFFFF or more.
//
// What it refuses (EZipError), the archive named by its path:
//   "Cannot create archive "P": <the system's reason>";
//   "Cannot write archive "P": <the system's reason>" (a full disk, ...);
//   "Cannot add "N" to archive "P": the name is empty", "...: the name is
//   longer than 65,535 bytes", "...: an entry of that name is already there",
//   "...: the archive is closed".
// A file the writer made and did not Close is removed when the writer goes:
// no half-written archive is left under the name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/zip_format.h"

namespace veridon {

class TStream;

// An entry's content compressed ahead of adding it (raw deflate, as the
// archive stores it), so that many entries can be compressed on several
// threads and then added in order.
struct TZipDeflated {
  std::string data;        // the deflate stream
  std::uint32_t crc = 0;   // CRC-32 of the content
  std::uint64_t size = 0;  // the content's size
};

// The DOS date and time (high and low 16 bits) that the writer stores for a
// moment (seconds since 1970), read in UTC; a moment before 1980 is
// 1980-01-01 00:00, one after 2107 the last second of 2107.
std::uint32_t DosTimeUtc(std::int64_t unixTime);

class TZipWriter {
 public:
  // Compresses bytes as Add would (deflate, best compression); may be called
  // from any thread.
  static TZipDeflated Deflate(std::string_view bytes);

  // Creates or replaces the file at path (a CD path or a system path, as
  // TFileStream takes it).
  explicit TZipWriter(std::string_view path);
  // Writes into out, which must outlive the writer (a TMemoryStream: an
  // archive in memory).
  explicit TZipWriter(TStream& out);
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // The modification time (seconds since 1970, UTC) stored for the entries
  // added after this call. Mastering sets a fixed time so that the same
  // files give the same archive.
  void SetEntryTime(std::int64_t unixTime);
  // The cipher headers of the encrypted entries added after this call come
  // from seed and the entry's name (MD5), not from a random source, so that
  // the same entries give the same archive.
  void SetCipherSeed(std::string seed);
  // Every byte of the archive passes through observe, in order, as it is
  // written (the digest of a file written once).
  void SetObserver(std::function<void(std::string_view)> observe);

  void Add(std::string_view entryName, std::string_view bytes, std::string_view password = {});
  void AddDeflated(std::string_view entryName, const TZipDeflated& entry, std::string_view password = {});
  // Writes the directory and, for a file, closes it.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace veridon
