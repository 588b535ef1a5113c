#include "tools/mastering/data_archive.h"

#include "platform/cdpath.h"

namespace veridon::edition {
namespace {

constexpr std::size_t kLocalHeader = 30;
constexpr std::size_t kCentralHeader = 46;
constexpr std::size_t kEndRecord = 22;
constexpr std::uint16_t kVersionNeeded = 20;        // 2.0: deflate
constexpr std::uint16_t kVersionMadeBy = 0x033F;    // Unix, 6.3, as libzip says
constexpr std::uint32_t kExternalAttributes = 0100666u << 16;  // a plain file, rw-rw-rw-
constexpr std::uint16_t kDeflated = 8;

void Put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}


}  // namespace

TDataArchiveWriter::TDataArchiveWriter(std::string_view path, std::int64_t unixTime, std::uint64_t maxBytes)
    : path_(path), maxBytes_(maxBytes) {
  // The DOS date and time of that moment in UTC, as TZipWriter stores them:
  // the same archive whatever the time zone of the machine that masters it.
  const std::uint32_t dos = DosTimeUtc(unixTime);
  dosDate_ = static_cast<std::uint16_t>(dos >> 16);
  dosTime_ = static_cast<std::uint16_t>(dos & 0xFFFF);
  try {
    file_ = std::make_unique<TFileStream>(path, TFileStream::Mode::Create);
  } catch (const EFileError& e) {
    throw EZipError("Cannot create archive \"" + DisplayPath(path) + "\": " + e.what());
  }
}

TDataArchiveWriter::~TDataArchiveWriter() = default;

bool TDataArchiveWriter::Fits(std::string_view name, const TZipDeflated& entry, std::size_t more) const {
  if (name.empty() || name.size() > 0xFFFF) return false;
  for (char c : name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  if (entries_.size() + 1 + more >= kMaxEntries) return false;
  const std::uint64_t central = centralBytes_ + (1 + more) * (kCentralHeader + name.size()) + kEndRecord;
  return entry.size <= maxBytes_ && offset_ + kLocalHeader + name.size() + entry.data.size() + central <= maxBytes_;
}

void TDataArchiveWriter::Write(std::string_view bytes) {
  digest_.Update(bytes);
  try {
    file_->Write(bytes.data(), bytes.size());
  } catch (const EFileError& e) {
    throw EZipError("Cannot write archive \"" + DisplayPath(path_) + "\": " + e.what());
  }
}

void TDataArchiveWriter::Add(std::string_view name, const TZipDeflated& entry) {
  Central c{std::string(name), entry.crc, static_cast<std::uint32_t>(entry.data.size()),
            static_cast<std::uint32_t>(entry.size), static_cast<std::uint32_t>(offset_)};
  std::string header;
  header.reserve(kLocalHeader + name.size());
  Put32(header, 0x04034b50);
  Put16(header, kVersionNeeded);
  Put16(header, 0);  // flags
  Put16(header, kDeflated);
  Put16(header, dosTime_);
  Put16(header, dosDate_);
  Put32(header, c.crc);
  Put32(header, c.compressed);
  Put32(header, c.size);
  Put16(header, static_cast<std::uint16_t>(name.size()));
  Put16(header, 0);  // extra field
  header.append(name);
  Write(header);
  Write(entry.data);
  offset_ += header.size() + entry.data.size();
  centralBytes_ += kCentralHeader + name.size();
  entries_.push_back(std::move(c));
}

void TDataArchiveWriter::Close() {
  std::string central;
  central.reserve(centralBytes_ + kEndRecord);
  for (const Central& c : entries_) {
    Put32(central, 0x02014b50);
    Put16(central, kVersionMadeBy);
    Put16(central, kVersionNeeded);
    Put16(central, 0);  // flags
    Put16(central, kDeflated);
    Put16(central, dosTime_);
    Put16(central, dosDate_);
    Put32(central, c.crc);
    Put32(central, c.compressed);
    Put32(central, c.size);
    Put16(central, static_cast<std::uint16_t>(c.name.size()));
    Put16(central, 0);  // extra field
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, kExternalAttributes);
    Put32(central, c.offset);
    central.append(c.name);
  }
  Put32(central, 0x06054b50);
  Put16(central, 0);  // this disk
  Put16(central, 0);  // the disk of the central directory
  Put16(central, static_cast<std::uint16_t>(entries_.size()));
  Put16(central, static_cast<std::uint16_t>(entries_.size()));
  Put32(central, static_cast<std::uint32_t>(centralBytes_));
  Put32(central, static_cast<std::uint32_t>(offset_));
  Put16(central, 0);  // comment
  Write(central);
  offset_ += central.size();
  file_.reset();
}

}  // namespace veridon::edition
