#include "platform/zip_directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ansi.h"
#include "platform/zip_format.h"

namespace veridon::zipreader {

using namespace zipformat;

// ---------------------------------------------------------------- the file

ZipStatus ArchiveFile::ReadAt(std::uint64_t pos, void* out, std::size_t count, std::size_t& got) {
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
    return Failed(Refusal::ReadFailed, reason);
  }
}

ZipStatus ArchiveFile::ReadExactly(std::uint64_t pos, void* out, std::size_t count) {
  std::size_t got = 0;
  const ZipStatus status = ReadAt(pos, out, count, got);
  if (!status.Ok()) return status;
  return got == count ? ZipStatus{} : Failed(Refusal::CutShort);
}

namespace {

// The end record with the longest comment, and the ZIP64 locator before it.
constexpr std::size_t kTailSize = 65535 + kEndSize + kZip64LocatorSize;

ZipStatus Invalid() { return Failed(Refusal::NotAnArchive); }

bool SignatureAt(const unsigned char* p, std::string_view signature) {
  return std::memcmp(p, signature.data(), signature.size()) == 0;
}

// Reading little-endian numbers off a span: a read past its end gives 0 and
// marks the span as overrun, so that the caller checks once at the end.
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

// Which encoding a name's bytes read as (NameEncoding). A multi-byte
// sequence counts as UTF-8 only with at least one more byte after it: a name
// that ends in a multi-byte character is taken as code page 437.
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
    if (i + more >= s.size()) return NameEncoding::Cp437;
    for (std::size_t j = 1; j <= more; ++j) {
      if ((b[i + j] & 0xC0) != 0x80) return NameEncoding::Cp437;
    }
    i += more;
  }
  return enc;
}

// Text flagged as UTF-8 must read as UTF-8 (or be plain ASCII).
bool ValidUtf8(std::string_view s) { return GuessEncoding(s) != NameEncoding::Cp437; }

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

// A code page 437 name as Windows-1252 ("?" for what that lacks).
std::string Cp437ToAnsi(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char c : s) out.push_back(CodePointToAnsi(kCp437[static_cast<unsigned char>(c)]));
  return out;
}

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

}  // namespace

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

namespace {

// The ZIP64 values of a header from its ZIP64 extra field: those whose
// 32-bit fields hold the marker, in the order size, compressed size, offset,
// disk (a local header has both sizes whenever it has the field). A field
// longer than its values is taken when it holds all four (28 bytes) or the
// three 64-bit ones (24) and repeats the values in use.
ZipStatus ReadZip64Field(std::string_view extra, bool local, std::uint32_t& disk, Header& h) {
  std::string_view field;
  if (!FindField(extra, kFieldZip64, field)) return Invalid();
  Bytes b{reinterpret_cast<const unsigned char*>(field.data()), field.size()};
  if (h.size == kZip64Marker32) {
    h.size = b.U64();
  } else if (local) {
    b.Seek(b.at + 8);
  }
  if (h.compressedSize == kZip64Marker32) h.compressedSize = b.U64();
  if (!local) {
    if (h.offset == kZip64Marker32) h.offset = b.U64();
    if (disk == kZip64Marker16) disk = b.U32();
  }
  if (b.AtEnd()) return {};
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
  return same ? ZipStatus{} : Invalid();
}

// Reads a header from fixed (its fixed part: kCentralSize or kLocalSize
// bytes) and variable (name, extra field and comment). A header is refused
// when its signature is wrong, its parts overrun it, its name or comment is
// flagged UTF-8 and is none, its extra fields are malformed, a ZIP64 value
// is missing, its offset lies beyond any file, or an AES field is malformed.
ZipStatus ParseHeader(const unsigned char* fixed, std::string_view variable, bool local, Header& h) {
  if (!SignatureAt(fixed, local ? kLocalSignature : kCentralSignature)) return Invalid();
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
  if (variable.size() < nameLength + extraLength + commentLength) return Invalid();
  h.name.assign(variable.substr(0, nameLength));
  std::replace(h.name.begin(), h.name.end(), '\0', ' ');
  const std::string_view extra = variable.substr(nameLength, extraLength);
  const std::string_view comment = variable.substr(nameLength + extraLength, commentLength);
  if ((h.flags & kFlagUtf8) && !ValidUtf8(h.name)) return Invalid();
  if (!ValidExtraFields(extra)) return Invalid();
  if ((h.flags & kFlagUtf8) && !ValidUtf8(comment)) return Invalid();
  h.encoding = GuessEncoding(h.name);

  // An Info-ZIP Unicode path field names the entry in UTF-8 when it was made
  // for the name as stored (the CRC of the stored name).
  std::string_view field;
  if (FindField(extra, kFieldUnicodePath, field) && field.size() >= 5 && field[0] == 1) {
    const auto* f = reinterpret_cast<const unsigned char*>(field.data());
    const std::string_view utf8 = field.substr(5);
    if (Le32(f + 1) == Crc32(h.name) && !utf8.empty() && ValidUtf8(utf8)) {
      h.name.assign(utf8);
      h.encoding = GuessEncoding(h.name);
    }
  }

  if (h.size == kZip64Marker32 || h.compressedSize == kZip64Marker32 || h.offset == kZip64Marker32) {
    const ZipStatus zip64 = ReadZip64Field(extra, local, disk, h);
    if (!zip64.Ok()) return zip64;
  }
  if (h.offset > kInt64Max) return Invalid();

  // WinZip AES: method 99, the real method in its extra field. Its entries
  // are listed; extracting one is refused.
  if (h.method == kMethodWinZipAes) {
    if (!FindField(extra, kFieldWinZipAes, field) || field.size() < 7) return Invalid();
    const auto* f = reinterpret_cast<const unsigned char*>(field.data());
    const std::uint16_t version = Le16(f);
    if (version != 1 && version != 2) return Invalid();
    if (f[2] != 'A' || f[3] != 'E') return Invalid();
    if (f[4] < 1 || f[4] > 3) return Invalid();
    if (field.size() != 7) return Invalid();
    h.encryption = Encryption::Unsupported;
    h.method = Le16(f + 5);
  }
  return {};
}

}  // namespace

std::string ZipArchive::Name(std::size_t i) const {
  const std::string_view stored = StoredName(i);
  switch (entries[i].encoding) {
    case NameEncoding::Ascii:
      return std::string(stored);
    case NameEncoding::Cp437:
      return Cp437ToAnsi(stored);
    default:
      return Utf8ToAnsi(stored);
  }
}

EntryInfo ZipArchive::Info(std::size_t i) const {
  const Entry& e = entries[i];
  EntryInfo info{e.compressedSize, e.size,   e.offset,     e.crc,        e.method,
                 e.dosTime,        e.dosDate, e.versionNeeded, e.encryption, e.encoding};
  if (e.wide) {
    const auto w = std::lower_bound(wide.begin(), wide.end(), i,
                                    [](const WideEntry& x, std::size_t index) { return x.index < index; });
    info.compressedSize = w->compressedSize;
    info.size = w->size;
    info.offset = w->offset;
  }
  return info;
}

void ZipArchive::Add(const Header& h) {
  names += h.name;
  const bool isWide = h.compressedSize > 0xFFFFFFFFu || h.size > 0xFFFFFFFFu || h.offset > 0xFFFFFFFFu;
  if (isWide) wide.push_back(WideEntry{entries.size(), h.compressedSize, h.size, h.offset});
  entries.push_back(Entry{static_cast<std::uint32_t>(h.compressedSize), static_cast<std::uint32_t>(h.size),
                          static_cast<std::uint32_t>(h.offset), h.crc, static_cast<std::uint32_t>(names.size()),
                          h.method, h.dosTime, h.dosDate, h.versionNeeded, h.encryption, h.encoding, isWide});
}

namespace {

// Where the central directory lies and how many entries it has, from the
// end record at tail[at] (and the ZIP64 end record its locator points to).
// tail holds the file's last bytes, from tailOffset on.
struct DirectoryPlace {
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  bool zip64 = false;
};

ZipStatus FindDirectory(ArchiveFile& file, const std::vector<unsigned char>& tail, std::uint64_t tailOffset,
                        std::size_t at, DirectoryPlace& place) {
  const unsigned char* end = tail.data() + at;
  if (at >= kZip64LocatorSize && SignatureAt(end - kZip64LocatorSize, kZip64LocatorSignature)) {
    const unsigned char* locator = end - kZip64LocatorSize;
    std::uint32_t disks = Le16(locator + 4);
    std::uint32_t endDisk = Le16(locator + 6);
    const std::uint64_t recordOffset = Le64(locator + 8);
    if (recordOffset > kInt64Max) return Invalid();
    const std::uint64_t locatorOffset = tailOffset + (at - kZip64LocatorSize);
    if (recordOffset + kZip64EndSize > locatorOffset) return Invalid();
    unsigned char record[kZip64EndSize];
    if (recordOffset >= tailOffset && recordOffset + kZip64EndSize <= tailOffset + tail.size()) {
      std::memcpy(record, tail.data() + (recordOffset - tailOffset), kZip64EndSize);
    } else {
      const ZipStatus read = file.ReadExactly(recordOffset, record, kZip64EndSize);
      if (!read.Ok()) return read;
    }
    if (!SignatureAt(record, kZip64EndSignature)) return Invalid();
    if (disks == kZip64Marker16) disks = Le32(record + 16);
    if (endDisk == kZip64Marker16) endDisk = Le32(record + 20);
    // One disk only: split and spanned archives are refused.
    if (disks != 0 || endDisk != 0) return Invalid();
    place.count = Le64(record + 24);
    if (place.count != Le64(record + 32)) return Invalid();
    place.size = Le64(record + 40);
    place.offset = Le64(record + 48);
    if (place.offset > kInt64Max || place.offset + place.size < place.offset) return Invalid();
    // The directory ends where the ZIP64 end record begins, at the latest.
    if (place.offset + place.size > recordOffset) return Invalid();
    if (place.count > place.size / kCentralSize) return Invalid();
    place.zip64 = true;
  } else {
    if (Le32(end + 4) != 0) return Invalid();
    place.count = Le16(end + 10);
    if (Le16(end + 8) != place.count) return Invalid();
    place.size = Le32(end + 12);
    place.offset = Le32(end + 16);
  }
  // The directory ends where the end record begins, at the latest, and the
  // archive's comment ends with the file.
  if (place.offset + place.size > tailOffset + at) return Invalid();
  const std::size_t commentLength = Le16(end + 20);
  if (commentLength > tail.size() - at - kEndSize) return Invalid();
  return {};
}

// Reads the central directory that the end record at tail[at] describes.
ZipStatus ReadDirectory(ArchiveFile& file, const std::vector<unsigned char>& tail, std::uint64_t tailOffset,
                        std::size_t at, ZipArchive& archive) {
  DirectoryPlace place;
  const ZipStatus found = FindDirectory(file, tail, tailOffset, at, place);
  if (!found.Ok()) return found;
  const std::uint64_t offset = place.offset;
  const std::uint64_t size = place.size;

  archive.entries.clear();
  archive.wide.clear();
  archive.names.clear();
  archive.entries.reserve(static_cast<std::size_t>(place.count));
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
      if (got < n) return Failed(Refusal::CutShort);
    }
    p = chunk.data() + (pos - chunkOffset);
    return {};
  };

  std::uint64_t left = size;
  std::uint64_t pos = offset;
  std::uint64_t expected = place.count;
  std::uint64_t read = 0;
  Header h;
  while (left > 0) {
    if (read == expected) {
      // Info-ZIP writes the count modulo 65,536 instead of a ZIP64 record:
      // more headers than counted are taken 65,536 at a time.
      if (place.zip64 || left < kCentralSize) break;
      expected += 0x10000;
    }
    if (left < kCentralSize) return Invalid();
    const unsigned char* fixed = nullptr;
    ZipStatus status = take(pos, kCentralSize, fixed);
    if (!status.Ok()) return status;
    const std::size_t variable = std::size_t{Le16(fixed + 28)} + Le16(fixed + 30) + Le16(fixed + 32);
    if (!SignatureAt(fixed, kCentralSignature)) return Invalid();
    if (left - kCentralSize < variable) return Invalid();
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
  if (read != expected || left > 0) return Invalid();
  archive.entries.shrink_to_fit();
  archive.wide.shrink_to_fit();
  archive.names.shrink_to_fit();
  return {};
}

// Reads an entry's local header (its fixed part and its name and extra field).
ZipStatus ReadLocalHeader(ArchiveFile& file, std::uint64_t offset, Header& h) {
  if (offset > file.Size()) return Invalid();
  unsigned char fixed[kLocalSize];
  ZipStatus status = file.ReadExactly(offset, fixed, kLocalSize);
  if (!status.Ok()) return status;
  if (!SignatureAt(fixed, kLocalSignature)) return Invalid();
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
    max = std::max<std::uint64_t>(max, e.offset + e.compressedSize + name.size() + kLocalSize);
    if (min > archive.directoryOffset || max > archive.directoryOffset) {
      error = Invalid();
      return -1;
    }
    Header local;
    const ZipStatus status = ReadLocalHeader(file, e.offset, local);
    if (!status.Ok()) {
      error = status;
      return -1;
    }
    // The stored times are compared as they are, never through a time zone.
    const bool differs = e.versionNeeded < local.versionNeeded || e.method != local.method ||
                         e.dosTime != local.dosTime || e.dosDate != local.dosDate || name != local.name;
    const bool sizesDiffer = e.crc != local.crc || e.compressedSize != local.compressedSize || e.size != local.size;
    // Info-ZIP leaves the sizes in the local header of an entry with a data
    // descriptor; only zeros there stand for "see the descriptor".
    const bool descriptorZeros = (local.flags & kFlagDataDescriptor) != 0 && local.crc == 0 &&
                                 local.compressedSize == 0 && local.size == 0;
    if (differs || (sizesDiffer && !descriptorZeros)) {
      error = Invalid();
      return -1;
    }
  }
  const std::uint64_t span = max - min;
  return span < kInt64Max ? static_cast<std::int64_t>(span) : static_cast<std::int64_t>(kInt64Max);
}

}  // namespace

// The end record is looked for from the front of the file's last bytes (a
// comment may hold its signature); when more than one reads as a valid
// directory, the one whose entries match their local headers over the
// widest span wins. Whatever stops the reading, short of a failed read,
// makes the file no archive.
ZipStatus ReadCentralDirectory(std::unique_ptr<ArchiveFile> file, std::unique_ptr<ZipArchive>& out) {
  const std::uint64_t length = file->Size();
  if (length < kEndSize) return Invalid();
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(length, kTailSize));
  const std::uint64_t tailOffset = length - tailSize;
  std::vector<unsigned char> tail(tailSize);
  const ZipStatus read = file->ReadExactly(tailOffset, tail.data(), tailSize);
  if (!read.Ok()) return read.refusal == Refusal::ReadFailed ? read : Invalid();

  std::unique_ptr<ZipArchive> best;
  std::int64_t bestSpan = -1;
  ZipStatus error = Invalid();
  const std::size_t first = tailSize >= kTailSize ? kZip64LocatorSize : 0;
  for (std::size_t at = first; at + kEndSize <= tailSize; ++at) {
    if (!SignatureAt(tail.data() + at, kEndSignature)) continue;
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
  if (bestSpan < 0) return error.refusal == Refusal::ReadFailed ? error : Invalid();
  best->file = std::move(file);
  out = std::move(best);
  return {};
}

}  // namespace veridon::zipreader
