// Apart from the reader, so that a program that only reads archives (the
// menu) links no compression.
#include "platform/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <set>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/digest.h"
#include "platform/stream.h"

namespace veridon {
namespace {

using namespace zipformat;

constexpr std::uint16_t kVersionNeeded = 20;       // 2.0: deflate, traditional encryption
constexpr std::uint16_t kVersionNeededZip64 = 45;  // 4.5: ZIP64
constexpr std::uint16_t kVersionMadeBy = 0x033F;   // Unix (3), APPNOTE 6.3
constexpr std::uint32_t kFileAttributes = 0100666u << 16;           // a plain file, rw-rw-rw-
constexpr std::uint32_t kFolderAttributes = (040755u << 16) | 0x10;  // a folder, and MS-DOS's folder bit

bool PrintableAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// A value for a 32-bit field: itself, or the marker that sends the reader
// to the ZIP64 field.
std::uint32_t Field32(std::uint64_t v) { return v >= kZip64Marker32 ? kZip64Marker32 : static_cast<std::uint32_t>(v); }

}  // namespace

std::uint32_t DosTimeUtc(std::int64_t unixTime) {
  constexpr std::int64_t k1980 = 315532800;
  constexpr std::int64_t kEnd = 4354819199;  // 2107-12-31 23:59:59
  const std::int64_t t = std::clamp(unixTime, k1980, kEnd);
  const std::int64_t days = t / 86400;
  const std::int64_t second = t % 86400;
  // The civil date of a day count since 1970 (proleptic Gregorian calendar).
  const std::int64_t z = days + 719468;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | (month << 5) | day);
  const auto time =
      static_cast<std::uint32_t>(((second / 3600) << 11) | (((second / 60) % 60) << 5) | ((second % 60) / 2));
  return (date << 16) | time;
}

struct TZipWriter::Impl {
  // What the central directory needs of an entry.
  struct Central {
    std::string name;  // as stored
    std::uint64_t compressed, size, offset;
    std::uint32_t crc, dos, attributes;
    std::uint16_t flags, method;
  };

  std::string path;                    // of a file the writer made; empty: a stream of the caller's
  std::unique_ptr<TFileStream> owned;  // that file
  TStream* out = nullptr;
  bool closed = false;
  bool fixedTime = false;
  std::int64_t entryTime = 0;
  std::string cipherSeed;
  bool seeded = false;
  std::function<void(std::string_view)> observe;
  std::uint64_t offset = 0;
  std::vector<Central> entries;
  std::set<std::string> names;

  std::string Where() const { return path.empty() ? std::string("the archive") : "archive " + QuotedPath(path); }

  void Write(std::string_view bytes) {
    if (observe) observe(bytes);
    try {
      out->Write(bytes.data(), bytes.size());
    } catch (const EFileError& e) {
      throw EZipError("Cannot write " + Where() + ": " + e.what());
    }
    offset += bytes.size();
  }

  // The stored name of entryName, refused (EZipError) when it cannot be added.
  std::string StoredName(std::string_view entryName) {
    auto refuse = [&](const char* why) {
      return EZipError("Cannot add " + Quoted(entryName) + " to " + Where() + ": " + why);
    };
    if (closed) throw refuse("the archive is closed");
    if (entryName.empty()) throw refuse("the name is empty");
    std::string stored = PrintableAscii(entryName) ? std::string(entryName) : AnsiToUtf8(entryName);
    if (stored.size() > 0xFFFF) throw refuse("the name is longer than 65,535 bytes");
    if (!names.insert(stored).second) throw refuse("an entry of that name is already there");
    return stored;
  }

  std::uint32_t Dos() const { return DosTimeUtc(fixedTime ? entryTime : static_cast<std::int64_t>(std::time(nullptr))); }

  // The cipher's 12-byte header of an entry: 11 bytes from the seed or the
  // random source, then the password check byte.
  std::string CipherHeader(std::string_view stored, std::uint32_t crc) const {
    std::string header;
    if (seeded) {
      const Md5Digest digest = Md5Of(cipherSeed + std::string(stored) + " header");
      header.assign(reinterpret_cast<const char*>(digest.data()), kCipherHeaderSize - 1);
    } else {
      std::random_device random;
      for (std::size_t i = 0; i + 1 < kCipherHeaderSize; ++i) header += static_cast<char>(random() & 0xFF);
    }
    header += static_cast<char>(crc >> 24);
    return header;
  }

  // Writes an entry's local header and its stored bytes (data, enciphered
  // under password when one is given), and keeps what the directory needs.
  void AddEntry(std::string stored, std::uint16_t method, std::uint32_t crc, std::uint64_t size, std::string_view data,
                std::string_view password, std::uint32_t attributes) {
    std::uint16_t flags = PrintableAscii(stored) ? 0 : kFlagUtf8;
    std::string enciphered;
    if (!password.empty()) {
      flags |= kFlagEncrypted;
      enciphered = CipherHeader(stored, crc);
      enciphered.append(data);
      PkwareKeys(password).Encrypt(reinterpret_cast<unsigned char*>(enciphered.data()), enciphered.size());
      data = enciphered;
    }
    Central c{std::move(stored), data.size(), size, offset, crc, Dos(), attributes, flags, method};
    const bool zip64 = c.size >= kZip64Marker32 || c.compressed >= kZip64Marker32;
    std::string header;
    header.reserve(kLocalSize + c.name.size() + 20);
    header.append(kLocalSignature);
    Put16(header, zip64 ? kVersionNeededZip64 : kVersionNeeded);
    Put16(header, c.flags);
    Put16(header, c.method);
    Put32(header, c.dos);
    Put32(header, c.crc);
    Put32(header, zip64 ? kZip64Marker32 : static_cast<std::uint32_t>(c.compressed));
    Put32(header, zip64 ? kZip64Marker32 : static_cast<std::uint32_t>(c.size));
    Put16(header, static_cast<std::uint16_t>(c.name.size()));
    Put16(header, zip64 ? 20 : 0);
    header.append(c.name);
    if (zip64) {
      Put16(header, kFieldZip64);
      Put16(header, 16);
      Put64(header, c.size);
      Put64(header, c.compressed);
    }
    Write(header);
    Write(data);
    entries.push_back(std::move(c));
  }

  void WriteDirectory() {
    const std::uint64_t start = offset;
    for (const Central& c : entries) {
      std::string field;
      if (c.size >= kZip64Marker32) Put64(field, c.size);
      if (c.compressed >= kZip64Marker32) Put64(field, c.compressed);
      if (c.offset >= kZip64Marker32) Put64(field, c.offset);
      std::string extra;
      if (!field.empty()) {
        Put16(extra, kFieldZip64);
        Put16(extra, static_cast<std::uint16_t>(field.size()));
        extra += field;
      }
      std::string header;
      header.reserve(kCentralSize + c.name.size() + extra.size());
      header.append(kCentralSignature);
      Put16(header, kVersionMadeBy);
      Put16(header, extra.empty() ? kVersionNeeded : kVersionNeededZip64);
      Put16(header, c.flags);
      Put16(header, c.method);
      Put32(header, c.dos);
      Put32(header, c.crc);
      Put32(header, Field32(c.compressed));
      Put32(header, Field32(c.size));
      Put16(header, static_cast<std::uint16_t>(c.name.size()));
      Put16(header, static_cast<std::uint16_t>(extra.size()));
      Put16(header, 0);  // comment
      Put16(header, 0);  // disk
      Put16(header, 0);  // internal attributes
      Put32(header, c.attributes);
      Put32(header, Field32(c.offset));
      header += c.name;
      header += extra;
      Write(header);
    }
    const std::uint64_t size = offset - start;
    const std::uint64_t count = entries.size();
    const bool zip64 = count >= kZip64Marker16 || size >= kZip64Marker32 || start >= kZip64Marker32;
    std::string end;
    if (zip64) {
      const std::uint64_t record = offset;
      end.append(kZip64EndSignature);
      Put64(end, kZip64EndSize - 12);  // the size of the rest of the record
      Put16(end, kVersionMadeBy);
      Put16(end, kVersionNeededZip64);
      Put32(end, 0);  // this disk
      Put32(end, 0);  // the disk of the central directory
      Put64(end, count);
      Put64(end, count);
      Put64(end, size);
      Put64(end, start);
      end.append(kZip64LocatorSignature);
      Put32(end, 0);  // the disk of the ZIP64 end record
      Put64(end, record);
      Put32(end, 1);  // disks in all
    }
    const std::uint16_t count16 = count >= kZip64Marker16 ? kZip64Marker16 : static_cast<std::uint16_t>(count);
    end.append(kEndSignature);
    Put16(end, 0);  // this disk
    Put16(end, 0);  // the disk of the central directory
    Put16(end, count16);
    Put16(end, count16);
    Put32(end, Field32(size));
    Put32(end, Field32(start));
    Put16(end, 0);  // comment
    Write(end);
  }

  // Closes and removes a file the writer made and did not finish.
  void Discard() {
    if (!owned) return;
    owned.reset();
    DeleteNativeFile(ResolvePath(path));
  }
};

TZipWriter::TZipWriter(std::string_view path) : impl_(std::make_unique<Impl>()) {
  impl_->path = std::string(path);
  try {
    impl_->owned = std::make_unique<TFileStream>(path, TFileStream::Mode::Create);
  } catch (const EFileError& e) {
    throw EZipError("Cannot create archive " + QuotedPath(path) + ": " + e.what());
  }
  impl_->out = impl_->owned.get();
}

TZipWriter::TZipWriter(TStream& out) : impl_(std::make_unique<Impl>()) { impl_->out = &out; }

TZipWriter::~TZipWriter() {
  if (!impl_->closed) impl_->Discard();
}

void TZipWriter::SetEntryTime(std::int64_t unixTime) {
  impl_->fixedTime = true;
  impl_->entryTime = unixTime;
}

void TZipWriter::SetCipherSeed(std::string seed) {
  impl_->cipherSeed = std::move(seed);
  impl_->seeded = true;
}

void TZipWriter::SetObserver(std::function<void(std::string_view)> observe) { impl_->observe = std::move(observe); }

void TZipWriter::Add(std::string_view entryName, std::string_view bytes, std::string_view password) {
  std::string stored = impl_->StoredName(entryName);
  if (stored.back() == '/') {
    impl_->AddEntry(std::move(stored), kMethodStore, Crc32({}), 0, {}, password, kFolderAttributes);
    return;
  }
  const TZipDeflated deflated = Deflate(bytes);
  if (deflated.data.size() >= bytes.size()) {
    impl_->AddEntry(std::move(stored), kMethodStore, deflated.crc, bytes.size(), bytes, password, kFileAttributes);
    return;
  }
  impl_->AddEntry(std::move(stored), kMethodDeflate, deflated.crc, bytes.size(), deflated.data, password,
                  kFileAttributes);
}

void TZipWriter::AddDeflated(std::string_view entryName, const TZipDeflated& entry, std::string_view password) {
  std::string stored = impl_->StoredName(entryName);
  impl_->AddEntry(std::move(stored), kMethodDeflate, entry.crc, entry.size, entry.data, password, kFileAttributes);
}

void TZipWriter::Close() {
  if (impl_->closed) return;
  try {
    impl_->WriteDirectory();
    impl_->owned.reset();  // closes the file
  } catch (...) {
    impl_->Discard();
    impl_->closed = true;
    throw;
  }
  impl_->closed = true;
}

TZipDeflated TZipWriter::Deflate(std::string_view bytes) {
  TZipDeflated out;
  out.size = bytes.size();
  out.crc = Crc32(bytes);
  z_stream z{};
  // Raw deflate (no zlib header), as ZIP entries hold it.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw EZipError("Cannot compress: out of memory");
  }
  out.data.resize(deflateBound(&z, static_cast<uLong>(bytes.size())));
  // zlib counts the bytes of one call in 32 bits: an entry of 4 GiB or more
  // goes through in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  std::size_t read = 0;
  std::size_t written = 0;
  int status = Z_OK;
  while (status == Z_OK || status == Z_BUF_ERROR) {
    const std::size_t in = std::min(bytes.size() - read, kPiece);
    const std::size_t room = std::min(out.data.size() - written, kPiece);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + read));
    z.avail_in = static_cast<uInt>(in);
    z.next_out = reinterpret_cast<Bytef*>(out.data.data() + written);
    z.avail_out = static_cast<uInt>(room);
    status = deflate(&z, read + in == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
    const std::size_t took = in - z.avail_in;
    const std::size_t gave = room - z.avail_out;
    read += took;
    written += gave;
    if (status == Z_BUF_ERROR && took == 0 && gave == 0) break;  // no room left: cannot happen within the bound
  }
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw EZipError("Cannot compress an entry");
  out.data.resize(written);
  return out;
}

}  // namespace veridon
