/*
 * Saves and restores TObject graphs as binary records, driven by a process-wide registry that ties
 * a class to a transfer procedure and a version. A record holds the class name behind a length
 * byte, then a version and payload for the class and for its registered ancestors, until a
 * procedure ends the chain. In identity mode a 32-bit reference comes first, and it can stand for
 * null or for an object already listed. Procedures receive the stream itself, so nested objects
 * can pass through the same depth counter, object lists and byte limit. Classes must be registered
 * before their objects are read or written.
 */
#include "formats/ObjStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace veridon {

namespace {

constexpr char kFixedReadFailed[] = "Fixed read failed -- incorrect number of bytes read.";

// The registry. It is filled at start-up and read from any thread afterwards;
// it is never destroyed, so that a thread still reading a file while the
// process ends finds it intact.
std::vector<TStreamRegistration>& Registry() {
  // Built on the first call, so a registration made during static initialisation finds it whatever
  // order the source files start in.
  static auto* registry = new std::vector<TStreamRegistration>();
  return *registry;
}

// Counts the nesting of object records and refuses to go deeper than the
// limit, so that a crafted file cannot exhaust the stack.
class NestingGuard {
 public:
  // The check comes before the increment because a constructor that throws gets no destructor
  // call; counting first would leave the depth one too high for good.
  NestingGuard(int& depth, int limit) : depth_(depth) {
    if (depth_ >= limit) {
      throw TObjStreamException("Objects nested too deeply (more than " + std::to_string(limit) + " levels).");
    }
    ++depth_;
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

// ------------------------------------------------------------------- registry

void RegisterStreamClass(const TClass& cls, TransferProcedure transfer, std::int32_t version) {
  // The name is written behind a one-byte length, and length 0 means null.
  if (cls.name.empty() || cls.name.size() > 255) {
    throw std::invalid_argument("A streamed class needs a name of 1 to 255 characters.");
  }
  // A class registered twice is appended twice, but both lookups return the first match, so the
  // earlier entry stays in force. Growth can move the entries, which invalidates pointers the
  // lookups handed out before. The class is kept by address and must outlive the registry's use.
  Registry().push_back(TStreamRegistration{&cls, transfer, version});
}

const TStreamRegistration* FindStreamRegistration(std::string_view name) {
  for (const auto& r : Registry()) {
    if (r.cls->name == name) return &r;
  }
  return nullptr;
}

// Matches by address, not by name: a second TClass object with the same name is not found here.
const TStreamRegistration* FindStreamRegistration(const TClass& cls) {
  for (const auto& r : Registry()) {
    if (r.cls == &cls) return &r;
  }
  return nullptr;
}

const std::vector<TStreamRegistration>& StreamRegistrations() { return Registry(); }

// ------------------------------------------------------------ TStreamAdapter

TStreamAdapter::TStreamAdapter(TStream* inner, bool ownsInner) : inner_(inner), ownsInner_(ownsInner) {}

// An inner stream that is not owned is left alone here and has to be released by whoever holds it.
TStreamAdapter::~TStreamAdapter() {
  if (ownsInner_) delete inner_;
}

std::size_t TStreamAdapter::Read(void* buffer, std::size_t count) { return inner_->Read(buffer, count); }
void TStreamAdapter::Write(const void* buffer, std::size_t count) { inner_->Write(buffer, count); }
std::int64_t TStreamAdapter::Seek(std::int64_t offset, SeekOrigin origin) { return inner_->Seek(offset, origin); }
void TStreamAdapter::SetSize(std::int64_t size) { inner_->SetSize(size); }

// ------------------------------------------------------ TBufferedInputStream

TBufferedInputStream::TBufferedInputStream(TStream* source, bool ownsSource, std::size_t bufferSize)
    : TStreamAdapter(source, ownsSource), buffer_(std::max<std::size_t>(1, bufferSize)) {}

// Keeps refilling until the request is met, so a short count means that the source delivered
// nothing more. With a 4-byte buffer and a source that fills it each time, a request for 10 bytes
// copies 4, 4 and 2 and leaves 2 for the next call.
std::size_t TBufferedInputStream::Read(void* buffer, std::size_t count) {
  auto* out = static_cast<char*>(buffer);
  std::size_t delivered = 0;
  while (delivered < count) {
    if (pos_ == fill_) {
      pos_ = 0;
      fill_ = Inner()->Read(buffer_.data(), buffer_.size());
      if (fill_ == 0) break;
    }
    const std::size_t n = std::min(count - delivered, fill_ - pos_);
    std::memcpy(out + delivered, buffer_.data() + pos_, n);
    pos_ += n;
    delivered += n;
  }
  return delivered;
}

void TBufferedInputStream::Write(const void*, std::size_t) {
  throw EStreamError("Can't write to buffered input stream.");
}

std::int64_t TBufferedInputStream::Seek(std::int64_t offset, SeekOrigin origin) {
  // Taken before the reset below erases it. If the source stands at 4096 and 100 bytes were
  // delivered, 3996 are buffered, and Seek(0, Current) moves the source back by 3996 to report
  // 100. Even such a position query drops the buffer, so the next read fills it again.
  const auto buffered = static_cast<std::int64_t>(fill_ - pos_);
  pos_ = fill_ = 0;
  if (origin == SeekOrigin::Current) {
    // The source stands `buffered` bytes ahead of what has been delivered.
    return Inner()->Seek(offset - buffered, SeekOrigin::Current);
  }
  return Inner()->Seek(offset, origin);
}

void TBufferedInputStream::SetSize(std::int64_t) { throw EStreamError("Can't set size of buffered input stream."); }

// ----------------------------------------------------------------- TObjStream

TObjStream::TObjStream(TStream* inner, bool ownsInner, std::uint8_t options)
    : TStreamAdapter(inner, ownsInner), options_(options) {}

TObjStream::~TObjStream() = default;

std::size_t TObjStream::Read(void* buffer, std::size_t count) {
  // A negative left_ means that no limit is set. Otherwise the request is cut to what is left, and
  // only the bytes delivered are deducted.
  if (left_ < 0) return TStreamAdapter::Read(buffer, count);
  const std::size_t n =
      TStreamAdapter::Read(buffer, std::min<std::uint64_t>(count, static_cast<std::uint64_t>(left_)));
  left_ -= static_cast<std::int64_t>(n);
  return n;
}

void TObjStream::ReadFixed(void* buffer, std::size_t count) {
  if (count == 0) return;
  // Checked ahead of the read, so that a request beyond the limit consumes nothing.
  if (left_ >= 0 && count > static_cast<std::uint64_t>(left_)) throw TObjStreamException(kFixedReadFailed);
  if (Read(buffer, count) != count) throw TObjStreamException(kFixedReadFailed);
}

// Refuses a count whose elements, at minBytes apiece, cannot fit in the bytes left. Dividing
// avoids the overflow a product could cause: with 10 bytes left and 4 per element, 10 / 4 is 2, so
// 2 passes and 3 throws. Without a limit, or for a count of zero or less, it checks nothing.
void TObjStream::CheckCount(std::int64_t count, std::int64_t minBytes) const {
  if (left_ < 0 || count <= 0 || minBytes <= 0) return;
  if (count > left_ / minBytes) {
    throw TObjStreamException("Count " + std::to_string(count) + " promises more elements than the " +
                              std::to_string(left_) + " bytes left.");
  }
}

void TObjStream::Write(const void* buffer, std::size_t count) { TStreamAdapter::Write(buffer, count); }

std::int32_t TObjStream::ReadInt32() {
  std::uint8_t b[4];
  ReadFixed(b, 4);
  // Put together byte by byte, the value is little-endian in the file whatever the machine. The
  // shifts are done unsigned because the top byte may reach the sign bit: FF FF FF FF reads as -1.
  const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                          (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
  return static_cast<std::int32_t>(u);
}

void TObjStream::WriteInt32(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  Write(b, 4);
}

std::string TObjStream::ReadBytes(std::size_t n) {
  if (left_ >= 0 && n > static_cast<std::uint64_t>(left_)) throw TObjStreamException(kFixedReadFailed);
  // Grow with the data actually delivered, not with the length claimed.
  constexpr std::size_t kPiece = 64 * 1024;
  std::string bytes;
  while (bytes.size() < n) {
    // A length of 100,000 is read as 65,536 and then 34,464 bytes; if the data ends early,
    // ReadFixed throws before the next piece is allocated.
    const std::size_t piece = std::min(kPiece, n - bytes.size());
    const std::size_t at = bytes.size();
    bytes.resize(at + piece);
    ReadFixed(bytes.data() + at, piece);
  }
  return bytes;
}

std::shared_ptr<TObject> TObjStream::ReadObject() { return std::move(ReadRecord(Ownership::Shared).shared); }

std::unique_ptr<TObject> TObjStream::ReadOwnedObject() { return std::move(ReadRecord(Ownership::Owned).owned); }

// Reads one object in the form WriteObject gives it. The ownership decides which half of the
// result is filled; both stay empty for null.
TObjStream::ReadResult TObjStream::ReadRecord(Ownership ownership) {
  NestingGuard guard(depth_, kMaxNesting);
  ReadResult result;
  if (IdentityMode()) {
    const std::int32_t reference = ReadInt32();
    if (reference == kNullReference) return result;
    // A number outside the list, such as the -1 that WriteObject puts before a new object, falls
    // through to the record below.
    if (reference >= 0 && static_cast<std::size_t>(reference) < readObjects_.size()) {
      const ListedObject& listed = readObjects_[static_cast<std::size_t>(reference)];
      // An object is listed before its payload is read, so a payload can name the very object it
      // belongs to, or one that encloses it, while that is only half filled.
      if (!listed.complete) {
        throw TObjStreamException("Invalid object reference (" + std::to_string(reference) +
                                  "): the object is still being read.");
      }
      // An object read as owned is listed without an owner, and a shared one cannot be turned into
      // a unique_ptr, so neither can be handed out by reference.
      if (ownership == Ownership::Owned || !listed.owner) {
        throw TObjStreamException("Invalid object reference (" + std::to_string(reference) +
                                  "): the object belongs to its caller alone.");
      }
      result.shared = listed.owner;
      return result;
    }
  }

  std::uint8_t nameLength = 0;
  ReadFixed(&nameLength, 1);
  if (nameLength == 0) return result;
  const std::string name = ReadBytes(nameLength);

  const TStreamRegistration* registration = FindStreamRegistration(name);
  if (registration == nullptr) throw EStreamError("Cannot read - unregistered class (" + name + ").");
  if (registration->cls->create == nullptr) {
    throw TObjStreamException("Cannot read - abstract class (" + name + ").");
  }

  std::unique_ptr<TObject> object = registration->cls->create();
  // Stays valid when the pointer is moved into the result, since the object itself does not move.
  TObject& target = *object;
  std::size_t listIndex = 0;
  if (ownership == Ownership::Shared) {
    result.shared = std::shared_ptr<TObject>(std::move(object));
  } else {
    result.owned = std::move(object);
  }
  // Listing comes before the payload to match the numbering in WriteObject: an outer object gets 0
  // and the first new one inside it 1. Owned objects take a place too, or later numbers would
  // shift.
  if (IdentityMode()) {
    listIndex = readObjects_.size();
    readObjects_.push_back(ListedObject{result.shared, false});
  }

  ReadVersionsAndPayloads(*registration, target);

  // Looked up again by index, because nested reads may have grown the vector and moved its
  // entries.
  if (IdentityMode()) readObjects_[listIndex].complete = true;
  return result;
}

// Mirrors the loop in WriteObject: own class first, then the ancestors towards the root. An
// unregistered ancestor takes no bytes, while a registered one without a procedure still has a
// version. Registering another ancestor therefore changes the layout, and a procedure must end the
// chain at the same point in both directions.
void TObjStream::ReadVersionsAndPayloads(const TStreamRegistration& own, TObject& object) {
  bool continueChain = true;
  const std::int32_t version = ReadInt32();
  if (own.transfer != nullptr) own.transfer(object, *this, StreamDirection::Read, version, continueChain);
  for (const TClass* ancestor = own.cls->parent; ancestor != nullptr && continueChain; ancestor = ancestor->parent) {
    const TStreamRegistration* registration = FindStreamRegistration(*ancestor);
    if (registration == nullptr) continue;
    const std::int32_t ancestorVersion = ReadInt32();
    if (registration->transfer != nullptr) {
      registration->transfer(object, *this, StreamDirection::Read, ancestorVersion, continueChain);
    }
  }
}

void TObjStream::WriteObject(const TObject* object) {
  NestingGuard guard(depth_, kMaxNesting);
  if (object == nullptr) {
    if (IdentityMode()) {
      WriteInt32(kNullReference);
    } else {
      const std::uint8_t zero = 0;
      Write(&zero, 1);
    }
    return;
  }
  if (IdentityMode()) {
    const auto found = writtenObjects_.find(object);
    if (found != writtenObjects_.end()) {
      WriteInt32(found->second);
      return;
    }
    WriteInt32(-1);
    // The size before the insertion is the number, so the first object gets 0. Objects are known
    // by address and must stay alive while this stream writes, or a new object at a reused address
    // would be taken for the old one.
    writtenObjects_.emplace(object, static_cast<std::int32_t>(writtenObjects_.size()));
  }

  const TClass& own = object->ClassType();
  // Only the object's own class has to be registered; ancestors that are not are skipped in the
  // loop below.
  if (FindStreamRegistration(own) == nullptr) {
    throw TObjStreamException("Trying to write unregistered class (" + own.name + ").");
  }
  // The procedures only read the object when writing.
  TObject& source = const_cast<TObject&>(*object);
  for (const TClass* cls = &own; cls != nullptr; cls = cls->parent) {
    const TStreamRegistration* registration = FindStreamRegistration(*cls);
    if (registration == nullptr) continue;
    // The name is written once, ahead of the first version. Its length fits in one byte because
    // RegisterStreamClass admits no more than 255 characters.
    if (cls == &own) {
      const auto length = static_cast<std::uint8_t>(own.name.size());
      Write(&length, 1);
      Write(own.name.data(), own.name.size());
    }
    WriteInt32(registration->version);
    bool continueChain = true;
    if (registration->transfer != nullptr) {
      registration->transfer(source, *this, StreamDirection::Write, registration->version, continueChain);
    }
    if (!continueChain) break;
  }
}

std::unique_ptr<TObject> TObjStream::ReadObjectFromFile(std::string_view path, std::uint8_t options) {
  TFileStream file(path, TFileStream::Mode::OpenRead);
  return ReadObjectFromFile(file, options);
}

std::unique_ptr<TObject> TObjStream::ReadObjectFromFile(TFileStream& file, std::uint8_t options) {
  // Declared in this order so that they are released in the reverse one:
  // the object stream, the buffered stream.
  const std::int64_t size = file.Seek(0, SeekOrigin::End);
  // Reading starts at the beginning, wherever the caller left the file.
  file.Seek(0, SeekOrigin::Begin);
  TBufferedInputStream buffered(&file, false, TBufferedInputStream::kDefaultBufferSize);
  TObjStream stream(&buffered, false, options);
  // With the file size as the limit, a length or count that claims more than the file holds can be
  // refused before memory is set aside for it.
  stream.LimitReadTo(size);
  // Reads a single record and ignores bytes after it. The root is read as owned, so in identity
  // mode a reference back to it is refused.
  return stream.ReadOwnedObject();
}

void TObjStream::WriteObjectToFile(std::string_view path, const TObject* object, std::uint8_t options) {
  // The record is built in memory and written in one piece: a record that
  // cannot be written leaves no file behind, and small fields cost no system
  // calls.
  TMemoryStream bytes;
  {
    // The stream does not own the memory stream, so the bytes are still there once the inner scope
    // has ended it.
    TObjStream stream(&bytes, false, options);
    stream.WriteObject(object);
  }
  WriteWholeFile(path, bytes.Data());
}

}  // namespace veridon
