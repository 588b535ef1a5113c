// The archive reader's directory: how TAbUnZipper (zip_reader.h) finds an
// archive's central directory, checks it, and what it keeps of it. Only the
// reader's own sources include this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace veridon::zipreader {

// Why reading stopped. Reading the directory knows only two reasons (the
// file is no archive, or the system could not read it); extracting an entry
// knows the others.
enum class Refusal : std::uint8_t {
  None,
  NotAnArchive,           // opening: not laid out as an archive, or its records contradict each other
  ReadFailed,             // the system could not read the file (detail: its errno)
  CutShort,               // the file ends within the entry's local header or data
  BeyondEnd,              // the entry's data lie past the file's end, or past any file's
  SizeMismatch,           // stored data not as long as the header says, or a size beyond any file's
  NoPassword,             // an encrypted entry, and no password set
  WrongPassword,          // the password check byte does not match
  UnsupportedEncryption,  // strong encryption or AES
  UnsupportedMethod,      // neither stored nor deflated
  Damaged,                // the deflate stream is broken
  CrcMismatch,            // the content's CRC is not the header's
};

struct ZipStatus {
  Refusal refusal = Refusal::None;
  int detail = 0;  // ReadFailed: errno
  bool Ok() const { return refusal == Refusal::None; }
};

inline ZipStatus Failed(Refusal refusal, int detail = 0) { return ZipStatus{refusal, detail}; }

// The largest offset a file can have: anything beyond lies outside every file.
inline constexpr std::uint64_t kInt64Max = 0x7FFFFFFFFFFFFFFFull;

// The archive file, read at given positions through one open handle.
class ArchiveFile {
 public:
  ArchiveFile(std::unique_ptr<TFileStream> stream, std::uint64_t size) : stream_(std::move(stream)), size_(size) {}
  std::uint64_t Size() const { return size_; }
  // Reads up to count bytes at pos into out (fewer only at the end of the
  // file); a failed read is ReadFailed with the system's reason.
  ZipStatus ReadAt(std::uint64_t pos, void* out, std::size_t count, std::size_t& got);
  // Reads exactly count bytes at pos; fewer is CutShort.
  ZipStatus ReadExactly(std::uint64_t pos, void* out, std::size_t count);

 private:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  std::unique_ptr<TFileStream> stream_;
  std::uint64_t size_;
  std::uint64_t pos_ = kUnknown;
};

// How a stored name becomes text: bytes of 32 to 127 (and tab, CR, LF) as
// they are; a name whose other bytes form UTF-8 sequences as UTF-8; anything
// else as code page 437, the encoding of ZIP names without the UTF-8 flag.
enum class NameEncoding : std::uint8_t { Ascii, Utf8, Cp437 };

enum class Encryption : std::uint8_t { None, Pkware, Unsupported };

// An entry as extraction uses it.
struct EntryInfo {
  std::uint64_t compressedSize;
  std::uint64_t size;
  std::uint64_t offset;  // of its local header
  std::uint32_t crc;
  std::uint16_t method;
  std::uint16_t dosTime;
  std::uint16_t dosDate;
  std::uint16_t versionNeeded;
  Encryption encryption;
  NameEncoding encoding;
};

// An entry as the directory keeps it: 32 bytes. Sizes and offsets that need
// more than 32 bits (ZIP64) are kept beside the entries.
struct Entry {
  std::uint32_t compressedSize;
  std::uint32_t size;
  std::uint32_t offset;
  std::uint32_t crc;
  std::uint32_t nameEnd;  // the name's end in the names; it starts where the previous one ends
  std::uint16_t method;
  std::uint16_t dosTime;
  std::uint16_t dosDate;
  std::uint16_t versionNeeded;
  Encryption encryption;
  NameEncoding encoding;
  bool wide;  // its sizes and offset are in ZipArchive::wide
};
static_assert(sizeof(Entry) == 32);

struct WideEntry {
  std::size_t index;
  std::uint64_t compressedSize;
  std::uint64_t size;
  std::uint64_t offset;
};

struct Header;

// An open archive: its file, kept open for extraction, and its directory.
struct ZipArchive {
  std::unique_ptr<ArchiveFile> file;
  std::vector<Entry> entries;
  std::vector<WideEntry> wide;  // in the order of their entries
  std::string names;
  std::uint64_t directoryOffset = 0;

  std::size_t Count() const { return entries.size(); }
  std::string_view StoredName(std::size_t i) const {
    const std::size_t begin = i == 0 ? 0 : entries[i - 1].nameEnd;
    return std::string_view(names).substr(begin, entries[i].nameEnd - begin);
  }
  // The entry's name as the program's text (Windows-1252).
  std::string Name(std::size_t i) const;
  EntryInfo Info(std::size_t i) const;
  void Add(const Header& h);
};

// Finds the archive's end record, reads and checks the central directory it
// describes, and gives the archive with file (NotAnArchive or ReadFailed).
ZipStatus ReadCentralDirectory(std::unique_ptr<ArchiveFile> file, std::unique_ptr<ZipArchive>& out);

}  // namespace veridon::zipreader
