/*
 * Implements a value whose kind byte decides where its datum lives: an integer slot, a string
 * built in place, or a heap-allocated Boxed. storage_ records which of these is active, and
 * constructors, Destroy and MoveFrom keep it in step with kind_, since the string's lifetime is
 * managed by hand. Factories construct a value of the right kind and then fill in its datum;
 * accessors check the kind before touching it and throw through WrongKind otherwise. Equality and
 * ordering both look at the kind first.
 */
#include "formats/StreamValue.h"

#include <new>
#include <utility>

namespace veridon {

// The datum of the kinds that do not fit the slot. Only the member of the
// value's kind is used.
struct StreamValue::Boxed {
  // Bytes 0 to 7 are the significand and bytes 8 and 9 the exponent with the sign on top, lowest
  // byte first, as KeyOf reads them.
  std::array<std::uint8_t, 10> extended{};
  std::int64_t currency = 0;
  std::u16string wide;
  std::shared_ptr<TObject> object;
};

namespace {

constexpr std::uint8_t K(ValueKind k) { return static_cast<std::uint8_t>(k); }

// Indexed by the kind byte, so an entry's position must equal the numeric value of its ValueKind.
constexpr std::string_view kKindNames[] = {
    "Int32",    "Boolean", "Char",   "Extended",  "ShortString", "Pointer", "CString",  "Object", "Class",
    "WideChar", "WideCString", "String", "Currency", "Variant",    "Interface", "WideString", "Int64",
};

template <typename T>
int ThreeWay(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// An 80-bit x87 number as a key that orders like its value: sign, then
// exponent and significand (reversed for negative numbers). Both zeros are
// equal; NaNs sort beyond the infinities of their sign.
struct ExtendedKey {
  int sign;  // -1, 0 (zero), 1
  std::uint16_t exponent;
  std::uint64_t significand;
};

// For 1.0 the last three bytes are 80 FF 3F and the rest zero, giving sign 1, exponent 0x3FFF and
// significand 0x8000000000000000. For -2.0 the top word is 0xC000, giving sign -1 and exponent
// 0x4000.
ExtendedKey KeyOf(const std::array<std::uint8_t, 10>& x) {
  std::uint64_t significand = 0;
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | x[static_cast<std::size_t>(i)];
  const std::uint16_t word = static_cast<std::uint16_t>(x[8] | (x[9] << 8));
  const std::uint16_t exponent = word & 0x7FFF;
  // Tested without the sign bit, so negative zero gets the same key as positive zero.
  if (exponent == 0 && significand == 0) return {0, 0, 0};
  return {(word & 0x8000) ? -1 : 1, exponent, significand};
}

int CompareExtended(const std::array<std::uint8_t, 10>& a, const std::array<std::uint8_t, 10>& b) {
  const ExtendedKey ka = KeyOf(a);
  const ExtendedKey kb = KeyOf(b);
  if (ka.sign != kb.sign) return ThreeWay(ka.sign, kb.sign);
  int c = ThreeWay(ka.exponent, kb.exponent);
  if (c == 0) c = ThreeWay(ka.significand, kb.significand);
  // A larger magnitude means a smaller negative number: for -2.0 against -1.0 the exponents
  // compare as 1, which becomes -1.
  return ka.sign < 0 ? -c : c;
}

}  // namespace

std::string_view KindName(std::uint8_t kindByte) {
  return kindByte < std::size(kKindNames) ? kKindNames[kindByte] : std::string_view();
}

StreamValue::Storage StreamValue::StorageOf(std::uint8_t kind) {
  switch (static_cast<ValueKind>(kind)) {
    case ValueKind::ShortString:
    case ValueKind::CString:
    case ValueKind::String:
      return Storage::Text;
    case ValueKind::Extended:
    case ValueKind::Currency:
    case ValueKind::WideString:
    case ValueKind::Object:
      return Storage::Boxed;
    // Kind bytes outside the enumeration land here too, so such a value needs no cleanup.
    default:
      return Storage::Slot;
  }
}

// The copy has its own numbers and text but shares the TObject, because only the shared_ptr is
// copied.
StreamValue::Boxed* StreamValue::CloneBoxed(const Boxed& b) { return new Boxed(b); }
void StreamValue::FreeBoxed(Boxed* b) noexcept { delete b; }

StreamValue::StreamValue() : slot_(0) {}

StreamValue::StreamValue(std::uint8_t kind) : kind_(kind), storage_(StorageOf(kind)), slot_(0) {
  // No string exists in text_ yet, so it must be constructed in place; assigning to it would be
  // undefined behaviour.
  if (storage_ == Storage::Text) new (&text_) std::string();
  if (storage_ == Storage::Boxed) boxed_ = new Boxed();
}

StreamValue::StreamValue(const StreamValue& other) : kind_(other.kind_), storage_(other.storage_), slot_(0) {
  switch (storage_) {
    case Storage::Slot: slot_ = other.slot_; break;
    case Storage::Text: new (&text_) std::string(other.text_); break;
    case Storage::Boxed: boxed_ = CloneBoxed(*other.boxed_); break;
  }
}

StreamValue::StreamValue(StreamValue&& other) noexcept : slot_(0) { MoveFrom(other); }

StreamValue& StreamValue::operator=(const StreamValue& other) {
  if (this != &other) {
    // Copying first means that a failed allocation leaves this value unchanged; the two steps
    // after it cannot throw.
    StreamValue copy(other);
    Destroy();
    MoveFrom(copy);
  }
  return *this;
}

StreamValue& StreamValue::operator=(StreamValue&& other) noexcept {
  // Without this test a self-move would destroy the datum before moving it.
  if (this != &other) {
    Destroy();
    MoveFrom(other);
  }
  return *this;
}

StreamValue::~StreamValue() { Destroy(); }

// Ends the life of the active datum and falls back to the slot state, so that a second call does
// nothing more and MoveFrom may follow.
void StreamValue::Destroy() noexcept {
  if (storage_ == Storage::Text) text_.~basic_string();
  if (storage_ == Storage::Boxed) FreeBoxed(boxed_);
  kind_ = 0;
  storage_ = Storage::Slot;
  slot_ = 0;
}

// Takes other's datum; other is left the empty value. Expects *this to hold
// no text or box.
void StreamValue::MoveFrom(StreamValue& other) noexcept {
  kind_ = other.kind_;
  storage_ = other.storage_;
  switch (storage_) {
    case Storage::Slot: slot_ = other.slot_; break;
    case Storage::Text:
      new (&text_) std::string(std::move(other.text_));
      // A moved-from string is still a live object, so its destructor must run before other turns
      // into a slot value.
      other.text_.~basic_string();
      break;
    // Only the pointer changes hands; other is reset to slot storage below, so the box is freed
    // once.
    case Storage::Boxed: boxed_ = other.boxed_; break;
  }
  other.kind_ = 0;
  other.storage_ = Storage::Slot;
  other.slot_ = 0;
}

// ------------------------------------------------------------------ factories

StreamValue StreamValue::FromString(std::string text) {
  StreamValue v(K(ValueKind::String));
  v.text_ = std::move(text);
  return v;
}

StreamValue StreamValue::FromInt32(std::int32_t i) {
  StreamValue v(K(ValueKind::Int32));
  v.slot_ = i;
  return v;
}

StreamValue StreamValue::FromBoolean(bool b) {
  StreamValue v(K(ValueKind::Boolean));
  v.slot_ = b ? 1 : 0;
  return v;
}

StreamValue StreamValue::FromChar(char c) {
  StreamValue v(K(ValueKind::Char));
  // Goes through unsigned char so that the byte 0xE9 is stored as 233 and not as -23.
  v.slot_ = static_cast<unsigned char>(c);
  return v;
}

StreamValue StreamValue::FromWideChar(char16_t c) {
  StreamValue v(K(ValueKind::WideChar));
  v.slot_ = c;
  return v;
}

StreamValue StreamValue::FromShortString(std::string text) {
  // Longer text is cut without an error: 300 characters keep their first 255.
  if (text.size() > 255) text.resize(255);
  StreamValue v(K(ValueKind::ShortString));
  v.text_ = std::move(text);
  return v;
}

StreamValue StreamValue::FromCString(std::string text) {
  // The text ends at its terminator, as a C string does.
  const auto nul = text.find('\0');
  // The five characters a, b, zero, c, d become "ab"; text without a zero is kept whole.
  if (nul != std::string::npos) text.resize(nul);
  StreamValue v(K(ValueKind::CString));
  v.text_ = std::move(text);
  return v;
}

StreamValue StreamValue::FromWideString(std::u16string text) {
  StreamValue v(K(ValueKind::WideString));
  // The constructor has already allocated the box, because StorageOf maps this kind to Boxed.
  v.boxed_->wide = std::move(text);
  return v;
}

StreamValue StreamValue::FromCurrency(std::int64_t units) {
  StreamValue v(K(ValueKind::Currency));
  v.boxed_->currency = units;
  return v;
}

StreamValue StreamValue::FromExtended(const std::array<std::uint8_t, 10>& x87) {
  StreamValue v(K(ValueKind::Extended));
  v.boxed_->extended = x87;
  return v;
}

StreamValue StreamValue::FromObject(std::shared_ptr<TObject> object) {
  StreamValue v(K(ValueKind::Object));
  v.boxed_->object = std::move(object);
  return v;
}

// The datum starts at its default: empty text, a null object or a zero slot. An unknown kind byte
// is kept as given.
StreamValue StreamValue::OfKind(std::uint8_t kindByte) { return StreamValue(kindByte); }

// ------------------------------------------------------------------ accessors

std::uint8_t StreamValue::KindByte() const { return kind_; }

// A value made by FromInt32(0) is empty by this test as well.
bool StreamValue::IsEmpty() const { return kind_ == K(ValueKind::Int32) && slot_ == 0; }

// Does not return, and the accessors rely on that to keep from reading the wrong datum. A kind
// without a name is shown by number: "Assertion failed: value of kind 200 where Int32 is
// required."
void StreamValue::WrongKind(const char* required) const {
  std::string message = "Assertion failed: value of kind ";
  const std::string_view name = KindName(kind_);
  message += name.empty() ? std::to_string(kind_) : std::string(name);
  message += " where ";
  message += required;
  message += " is required.";
  throw EAssertionFailed(message);
}

const StreamValue::Boxed& StreamValue::Box(ValueKind required) const {
  // Passing data() as a C string works because the table's entries are string literals, which end
  // in a zero.
  if (kind_ != K(required)) WrongKind(kKindNames[K(required)].data());
  return *boxed_;
}

const std::string& StreamValue::AsString() const {
  if (kind_ != K(ValueKind::String)) WrongKind("String");
  return text_;
}

std::int32_t StreamValue::AsInt32() const {
  if (kind_ != K(ValueKind::Int32)) WrongKind("Int32");
  return slot_;
}

bool StreamValue::AsBoolean() const {
  if (kind_ != K(ValueKind::Boolean)) WrongKind("Boolean");
  return slot_ != 0;
}

char StreamValue::AsChar() const {
  if (kind_ != K(ValueKind::Char)) WrongKind("Char");
  return static_cast<char>(slot_);
}

char16_t StreamValue::AsWideChar() const {
  if (kind_ != K(ValueKind::WideChar)) WrongKind("WideChar");
  return static_cast<char16_t>(slot_);
}

const std::string& StreamValue::Text() const {
  // Tests the storage rather than one kind, so the three text kinds are all accepted, unlike
  // AsString.
  if (storage_ != Storage::Text) WrongKind("ShortString, CString or String");
  return text_;
}

const std::u16string& StreamValue::AsWideString() const { return Box(ValueKind::WideString).wide; }
std::int64_t StreamValue::AsCurrency() const { return Box(ValueKind::Currency).currency; }
const std::array<std::uint8_t, 10>& StreamValue::AsExtended() const { return Box(ValueKind::Extended).extended; }
const std::shared_ptr<TObject>& StreamValue::AsObject() const { return Box(ValueKind::Object).object; }

// ----------------------------------------------------------------- comparison

bool operator==(const StreamValue& a, const StreamValue& b) {
  // Past this point both values use the same storage, since it follows from the kind.
  if (a.kind_ != b.kind_) return false;
  switch (static_cast<ValueKind>(a.kind_)) {
    // Compares raw bytes: positive and negative zero differ here, although CompareValues returns 0
    // for them, and identical NaN bytes are equal.
    case ValueKind::Extended: return a.boxed_->extended == b.boxed_->extended;
    case ValueKind::Currency: return a.boxed_->currency == b.boxed_->currency;
    case ValueKind::WideString: return a.boxed_->wide == b.boxed_->wide;
    // Equal means the same object, not equal contents; two nulls are equal.
    case ValueKind::Object: return a.boxed_->object == b.boxed_->object;
    default: break;
  }
  if (a.storage_ == StreamValue::Storage::Text) return a.text_ == b.text_;
  return a.slot_ == b.slot_;
}

int CompareValues(const StreamValue& a, const StreamValue& b) {
  const std::uint8_t ka = a.KindByte();
  const std::uint8_t kb = b.KindByte();
  // Values of different kinds are ordered by kind byte alone, whatever their data.
  if (ka != kb) return ThreeWay(ka, kb);
  switch (static_cast<ValueKind>(ka)) {
    case ValueKind::String:
    case ValueKind::ShortString:
    case ValueKind::CString: {
      // char_traits<char> compares as unsigned char, and a prefix sorts first.
      const int c = a.Text().compare(b.Text());
      // compare may return any signed number, which is reduced to -1, 0 or 1; "ab" against "abc"
      // gives -1.
      return ThreeWay(c, 0);
    }
    case ValueKind::Int32: return ThreeWay(a.AsInt32(), b.AsInt32());
    case ValueKind::Boolean: return ThreeWay(a.AsBoolean(), b.AsBoolean());
    case ValueKind::Char:
      // Compared unsigned, so the byte 0xE9 sorts after 'z' (0x7A) even where char is signed.
      return ThreeWay(static_cast<unsigned char>(a.AsChar()), static_cast<unsigned char>(b.AsChar()));
    case ValueKind::WideChar: return ThreeWay(a.AsWideChar(), b.AsWideChar());
    case ValueKind::WideString: return ThreeWay(a.AsWideString().compare(b.AsWideString()), 0);
    case ValueKind::Currency: return ThreeWay(a.AsCurrency(), b.AsCurrency());
    case ValueKind::Extended: return CompareExtended(a.AsExtended(), b.AsExtended());
    case ValueKind::Object: {
      // std::less gives a total order even for unrelated pointers, which the plain operator does
      // not promise. The order follows addresses, so it may differ from one run to the next.
      const std::less<const TObject*> less;
      const TObject* pa = a.AsObject().get();
      const TObject* pb = b.AsObject().get();
      return less(pa, pb) ? -1 : (less(pb, pa) ? 1 : 0);
    }
    default: return 0;  // kinds without a datum
  }
}

}  // namespace veridon
