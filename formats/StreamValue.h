// An element value of the containers: a kind tag plus its datum.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/TObject.h"

namespace veridon {

enum class ValueKind : std::uint8_t {
  Int32 = 0,
  Boolean = 1,
  Char = 2,
  Extended = 3,
  ShortString = 4,
  Pointer = 5,
  CString = 6,
  Object = 7,
  Class = 8,
  WideChar = 9,
  WideCString = 10,
  String = 11,
  Currency = 12,
  Variant = 13,
  Interface = 14,
  WideString = 15,
  Int64 = 16,
};

// The error that the string accessor (and the set payload) raise when a value
// is not of the kind they require.
class EAssertionFailed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StreamValue {
 public:
  // The empty value: kind Int32, datum 0.
  StreamValue();
  StreamValue(const StreamValue& other);
  StreamValue(StreamValue&& other) noexcept;
  StreamValue& operator=(const StreamValue& other);
  StreamValue& operator=(StreamValue&& other) noexcept;
  ~StreamValue();

  static StreamValue FromString(std::string text);
  static StreamValue FromInt32(std::int32_t v);
  static StreamValue FromBoolean(bool v);
  static StreamValue FromChar(char c);
  static StreamValue FromWideChar(char16_t c);
  static StreamValue FromShortString(std::string text);  // at most 255 bytes
  static StreamValue FromCString(std::string text);
  static StreamValue FromWideString(std::u16string text);
  static StreamValue FromCurrency(std::int64_t units);   // units of 1/10000
  static StreamValue FromExtended(const std::array<std::uint8_t, 10>& x87);
  static StreamValue FromObject(std::shared_ptr<TObject> object);  // may be null
  // A value that carries only its kind byte (kinds without a datum, tags
  // outside 0 to 15, and the not transferable kinds).
  static StreamValue OfKind(std::uint8_t kindByte);

  std::uint8_t KindByte() const;
  ValueKind Kind() const { return static_cast<ValueKind>(KindByte()); }
  bool IsEmpty() const;  // kind Int32 with datum 0

  // Accessors. Each requires its kind and raises EAssertionFailed otherwise.
  const std::string& AsString() const;  // String; also ShortString/CString text via Text()
  std::int32_t AsInt32() const;
  bool AsBoolean() const;
  char AsChar() const;
  char16_t AsWideChar() const;
  const std::string& Text() const;  // ShortString, CString or String
  const std::u16string& AsWideString() const;
  std::int64_t AsCurrency() const;
  const std::array<std::uint8_t, 10>& AsExtended() const;
  const std::shared_ptr<TObject>& AsObject() const;

  friend bool operator==(const StreamValue& a, const StreamValue& b);

 private:
  // Forty bytes a value: the kind byte and one union. Int32, Boolean, Char,
  // WideChar and the kinds without a datum keep it in slot_; the three 8-bit
  // text kinds keep their text in text_ (short words need no allocation); the
  // rare kinds (Extended, Currency, WideString, Object) live in a box.
  struct Boxed;
  enum class Storage : std::uint8_t { Slot, Text, Boxed };
  static Storage StorageOf(std::uint8_t kind);
  static Boxed* CloneBoxed(const Boxed& b);
  static void FreeBoxed(Boxed* b) noexcept;
  explicit StreamValue(std::uint8_t kind);  // blank datum of its storage
  void Destroy() noexcept;
  void MoveFrom(StreamValue& other) noexcept;
  const Boxed& Box(ValueKind required) const;
  [[noreturn]] void WrongKind(const char* required) const;

  std::uint8_t kind_ = 0;
  Storage storage_ = Storage::Slot;
  union {
    std::int32_t slot_;
    std::string text_;
    Boxed* boxed_;
  };
};

// The kind's name ("Int32", "String", ...), or "" for a byte outside 0 to 16.
std::string_view KindName(std::uint8_t kindByte);

// Byte-by-byte comparison of two String values as unsigned bytes; a proper
// prefix sorts first. Values of other kinds order by kind byte, then datum.
int CompareValues(const StreamValue& a, const StreamValue& b);

}  // namespace veridon
