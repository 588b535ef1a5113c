#include "platform/zip.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/stream.h"
#include "platform/zip_text.h"

namespace veridon {
namespace {

using ziptext::Quoted;
using ziptext::QuotedPath;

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

// A failure of reading an archive, as the ZIP library names it: its error
// code and, for the codes that carry one, the system's or zlib's code. The
// reader below reads archives itself, and words its failures with the
// library's own texts, so that a message is the same as it always was.
struct ZipStatus {
  int code = ZIP_ER_OK;
  int detail = 0;
  bool Ok() const { return code == ZIP_ER_OK; }
};

ZipStatus Failed(int code, int detail = 0) { return ZipStatus{code, detail}; }

std::string ErrorText(ZipStatus status) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_error_set(&ze, status.code, status.detail);
  std::string text = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return text;
}

// ---------------------------------------------------------------- the file

// The archive file, read at given positions through one open handle.
class ArchiveFile {
 public:
  ArchiveFile(std::unique_ptr<TFileStream> stream, std::uint64_t size) : stream_(std::move(stream)), size_(size) {}
  std::uint64_t Size() const { return size_; }

  // Reads up to count bytes at pos into out (fewer only at the end of the
  // file); a failed read is ZIP_ER_READ with the system's reason.
  ZipStatus ReadAt(std::uint64_t pos, void* out, std::size_t count, std::size_t& got) {
    got = 0;
    try {
      if (pos != pos_) {
        pos_ = kUnknown;
        stream_->Seek(static_cast<std::int64_t>(pos), SeekOrigin::Begin);
      }
      got = stream_->Read(out, count);
      pos_ = pos + got;
      return {};
    } catch (const EFileError&) {
      const int reason = errno != 0 ? errno : EIO;
      pos_ = kUnknown;
      return Failed(ZIP_ER_READ, reason);
    }
  }

  // Reads exactly count bytes at pos; fewer is ZIP_ER_EOF.
  ZipStatus ReadExactly(std::uint64_t pos, void* out, std::size_t count) {
    std::size_t got = 0;
    const ZipStatus status = ReadAt(pos, out, count, got);
    if (!status.Ok()) return status;
    return got == count ? ZipStatus{} : Failed(ZIP_ER_EOF);
  }

 private:
  static constexpr std::uint64_t kUnknown = ~std::uint64_t{0};
  std::unique_ptr<TFileStream> stream_;
  std::uint64_t size_;
  std::uint64_t pos_ = kUnknown;
};

// ------------------------------------------------------- the directory

constexpr std::size_t kEocdSize = 22;
constexpr std::size_t kEocd64LocatorSize = 20;
constexpr std::size_t kEocd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
// The end record with the longest comment, and the ZIP64 locator before it.
constexpr std::size_t kTailSize = 65535 + kEocdSize + kEocd64LocatorSize;
constexpr std::uint64_t kInt64Max = 0x7FFFFFFFFFFFFFFFull;

constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::uint16_t kFlagStrongEncryption = 0x0040;
constexpr std::uint16_t kFlagUtf8 = 0x0800;

constexpr std::uint16_t kFieldZip64 = 0x0001;
constexpr std::uint16_t kFieldUtf8Name = 0x7075;
constexpr std::uint16_t kFieldWinZipAes = 0x9901;
constexpr std::uint16_t kMethodStore = 0;
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kMethodWinZipAes = 99;

std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t Le64(const unsigned char* p) { return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32); }

// Reading little-endian numbers off a span: a read past its end gives 0 and
// marks the span as overrun, as the library's buffers do.
struct Bytes {
  const unsigned char* data;
  std::size_t size;
  std::size_t at = 0;
  bool ok = true;

  const unsigned char* Get(std::size_t n) {
    if (size - at < n) {
      ok = false;
      return nullptr;
    }
    const unsigned char* p = data + at;
    at += n;
    return p;
  }
  std::uint16_t U16() {
    const unsigned char* p = Get(2);
    return p == nullptr ? 0 : Le16(p);
  }
  std::uint32_t U32() {
    const unsigned char* p = Get(4);
    return p == nullptr ? 0 : Le32(p);
  }
  std::uint64_t U64() {
    const unsigned char* p = Get(8);
    return p == nullptr ? 0 : Le64(p);
  }
  void Seek(std::size_t to) {
    ok = to <= size;
    if (ok) at = to;
  }
  bool AtEnd() const { return ok && at == size; }
};

// How a stored name becomes text: bytes of 32 to 127 (and tab, CR, LF) as
// they are; other bytes that form UTF-8 sequences as UTF-8; anything else as
// code page 437, the encoding of ZIP names without the UTF-8 flag.
enum class NameEncoding : std::uint8_t { Ascii, Utf8, Cp437, Error };

NameEncoding GuessEncoding(std::string_view s) {
  NameEncoding enc = NameEncoding::Ascii;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((b[i] > 31 && b[i] < 128) || b[i] == '\r' || b[i] == '\n' || b[i] == '\t') continue;
    enc = NameEncoding::Utf8;
    std::size_t more = 0;
    if ((b[i] & 0xE0) == 0xC0) {
      more = 1;
    } else if ((b[i] & 0xF0) == 0xE0) {
      more = 2;
    } else if ((b[i] & 0xF8) == 0xF0) {
      more = 3;
    } else {
      return NameEncoding::Cp437;
    }
    // A sequence must be followed by at least one more byte to count as
    // UTF-8 (so libzip decides; a name that ends in a multi-byte character
    // is taken as code page 437).
    if (i + more >= s.size()) return NameEncoding::Cp437;
    for (std::size_t j = 1; j <= more; ++j) {
      if ((b[i + j] & 0xC0) != 0x80) return NameEncoding::Cp437;
    }
    i += more;
  }
  return enc;
}

// Text flagged as UTF-8 must read as UTF-8 (or be plain ASCII).
bool ValidUtf8(std::string_view s) {
  const NameEncoding enc = GuessEncoding(s);
  return enc == NameEncoding::Ascii || enc == NameEncoding::Utf8;
}

constexpr std::uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string Cp437ToUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  for (const char c : s) {
    const char32_t cp = kCp437[static_cast<unsigned char>(c)];
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

enum class Encryption : std::uint8_t { None, Pkware, Unsupported };

// One header of an entry, central or local, as far as it is read.
struct Header {
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;  // of the local header (central headers only)
  Encryption encryption = Encryption::None;
  NameEncoding encoding = NameEncoding::Ascii;
  std::string name;  // the stored bytes (a NUL as a blank), or the UTF-8 name of its extra field
};

// The first extra field with the id, if the extra data holds one.
bool FindField(std::string_view extra, std::uint16_t id, std::string_view& field) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const std::uint16_t fieldId = Le16(p + at);
    const std::size_t length = Le16(p + at + 2);
    at += 4;
    if (extra.size() - at < length) return false;
    if (fieldId == id) {
      field = extra.substr(at, length);
      return true;
    }
    at += length;
  }
  return false;
}

// Whether the extra data is a well-formed list of fields (up to three zero
// bytes of padding may follow, as aligned archives have).
bool ValidExtraFields(std::string_view extra) {
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  std::size_t at = 0;
  while (extra.size() - at >= 4) {
    const std::size_t length = Le16(p + at + 2);
    at += 4;
    if (extra.size() - at < length) return false;
    at += length;
  }
  for (; at < extra.size(); ++at) {
    if (p[at] != 0) return false;
  }
  return true;
}

// Reads a header from fixed (its fixed part: kCentralSize or kLocalSize
// bytes) and variable (name, extra field and comment), checking it as the
// library does when it opens an archive.
ZipStatus ParseHeader(const unsigned char* fixed, std::string_view variable, bool local, Header& h) {
  if (std::memcmp(fixed, local ? "PK\3\4" : "PK\1\2", 4) != 0) return Failed(ZIP_ER_NOZIP);
  const unsigned char* p = fixed + (local ? 4 : 6);
  h.versionNeeded = Le16(p);
  h.flags = Le16(p + 2);
  h.method = Le16(p + 4);
  h.dosTime = Le16(p + 6);
  h.dosDate = Le16(p + 8);
  h.crc = Le32(p + 10);
  h.compressedSize = Le32(p + 14);
  h.size = Le32(p + 18);
  const std::size_t nameLength = Le16(p + 22);
  const std::size_t extraLength = Le16(p + 24);
  std::size_t commentLength = 0;
  std::uint32_t disk = 0;
  if (!local) {
    commentLength = Le16(p + 26);
    disk = Le16(p + 28);
    h.offset = Le32(p + 36);
  }
  if (h.flags & kFlagEncrypted) {
    h.encryption = (h.flags & kFlagStrongEncryption) ? Encryption::Unsupported : Encryption::Pkware;
  }
  if (variable.size() < nameLength + extraLength + commentLength) return Failed(ZIP_ER_INCONS);
  h.name.assign(variable.substr(0, nameLength));
  std::replace(h.name.begin(), h.name.end(), '\0', ' ');
  const std::string_view extra = variable.substr(nameLength, extraLength);
  const std::string_view comment = variable.substr(nameLength + extraLength, commentLength);
  if ((h.flags & kFlagUtf8) && !ValidUtf8(h.name)) return Failed(ZIP_ER_INCONS);
  if (!ValidExtraFields(extra)) return Failed(ZIP_ER_INCONS);
  if ((h.flags & kFlagUtf8) && !ValidUtf8(comment)) return Failed(ZIP_ER_INCONS);
  h.encoding = GuessEncoding(h.name);

  // An Info-ZIP Unicode path field names the entry in UTF-8 when it was made
  // for the name as stored (the CRC of the stored name).
  std::string_view field;
  if (FindField(extra, kFieldUtf8Name, field) && field.size() >= 5 && field[0] == 1) {
    const auto* f = reinterpret_cast<const unsigned char*>(field.data());
    const auto nameCrc = static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(h.name.data()), static_cast<uInt>(h.name.size())));
    const std::string_view utf8 = field.substr(5);
    if (Le32(f + 1) == nameCrc && !utf8.empty() && ValidUtf8(utf8)) {
      h.name.assign(utf8);
      h.encoding = GuessEncoding(h.name);
    }
  }

  // ZIP64: the sizes and offset that do not fit 32 bits are in the ZIP64
  // extra field, in the order size, compressed size, offset, disk.
  if (h.size == 0xFFFFFFFFu || h.compressedSize == 0xFFFFFFFFu || h.offset == 0xFFFFFFFFu) {
    // (The library calls a missing field "not found", which reads as if the
    // archive itself were missing: it is an inconsistent archive.)
    if (!FindField(extra, kFieldZip64, field)) return Failed(ZIP_ER_INCONS);
    Bytes b{reinterpret_cast<const unsigned char*>(field.data()), field.size()};
    if (h.size == 0xFFFFFFFFu) {
      h.size = b.U64();
    } else if (local) {
      b.Seek(b.at + 8);
    }
    if (h.compressedSize == 0xFFFFFFFFu) h.compressedSize = b.U64();
    if (!local) {
      if (h.offset == 0xFFFFFFFFu) h.offset = b.U64();
      if (disk == 0xFFFF) disk = b.U32();
    }
    if (!b.AtEnd()) {
      // A longer field is accepted when its values are the ones in use.
      bool same = true;
      switch (field.size()) {
        case 28:
          b.Seek(24);
          if (disk != b.U32()) same = false;
          [[fallthrough]];
        case 24:
          b.Seek(0);
          if (h.size != b.U64() || h.compressedSize != b.U64() || h.offset != b.U64()) same = false;
          break;
        default:
          same = false;
      }
      if (!same) return Failed(ZIP_ER_INCONS);
    }
  }
  if (h.offset > kInt64Max) return Failed(ZIP_ER_SEEK, EFBIG);

  // WinZip AES: method 99, the real method in its extra field.
  if (h.method == kMethodWinZipAes) {
    if (!FindField(extra, kFieldWinZipAes, field) || field.size() < 7) return Failed(ZIP_ER_INCONS);
    const auto* f = reinterpret_cast<const unsigned char*>(field.data());
    const std::uint16_t version = Le16(f);
    if (version != 1 && version != 2) return Failed(ZIP_ER_ENCRNOTSUPP);
    if (f[2] != 'A' || f[3] != 'E') return Failed(ZIP_ER_ENCRNOTSUPP);
    if (f[4] < 1 || f[4] > 3) return Failed(ZIP_ER_ENCRNOTSUPP);
    if (field.size() != 7) return Failed(ZIP_ER_INCONS);
    h.encryption = Encryption::Unsupported;  // no AES here
    h.method = Le16(f + 5);
  }
  return {};
}

// An entry as extraction and the comparison with its local header use it.
struct EntryInfo {
  std::uint64_t compressedSize;
  std::uint64_t size;
  std::uint64_t offset;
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
  std::string Name(std::size_t i) const {
    const std::string_view stored = StoredName(i);
    switch (entries[i].encoding) {
      case NameEncoding::Ascii:
        return std::string(stored);
      case NameEncoding::Cp437:
        return Utf8ToAnsi(Cp437ToUtf8(stored));
      default:
        return Utf8ToAnsi(stored);
    }
  }
  EntryInfo Info(std::size_t i) const {
    const Entry& e = entries[i];
    EntryInfo info{e.compressedSize, e.size, e.offset, e.crc, e.method, e.dosTime, e.dosDate, e.versionNeeded,
                   e.encryption, e.encoding};
    if (e.wide) {
      const auto w = std::lower_bound(wide.begin(), wide.end(), i,
                                      [](const WideEntry& x, std::size_t index) { return x.index < index; });
      info.compressedSize = w->compressedSize;
      info.size = w->size;
      info.offset = w->offset;
    }
    return info;
  }
  void Add(const Header& h) {
    names += h.name;
    const bool isWide = h.compressedSize > 0xFFFFFFFFu || h.size > 0xFFFFFFFFu || h.offset > 0xFFFFFFFFu;
    if (isWide) wide.push_back(WideEntry{entries.size(), h.compressedSize, h.size, h.offset});
    entries.push_back(Entry{static_cast<std::uint32_t>(h.compressedSize), static_cast<std::uint32_t>(h.size),
                            static_cast<std::uint32_t>(h.offset), h.crc, static_cast<std::uint32_t>(names.size()),
                            h.method, h.dosTime, h.dosDate, h.versionNeeded, h.encryption, h.encoding, isWide});
  }
};

// Reads the central directory that the end record at tail[at] describes.
// tail holds the file's last bytes, from tailOffset on.
ZipStatus ReadDirectory(ArchiveFile& file, const std::vector<unsigned char>& tail, std::uint64_t tailOffset,
                        std::size_t at, ZipArchive& archive) {
  const unsigned char* eocd = tail.data() + at;
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  bool zip64 = false;
  if (at >= kEocd64LocatorSize && std::memcmp(eocd - kEocd64LocatorSize, "PK\6\7", 4) == 0) {
    const unsigned char* locator = eocd - kEocd64LocatorSize;
    std::uint32_t disks = Le16(locator + 4);
    std::uint32_t eocdDisk = Le16(locator + 6);
    const std::uint64_t eocd64Offset = Le64(locator + 8);
    if (eocd64Offset > kInt64Max) return Failed(ZIP_ER_SEEK, EFBIG);
    const std::uint64_t locatorOffset = tailOffset + (at - kEocd64LocatorSize);
    if (eocd64Offset + kEocd64Size > locatorOffset) return Failed(ZIP_ER_INCONS);
    unsigned char record[kEocd64Size];
    if (eocd64Offset >= tailOffset && eocd64Offset + kEocd64Size <= tailOffset + tail.size()) {
      std::memcpy(record, tail.data() + (eocd64Offset - tailOffset), kEocd64Size);
    } else {
      const ZipStatus read = file.ReadExactly(eocd64Offset, record, kEocd64Size);
      if (!read.Ok()) return read;
    }
    if (std::memcmp(record, "PK\6\6", 4) != 0) return Failed(ZIP_ER_INCONS);
    if (disks == 0xFFFF) disks = Le32(record + 16);
    if (eocdDisk == 0xFFFF) eocdDisk = Le32(record + 20);
    if (disks != 0 || eocdDisk != 0) return Failed(ZIP_ER_MULTIDISK);
    count = Le64(record + 24);
    if (count != Le64(record + 32)) return Failed(ZIP_ER_MULTIDISK);
    size = Le64(record + 40);
    offset = Le64(record + 48);
    if (offset > kInt64Max || offset + size < offset) return Failed(ZIP_ER_SEEK, EFBIG);
    // (The library measures this bound from the record's offset plus the
    // tail's: looser than the check below, which it makes too.)
    if (offset + size > tailOffset + eocd64Offset) return Failed(ZIP_ER_INCONS);
    if (count > size / kCentralSize) return Failed(ZIP_ER_INCONS);
    zip64 = true;
  } else {
    if (Le32(eocd + 4) != 0) return Failed(ZIP_ER_MULTIDISK);
    count = Le16(eocd + 10);
    if (Le16(eocd + 8) != count) return Failed(ZIP_ER_NOZIP);
    size = Le32(eocd + 12);
    offset = Le32(eocd + 16);
    if (offset + size > tailOffset + at) return Failed(ZIP_ER_INCONS);
  }
  if (offset + size > tailOffset + at) return Failed(ZIP_ER_INCONS);
  const std::size_t commentLength = Le16(eocd + 20);
  if (commentLength > tail.size() - at - kEocdSize) return Failed(ZIP_ER_INCONS);

  archive.entries.clear();
  archive.wide.clear();
  archive.names.clear();
  archive.entries.reserve(static_cast<std::size_t>(count));
  archive.directoryOffset = offset;

  // The directory's bytes: from the tail when it lies there, else read from
  // the file a piece at a time.
  std::vector<unsigned char> chunk;
  std::uint64_t chunkOffset = offset;
  const bool inTail = offset >= tailOffset;
  auto take = [&](std::uint64_t pos, std::size_t n, const unsigned char*& p) -> ZipStatus {
    if (inTail) {
      p = tail.data() + (pos - tailOffset);
      return {};
    }
    if (pos < chunkOffset || pos + n > chunkOffset + chunk.size()) {
      chunkOffset = pos;
      chunk.resize(std::max<std::size_t>(n, 64 * 1024));
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), offset + size - pos));
      std::size_t got = 0;
      const ZipStatus read = file.ReadAt(pos, chunk.data(), want, got);
      chunk.resize(got);
      if (!read.Ok()) return read;
      if (got < n) return Failed(ZIP_ER_EOF);
    }
    p = chunk.data() + (pos - chunkOffset);
    return {};
  };

  std::uint64_t left = size;
  std::uint64_t pos = offset;
  std::uint64_t expected = count;
  std::uint64_t read = 0;
  Header h;
  while (left > 0) {
    bool grown = false;
    if (read == expected) {
      // Info-ZIP writes the count modulo 65,536 instead of a ZIP64 record.
      if (zip64 || left < kCentralSize) break;
      expected += 0x10000;
      grown = true;
    }
    if (left < kCentralSize) return Failed(grown ? ZIP_ER_INCONS : ZIP_ER_NOZIP);
    const unsigned char* fixed = nullptr;
    ZipStatus status = take(pos, kCentralSize, fixed);
    if (!status.Ok()) return status;
    const std::size_t variable = std::size_t{Le16(fixed + 28)} + Le16(fixed + 30) + Le16(fixed + 32);
    if (std::memcmp(fixed, "PK\1\2", 4) != 0) return Failed(grown ? ZIP_ER_INCONS : ZIP_ER_NOZIP);
    if (left - kCentralSize < variable) return Failed(ZIP_ER_INCONS);
    const unsigned char* whole = nullptr;
    status = take(pos, kCentralSize + variable, whole);
    if (!status.Ok()) return status;
    h = Header{};
    status = ParseHeader(whole, std::string_view(reinterpret_cast<const char*>(whole) + kCentralSize, variable), false, h);
    if (!status.Ok()) return status;
    archive.Add(h);
    ++read;
    pos += kCentralSize + variable;
    left -= kCentralSize + variable;
  }
  if (read != expected || left > 0) return Failed(ZIP_ER_INCONS);
  archive.entries.shrink_to_fit();
  archive.wide.shrink_to_fit();
  archive.names.shrink_to_fit();
  return {};
}

// Reads an entry's local header (its fixed part and its name and extra field).
ZipStatus ReadLocalHeader(ArchiveFile& file, std::uint64_t offset, Header& h) {
  if (offset > file.Size()) return Failed(ZIP_ER_INVAL);
  unsigned char fixed[kLocalSize];
  ZipStatus status = file.ReadExactly(offset, fixed, kLocalSize);
  if (!status.Ok()) return status;
  if (std::memcmp(fixed, "PK\3\4", 4) != 0) return Failed(ZIP_ER_NOZIP);
  const std::size_t variable = std::size_t{Le16(fixed + 26)} + Le16(fixed + 28);
  std::string rest(variable, '\0');
  status = file.ReadExactly(offset + kLocalSize, rest.data(), variable);
  if (!status.Ok()) return status;
  return ParseHeader(fixed, rest, true, h);
}

// How far the entries of a directory reach in the file, checking each
// against its local header; -1 when they do not fit before the directory or
// a local header says otherwise. Used to choose between end records when
// more than one reads as valid.
std::int64_t Consistency(ArchiveFile& file, const ZipArchive& archive, ZipStatus& error) {
  std::uint64_t min = archive.Count() > 0 ? archive.Info(0).offset : 0;
  std::uint64_t max = min;
  for (std::size_t i = 0; i < archive.Count(); ++i) {
    const EntryInfo e = archive.Info(i);
    const std::string_view name = archive.StoredName(i);
    min = std::min(min, e.offset);
    if (min > archive.directoryOffset) {
      error = Failed(ZIP_ER_NOZIP);
      return -1;
    }
    max = std::max<std::uint64_t>(max, e.offset + e.compressedSize + name.size() + kLocalSize);
    if (max > archive.directoryOffset) {
      error = Failed(ZIP_ER_NOZIP);
      return -1;
    }
    Header local;
    const ZipStatus status = ReadLocalHeader(file, e.offset, local);
    if (!status.Ok()) {
      error = status;
      return -1;
    }
    // The stored times as they are: read through the local time zone, two
    // times could agree in one zone and not in another.
    const bool differs = e.versionNeeded < local.versionNeeded || e.method != local.method ||
                         e.dosTime != local.dosTime || e.dosDate != local.dosDate || name != local.name;
    const bool sizesDiffer = e.crc != local.crc || e.compressedSize != local.compressedSize || e.size != local.size;
    // Info-ZIP leaves the sizes in the local header of an entry with a data
    // descriptor; only zeros there stand for "see the descriptor".
    const bool descriptorZeros = (local.flags & kFlagDataDescriptor) != 0 && local.crc == 0 &&
                                 local.compressedSize == 0 && local.size == 0;
    if (differs || (sizesDiffer && !descriptorZeros)) {
      error = Failed(ZIP_ER_INCONS);
      return -1;
    }
  }
  const std::uint64_t span = max - min;
  return span < static_cast<std::uint64_t>(kInt64Max) ? static_cast<std::int64_t>(span) : std::int64_t{kInt64Max};
}

// Finds the end record among the file's last bytes and reads the directory
// it describes. The record is looked for from the front of those bytes (a
// comment may hold its signature); when more than one reads as a valid
// directory, the one whose entries match their local headers over the
// widest span wins.
ZipStatus ReadCentralDirectory(std::unique_ptr<ArchiveFile> file, std::unique_ptr<ZipArchive>& out) {
  const std::uint64_t length = file->Size();
  if (length < kEocdSize) return Failed(ZIP_ER_NOZIP);
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(length, kTailSize));
  const std::uint64_t tailOffset = length - tailSize;
  std::vector<unsigned char> tail(tailSize);
  const ZipStatus read = file->ReadExactly(tailOffset, tail.data(), tailSize);
  if (!read.Ok()) return read;

  std::unique_ptr<ZipArchive> best;
  std::int64_t bestSpan = -1;
  ZipStatus error = Failed(ZIP_ER_NOZIP);
  const std::size_t first = tailSize >= kTailSize ? kEocd64LocatorSize : 0;
  for (std::size_t at = first; at + kEocdSize <= tailSize; ++at) {
    if (std::memcmp(tail.data() + at, "PK\5\6", 4) != 0) continue;
    auto candidate = std::make_unique<ZipArchive>();
    const ZipStatus status = ReadDirectory(*file, tail, tailOffset, at, *candidate);
    if (!status.Ok()) {
      error = status;
      continue;
    }
    if (!best) {
      best = std::move(candidate);
      bestSpan = 0;
      continue;
    }
    if (bestSpan <= 0) bestSpan = Consistency(*file, *best, error);
    const std::int64_t span = Consistency(*file, *candidate, error);
    if (bestSpan < span) {
      best = std::move(candidate);
      bestSpan = span;
    }
  }
  if (bestSpan < 0) return error;
  best->file = std::move(file);
  out = std::move(best);
  return {};
}

}  // namespace

namespace {

// The traditional PKWARE cipher's keys.
class PkwareKeys {
 public:
  explicit PkwareKeys(const char* password) {
    for (const char* p = password; *p != '\0'; ++p) Update(static_cast<unsigned char>(*p));
  }
  void Decrypt(unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned t = (key_[2] | 2u) & 0xFFFFu;
      data[i] = static_cast<unsigned char>(data[i] ^ static_cast<unsigned char>((t * (t ^ 1u)) >> 8));
      Update(data[i]);
    }
  }
  void Encrypt(unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned t = (key_[2] | 2u) & 0xFFFFu;
      const unsigned char plain = data[i];
      data[i] = static_cast<unsigned char>(plain ^ static_cast<unsigned char>((t * (t ^ 1u)) >> 8));
      Update(plain);
    }
  }

 private:
  static std::uint32_t Crc(std::uint32_t crc, unsigned char b) {
    return static_cast<std::uint32_t>(crc32(crc ^ 0xFFFFFFFFu, &b, 1)) ^ 0xFFFFFFFFu;
  }
  void Update(unsigned char b) {
    key_[0] = Crc(key_[0], b);
    key_[1] = (key_[1] + (key_[0] & 0xFF)) * 134775813u + 1;
    key_[2] = Crc(key_[2], static_cast<unsigned char>(key_[1] >> 24));
  }
  std::uint32_t key_[3] = {305419896u, 591751049u, 878082192u};
};

constexpr std::size_t kPkwareHeaderSize = 12;
// The pieces in which entries are read and written.
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kInputChunk = 8 * 1024;

// An entry's stored bytes, [start, end) of the file, read in pieces; after a
// piece that ends early the next read fails: ZIP_ER_INVAL when the data lie
// beyond the file's end, ZIP_ER_EOF when the file ends within them (or a
// read fails).
class EntryData {
 public:
  EntryData(ArchiveFile& file, std::uint64_t start, std::uint64_t end) : file_(file), pos_(start), end_(end) {}
  ZipStatus Read(unsigned char* out, std::size_t count, std::size_t& got) {
    got = 0;
    if (!failure_.Ok()) return failure_;
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - pos_));
    if (count == 0) return {};
    if (pos_ > file_.Size()) return failure_ = Failed(ZIP_ER_INVAL);
    if (!file_.ReadAt(pos_, out, count, got).Ok()) got = 0;
    pos_ += got;
    if (got == 0) failure_ = Failed(ZIP_ER_EOF);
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
  std::filesystem::path baseDirectory;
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
    const std::filesystem::path target = ResolvePathIn(baseDirectory, bare);
    std::string failure = Copy(index, target);
    // A failed extraction leaves nothing under the entry's name, not even a
    // file left there by an earlier extraction.
    if (!failure.empty()) {
      std::error_code ec;
      const std::filesystem::file_status status = std::filesystem::symlink_status(target, ec);
      if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        std::filesystem::remove(target, ec);
      }
    }
    return failure;
  }

  // Where the entry's stored bytes begin: after its local header's fixed
  // part, name and extra field.
  ZipStatus DataStart(const EntryInfo& e, std::uint64_t& start) const {
    ArchiveFile& file = *archive->file;
    if (e.offset + 26 > file.Size()) return Failed(ZIP_ER_INVAL);
    unsigned char lengths[4];
    const ZipStatus status = file.ReadExactly(e.offset + 26, lengths, sizeof lengths);
    if (!status.Ok()) return status;
    start = e.offset + kLocalSize + Le16(lengths) + Le16(lengths + 2);
    if (start > kInt64Max) return Failed(ZIP_ER_SEEK, EFBIG);
    if (start + e.compressedSize < e.compressedSize) return Failed(ZIP_ER_INCONS);
    return {};
  }

  // Whether the decrypted header's last byte is the entry's check byte: the
  // CRC's high byte, or (as Info-ZIP and libzip write it for an entry with a
  // data descriptor) the high byte of its DOS time, taken from the stored
  // bytes as they are. Never through the local time zone: converted to the
  // system's time and back, a time in a daylight-saving gap comes back as
  // another hour, and a genuine disc would be refused in that zone alone.
  static bool PasswordFits(const EntryInfo& e, const unsigned char* header) {
    const unsigned check = header[kPkwareHeaderSize - 1];
    return check == static_cast<unsigned>(e.dosTime >> 8) || check == (e.crc >> 24);
  }

  std::string Copy(std::size_t index, const std::filesystem::path& target) {
    const EntryInfo e = archive->Info(index);
    const bool encrypted = e.encryption != Encryption::None;
    if (encrypted && password.empty()) return ErrorText(Failed(ZIP_ER_NOPASSWD));
    // An entry of no stored bytes is empty, whatever its header says.
    const bool empty = e.compressedSize == 0;
    if (!empty && e.encryption == Encryption::Unsupported) return ErrorText(Failed(ZIP_ER_ENCRNOTSUPP));
    if (!empty && e.method != kMethodStore && e.method != kMethodDeflate) return ErrorText(Failed(ZIP_ER_COMPNOTSUPP));

    std::uint64_t start = 0;
    std::optional<EntryData> data;
    std::optional<PkwareKeys> keys;
    if (!empty) {
      const ZipStatus status = DataStart(e, start);
      if (!status.Ok()) return ErrorText(status);
      data.emplace(*archive->file, start, start + e.compressedSize);
      if (encrypted) {
        keys.emplace(password.c_str());
        unsigned char header[kPkwareHeaderSize];
        std::size_t got = 0;
        const ZipStatus read = data->ReadFull(header, sizeof header, got);
        if (!read.Ok()) return ErrorText(read);
        if (got != sizeof header) return ErrorText(Failed(ZIP_ER_EOF));
        keys->Decrypt(header, sizeof header);
        if (!PasswordFits(e, header)) return ErrorText(Failed(ZIP_ER_WRONGPASSWD));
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
    if (!status.Ok()) return ErrorText(status);
    if (!empty && crc != e.crc) return ErrorText(Failed(ZIP_ER_CRC));
    // A stored entry must be as long as its header says.
    if (!empty && e.method == kMethodStore && written != e.size) return ErrorText(Failed(ZIP_ER_INCONS));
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
    const int init = inflateInit2(&z, -MAX_WBITS);
    if (init != Z_OK) return Failed(ZIP_ER_ZLIB, init);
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
      status = Failed(ZIP_ER_ZLIB, ret);
      break;
    }
    inflateEnd(&z);
    if (!stopped) flush();
    return stopped ? ZipStatus{} : status;
  }
};

TAbUnZipper::TAbUnZipper() : impl_(std::make_unique<Impl>()) {}
TAbUnZipper::~TAbUnZipper() { impl_->Close(); }

void TAbUnZipper::SetBaseDirectory(std::filesystem::path dir) { impl_->baseDirectory = std::move(dir); }
const std::string& TAbUnZipper::FileName() const { return impl_->fileName; }
void TAbUnZipper::SetPassword(std::string password) { impl_->password = std::move(password); }
void TAbUnZipper::SetMaxEntrySize(std::uint64_t bytes) { impl_->maxEntrySize = bytes; }

namespace {

// Opens the archive at native read-only and reads its directory; messages
// name it as path.
std::unique_ptr<ZipArchive> OpenArchiveAt(const std::filesystem::path& native, const std::string& path) {
  if (!NativeFileExists(native)) throw EZipError("Cannot open archive " + QuotedPath(path) + ": file not found");
  auto notFound = [&] { return EZipError("Cannot open archive " + QuotedPath(path) + ": file not found"); };
  auto invalid = [&] { return EZipError(QuotedPath(path) + " is not a valid archive"); };
  auto cannot = [&](ZipStatus status) {
    return EZipError("Cannot open archive " + QuotedPath(path) + ": " + ErrorText(status));
  };
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(native, ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory) throw notFound();
    throw cannot(Failed(ZIP_ER_READ, ec.value()));
  }
  // Only a regular file is an archive (a device or a pipe is none), and an
  // empty file is none either.
  if (!std::filesystem::is_regular_file(status)) throw invalid();
  const std::uint64_t size = std::filesystem::file_size(native, ec);
  if (ec) throw cannot(Failed(ZIP_ER_READ, ec.value()));
  if (size == 0) throw invalid();
  std::unique_ptr<TFileStream> stream;
  try {
    stream = std::make_unique<TFileStream>(native, path, TFileStream::Mode::OpenRegular);
  } catch (const EFileError&) {
    const int reason = errno != 0 ? errno : EACCES;
    if (reason == ENOENT) throw notFound();
    throw cannot(Failed(ZIP_ER_OPEN, reason));
  }
  std::unique_ptr<ZipArchive> archive;
  const ZipStatus read = ReadCentralDirectory(std::make_unique<ArchiveFile>(std::move(stream), size), archive);
  if (read.Ok()) return archive;
  // As the library's zip_open reports them: a failed read is the system's
  // reason, and anything else makes the file no archive.
  if (read.code == ZIP_ER_READ || read.code == ZIP_ER_OPEN) throw cannot(read);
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

void TAbUnZipper::SetNativeFileName(const std::filesystem::path& native) {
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

void PkwareEncipher(std::string_view password, std::string& bytes) {
  PkwareKeys(std::string(password).c_str()).Encrypt(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
}

}  // namespace veridon
