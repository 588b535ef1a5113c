// The wire form of one element value: a 16-bit tag word (kind in the low
// byte, 0 in the high byte), then the kind's datum.
#include <cstring>
#include <string>

#include "formats/ObjStream.h"
#include "formats/StreamValue.h"

namespace veridon {

namespace {

// The kinds that cannot be streamed in either direction, with their message.
const char* NotTransferableMessage(ValueKind kind) {
  // A null result means the kind may be streamed, so ReadValue and WriteValue both use this one
  // switch as test and as message source.
  switch (kind) {
    case ValueKind::Pointer: return "Can't stream raw pointers.";
    case ValueKind::Class: return "Can't write class objects.";
    case ValueKind::WideCString: return "Pointers to wide char not supported yet.";
    case ValueKind::Variant: return "Variant not supported yet.";
    case ValueKind::Interface: return "Interface not supported yet.";
    default: return nullptr;
  }
}

std::uint8_t ReadByte(TObjStream& s) {
  std::uint8_t b = 0;
  s.ReadFixed(&b, 1);
  return b;
}

void WriteByte(TObjStream& s, std::uint8_t b) { s.Write(&b, 1); }

// Guards the signed 32-bit length prefix of CString and String: a larger size would wrap to a
// wrong or negative count.
std::int32_t Length(const std::string& text) {
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) throw TObjStreamException("Text too long to stream.");
  return static_cast<std::int32_t>(text.size());
}

}  // namespace

StreamValue ReadValue(TObjStream& s) {
  std::uint8_t tag[2];
  s.ReadFixed(tag, 2);
  // The word is little-endian and signed: bytes 0B 00 give 11, a String, while 00 80 give -32768,
  // which the range test below treats as a tag without datum.
  const auto word = static_cast<std::int16_t>(static_cast<std::uint16_t>(tag[0] | (tag[1] << 8)));
  const std::uint8_t kindByte = tag[0];
  // A tag word outside 0 to 15 carries no datum: the value is its kind byte
  // with a blank datum.
  if (word < 0 || word > 15) return StreamValue::OfKind(kindByte);

  // Past the range test the high byte is 0, so the low byte alone is the whole tag and names a
  // declared kind.
  const auto kind = static_cast<ValueKind>(kindByte);
  if (const char* message = NotTransferableMessage(kind)) throw TObjStreamException(message);
  switch (kind) {
    case ValueKind::Int32: return StreamValue::FromInt32(s.ReadInt32());
    case ValueKind::Boolean: return StreamValue::FromBoolean(ReadByte(s) != 0);
    case ValueKind::Char: return StreamValue::FromChar(static_cast<char>(ReadByte(s)));
    case ValueKind::WideChar: {
      std::uint8_t b[2];
      s.ReadFixed(b, 2);
      return StreamValue::FromWideChar(static_cast<char16_t>(b[0] | (b[1] << 8)));
    }
    // The ten bytes are kept as they are, with no conversion to a host floating type, so a value
    // is written back bit for bit.
    case ValueKind::Extended: {
      std::array<std::uint8_t, 10> x87{};
      s.ReadFixed(x87.data(), x87.size());
      return StreamValue::FromExtended(x87);
    }
    case ValueKind::Currency: {
      std::uint8_t b[8];
      s.ReadFixed(b, 8);
      std::uint64_t u = 0;
      // Starts at the last byte, the most significant, so the result doesn't depend on the host's
      // byte order: 10 27 followed by six zeros gives 10000 units, an amount of 1.0000.
      for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
      return StreamValue::FromCurrency(static_cast<std::int64_t>(u));
    }
    // The inner call takes the length byte first; being one byte, it keeps the text within the 255
    // bytes a ShortString may have.
    case ValueKind::ShortString: return StreamValue::FromShortString(s.ReadBytes(ReadByte(s)));
    case ValueKind::CString: {
      const std::int32_t n = s.ReadInt32();
      // Only CString rejects a negative length; String and WideString below read it as empty text.
      if (n < 0) throw TObjStreamException("Invalid CString length (" + std::to_string(n) + ").");
      return StreamValue::FromCString(s.ReadBytes(static_cast<std::size_t>(n)));
    }
    case ValueKind::String: {
      const std::int32_t n = s.ReadInt32();
      if (n <= 0) return StreamValue::FromString(std::string());
      return StreamValue::FromString(s.ReadBytes(static_cast<std::size_t>(n)));
    }
    case ValueKind::WideString: {
      const std::int32_t n = s.ReadInt32();
      if (n <= 0) return StreamValue::FromWideString(std::u16string());
      const std::string bytes = s.ReadBytes(static_cast<std::size_t>(n));
      // The prefix counts bytes, not characters. With an odd count such as 5, all five bytes are
      // consumed but only two characters result, and the last byte is dropped.
      std::u16string text(bytes.size() / 2, u'\0');
      for (std::size_t i = 0; i < text.size(); ++i) {
        // The casts to unsigned matter where char is signed: a low byte of E4 would otherwise
        // extend its sign and overwrite the high byte with FF.
        text[i] = static_cast<char16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                        (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
      }
      return StreamValue::FromWideString(std::move(text));
    }
    case ValueKind::Object: return StreamValue::FromObject(s.ReadObject());
    default: return StreamValue::OfKind(kindByte);  // not reached: tags 0 to 15 are handled above
  }
}

// Mirrors ReadValue case by case, so a change to one layout must be made in both. The tag goes out
// before the kind is tested, so a refused kind throws with two bytes already written.
void WriteValue(TObjStream& s, const StreamValue& value) {
  const std::uint8_t tag[2] = {value.KindByte(), 0};
  s.Write(tag, 2);
  const ValueKind kind = value.Kind();
  if (const char* message = NotTransferableMessage(kind)) throw TObjStreamException(message);
  switch (kind) {
    case ValueKind::Int32: s.WriteInt32(value.AsInt32()); break;
    // Writes just 0 or 1, although ReadValue takes every nonzero byte as true; a 5 that was read
    // goes back out as 1.
    case ValueKind::Boolean: WriteByte(s, value.AsBoolean() ? 1 : 0); break;
    case ValueKind::Char: WriteByte(s, static_cast<std::uint8_t>(value.AsChar())); break;
    case ValueKind::WideChar: {
      const char16_t c = value.AsWideChar();
      const std::uint8_t b[2] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8)};
      s.Write(b, 2);
      break;
    }
    case ValueKind::Extended: s.Write(value.AsExtended().data(), 10); break;
    case ValueKind::Currency: {
      auto u = static_cast<std::uint64_t>(value.AsCurrency());
      std::uint8_t b[8];
      // Emits the lowest byte first, the order ReadValue reassembles; the unsigned copy makes the
      // shifts well defined for negative amounts.
      for (auto& byte : b) {
        byte = static_cast<std::uint8_t>(u);
        u >>= 8;
      }
      s.Write(b, 8);
      break;
    }
    case ValueKind::ShortString: {
      const std::string& text = value.Text();
      // Relies on the 255-byte limit of ShortString, since the cast keeps only the low eight bits
      // of the size.
      WriteByte(s, static_cast<std::uint8_t>(text.size()));
      s.Write(text.data(), text.size());
      break;
    }
    // Both kinds share one layout, a 32-bit length and the bytes, so only the tag tells them apart
    // when read.
    case ValueKind::CString:
    case ValueKind::String: {
      const std::string& text = value.Text();
      s.WriteInt32(Length(text));
      s.Write(text.data(), text.size());
      break;
    }
    case ValueKind::WideString: {
      const std::u16string& text = value.AsWideString();
      // The prefix is a byte count, twice the number of characters, hence half the usual limit:
      // 1073741823 characters still give 2147483646, which fits.
      if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) throw TObjStreamException("Text too long to stream.");
      s.WriteInt32(static_cast<std::int32_t>(2 * text.size()));
      std::string bytes(2 * text.size(), '\0');
      for (std::size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<char>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(text[i] >> 8);
      }
      s.Write(bytes.data(), bytes.size());
      break;
    }
    // Lends the raw pointer for the call while the value keeps its share of ownership; a value
    // holding no object passes nullptr.
    case ValueKind::Object: s.WriteObject(value.AsObject().get()); break;
    default: break;  // Int64 and kind bytes beyond it carry no datum
  }
}

// When reading, the assignment happens only after ReadValue has returned, so an exception leaves
// the caller's value as it was.
void TransferValue(TObjStream& stream, StreamValue& value, StreamDirection direction) {
  if (direction == StreamDirection::Read) {
    value = ReadValue(stream);
  } else {
    WriteValue(stream, value);
  }
}

}  // namespace veridon
