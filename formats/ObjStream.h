// The object stream: one object record per stream, introduced by its class
// name and a version for each registered class of its chain, followed by the
// payloads that the classes' transfer procedures write and read.
//
// Record (identity mode off): name length byte (0: null object), class name,
// then for the object's own class and each registered ancestor, nearest first:
// Int version, payload. In identity mode every record starts with an Int
// reference: 0x7FFFFFFF null, 0..count-1 an object already transferred in this
// stream, anything else (the writer writes -1) a new object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/StreamValue.h"
#include "formats/TObject.h"
#include "platform/stream.h"

namespace veridon {

// Framing and value errors of the object stream.
class TObjStreamException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Plain stream errors that are not framing errors: an unregistered class name
// read from a stream, writing to or resizing a buffered input stream.
class EStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TObjStream;

enum class StreamDirection { Read, Write };

// Transfers one class's payload. `version` is the registration's own when
// writing and the version read when reading. Clearing `continueChain` ends
// the walk over the ancestors. When writing, `object` is not modified.
using TransferProcedure = void (*)(TObject& object, TObjStream& stream, StreamDirection direction,
                                   std::int32_t version, bool& continueChain);

struct TStreamRegistration {
  const TClass* cls = nullptr;
  TransferProcedure transfer = nullptr;  // none: the class has no payload
  std::int32_t version = 0;
};

// Appends a registration. Registration happens at start-up, before any stream
// is used; afterwards the registry is only read (from any thread). The
// registry lives until the process ends.
void RegisterStreamClass(const TClass& cls, TransferProcedure transfer, std::int32_t version);
// The first registration whose class name is `name`, byte for byte; nullptr if none.
const TStreamRegistration* FindStreamRegistration(std::string_view name);
// The first registration of exactly this class; nullptr if none.
const TStreamRegistration* FindStreamRegistration(const TClass& cls);
// All registrations in registration order.
const std::vector<TStreamRegistration>& StreamRegistrations();

// A byte stream that forwards to an inner stream; releases it on destruction
// only when created as its owner.
class TStreamAdapter : public TStream {
 public:
  TStreamAdapter(TStream* inner, bool ownsInner);
  ~TStreamAdapter() override;
  TStreamAdapter(const TStreamAdapter&) = delete;
  TStreamAdapter& operator=(const TStreamAdapter&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  void SetSize(std::int64_t size) override;

 protected:
  TStream* Inner() const { return inner_; }

 private:
  TStream* inner_;
  bool ownsInner_;
};

// Read-only buffering in front of a source stream.
class TBufferedInputStream : public TStreamAdapter {
 public:
  static constexpr std::size_t kDefaultBufferSize = 4096;
  TBufferedInputStream(TStream* source, bool ownsSource, std::size_t bufferSize = kDefaultBufferSize);

  std::size_t Read(void* buffer, std::size_t count) override;
  // EStreamError "Can't write to buffered input stream.".
  void Write(const void* buffer, std::size_t count) override;
  // Discards what is buffered and seeks the source; the position returned is
  // the logical one (what has been delivered).
  std::int64_t Seek(std::int64_t offset, SeekOrigin origin) override;
  // EStreamError "Can't set size of buffered input stream.".
  void SetSize(std::int64_t size) override;

 private:
  std::vector<char> buffer_;
  std::size_t pos_ = 0;   // next byte to deliver
  std::size_t fill_ = 0;  // bytes in the buffer
};

class TObjStream : public TStreamAdapter {
 public:
  static constexpr std::uint8_t kIdentityMode = 0x01;  // options bit 0
  static constexpr std::int32_t kNullReference = 0x7FFFFFFF;
  // Objects nest (an Object value inside a payload) at most this deep. A deeper
  // record fails with TObjStreamException instead of exhausting the stack.
  static constexpr int kMaxNesting = 200;

  TObjStream(TStream* inner, bool ownsInner, std::uint8_t options);
  ~TObjStream() override;

  // Reads one object record. Null for a null object. In identity mode an
  // object may be handed out more than once (a back reference), hence shared.
  std::shared_ptr<TObject> ReadObject();
  // Reads one object record whose object the caller then owns alone: fails
  // with TObjStreamException for a back reference to an earlier object.
  std::unique_ptr<TObject> ReadOwnedObject();
  void WriteObject(const TObject* object);

  // Primitives for transfer procedures.
  std::size_t Read(void* buffer, std::size_t count) override;
  // Exactly count bytes, or TObjStreamException
  // "Fixed read failed -- incorrect number of bytes read.".
  void ReadFixed(void* buffer, std::size_t count);
  void Write(const void* buffer, std::size_t count) override;
  std::int32_t ReadInt32();
  void WriteInt32(std::int32_t value);
  // n bytes, read in bounded pieces so that a length read from the stream is
  // never trusted for an allocation.
  std::string ReadBytes(std::size_t n);

  std::uint8_t Options() const { return options_; }

  // Bounds what reading may still take from the stream: the bytes left in a
  // file. Reading beyond them fails like a short read, and a count read from
  // the stream may not promise more elements than they can hold. Without a
  // limit (the default) only the stream's own end bounds reading.
  void LimitReadTo(std::int64_t bytes) { left_ = bytes < 0 ? 0 : bytes; }
  // TObjStreamException when `count` elements of at least `minBytes` bytes
  // each cannot fit in what is left to read.
  void CheckCount(std::int64_t count, std::int64_t minBytes) const;

  // Opens the file read-only, reads it through a 4096-byte buffer and returns
  // the one object of its record (or null). The caller owns it. Reading is
  // limited to the file's size, so that memory stays a small multiple of it
  // (a device that reads without end but reports no size gives nothing).
  // Open failures propagate as EFileError.
  static std::unique_ptr<TObject> ReadObjectFromFile(std::string_view path, std::uint8_t options);
  // The same for a file already open (by its native path), from its start.
  static std::unique_ptr<TObject> ReadObjectFromFile(TFileStream& file, std::uint8_t options);
  // The writing counterpart: creates (or truncates) the file and writes the
  // object's record.
  static void WriteObjectToFile(std::string_view path, const TObject* object, std::uint8_t options);

 private:
  std::int64_t left_ = -1;  // bytes reading may still take; -1: no limit
  // One entry of identity mode's object list. `owner` is null for an object
  // whose caller owns it alone (ReadOwnedObject); `complete` turns true when
  // its record has been read, so a reference to an object still being read
  // (a cycle) is refused rather than handed out half-built.
  struct ListedObject {
    std::shared_ptr<TObject> owner;
    bool complete = false;
  };
  enum class Ownership { Shared, Owned };
  struct ReadResult {
    std::shared_ptr<TObject> shared;
    std::unique_ptr<TObject> owned;
  };

  bool IdentityMode() const { return (options_ & kIdentityMode) != 0; }
  ReadResult ReadRecord(Ownership ownership);
  void ReadVersionsAndPayloads(const TStreamRegistration& own, TObject& object);
  void EnterNesting();

  std::uint8_t options_;
  int depth_ = 0;
  std::vector<ListedObject> readObjects_;
  std::unordered_map<const TObject*, std::int32_t> writtenObjects_;
};

// Writes or reads one element value: the tag word (kind in the low byte) and
// the datum.
void TransferValue(TObjStream& stream, StreamValue& value, StreamDirection direction);
StreamValue ReadValue(TObjStream& stream);
void WriteValue(TObjStream& stream, const StreamValue& value);

}  // namespace veridon
