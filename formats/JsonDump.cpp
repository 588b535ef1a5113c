/*
 * Turns an object tree or a single value into JSON text, indented by two spaces a level. One
 * JsonWriter collects the output in a single string, and its Object and Value call each other down
 * the tree with a depth that bounds the recursion. Kinds that JSON can express plainly are written
 * bare, while the others become small objects that also name their kind. Text is converted to
 * UTF-8 before it is escaped.
 */
#include "formats/JsonDump.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"

namespace veridon {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// UTF-8 text with what JSON requires escaped.
void AppendEscapedUtf8(std::string_view utf8, std::string& out) {
  for (const char c : utf8) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // below; as unsigned they go through unchanged.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (u < 0x20) {
          out += "\\u00";
          out += kHex[u >> 4];
          out += kHex[u & 15];
        } else {
          out += c;
        }
    }
  }
}

// Expects no surrogates; the caller sorts them out. U+20AC falls in the three-byte range and gives
// E2 82 AC.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-16 as a JSON string: pairs become their code point, a lone surrogate
// its \u escape (JSON allows it; UTF-8 cannot hold it).
void AppendQuotedUtf16(std::u16string_view text, std::string& out) {
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    std::string utf8;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the low half is then skipped.
      AppendUtf8(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00), utf8);
      ++i;
    } else if (high || low) {
      // Goes straight to out, since AppendEscapedUtf8 would double the backslash.
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
      continue;
    } else {
      AppendUtf8(c, utf8);
    }
    AppendEscapedUtf8(utf8, out);
  }
  out += '"';
}

void AppendCurrency(std::int64_t units, std::string& out) {
  const bool negative = units < 0;
  // Negating as unsigned also works for the lowest int64, whose positive counterpart int64 cannot
  // hold.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  char buf[32];
  // A unit is 1/10000: 12345 gives 1.2345. The sign is printed apart because -5 has a whole part
  // of 0 and would lose it; it gives -0.0005.
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", static_cast<unsigned long long>(magnitude / 10000),
                static_cast<unsigned long long>(magnitude % 10000));
  out += buf;
}

void AppendExtended(const std::array<std::uint8_t, 10>& x, std::string& out) {
  std::uint64_t significand = 0;
  // The ten bytes are little-endian: the 64-bit significand with its explicit integer bit, then 15
  // bits of exponent and the sign.
  for (int i = 7; i >= 0; --i) significand = (significand << 8) | x[static_cast<std::size_t>(i)];
  const unsigned word = x[8] | (x[9] << 8);
  const int exponent = static_cast<int>(word & 0x7FFF);
  const bool negative = (word & 0x8000) != 0;
  out += "{\"kind\": \"Extended\", \"value\": ";
  if (exponent == 0x7FFF) {
    const bool infinity = (significand << 1) == 0;  // the integer bit aside, no fraction
    out += infinity ? (negative ? "\"-Infinity\"" : "\"Infinity\"") : "\"NaN\"";
  } else {
    // significand * 2^(exponent - 16383 - 63); denormals use exponent 1.
    const long double magnitude =
        std::ldexp(static_cast<long double>(significand), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    char buf[64];
    // 21 significant digits tell any two 64-bit significands apart. For 1.0 the significand is
    // 2^63 and the exponent 16383, so the scaling gives exactly 1.
    std::snprintf(buf, sizeof buf, "%.21Lg", negative ? -magnitude : magnitude);
    std::string text = buf;
    if (text == "inf" || text == "-inf") text = negative ? "\"-Infinity\"" : "\"Infinity\"";  // long double is double here
    out += text;
  }
  // The stored bytes keep the exact value even where long double is narrower.
  out += ", \"bytes\": \"";
  for (const std::uint8_t b : x) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  out += "\"}";
}

class JsonWriter {
 public:
  std::string out;

  void Object(const TObject* object, int depth) {
    // Depth starts at 0 and grows by one for each container entered, so a tree that contains
    // itself ends in this exception instead of recursing on.
    if (depth > TObjStream::kMaxNesting) {
      throw TObjStreamException("Objects nested too deeply (more than " + std::to_string(TObjStream::kMaxNesting) +
                                " levels).");
    }
    if (object == nullptr) {
      out += "null";
      return;
    }
    out += "{\"class\": ";
    out += JsonString(object->ClassType().name);
    // Has to come before the DInternalMap test, which a set would pass too. Mapped values of sets
    // are empty, so the keys suffice.
    if (const auto* set = dynamic_cast<const DSet*>(object)) {
      out += ", \"keys\": [";
      List(set->Entries(), depth, [&](const DInternalMap::Entry& e) { Value(e.key, depth + 1); });
    } else if (const auto* map = dynamic_cast<const DInternalMap*>(object)) {
      out += ", \"entries\": [";
      // Pairs are arrays and not JSON members, because keys need not be strings and a DMultiMap
      // can repeat them.
      List(map->Entries(), depth, [&](const DInternalMap::Entry& e) {
        out += '[';
        Value(e.key, depth + 1);
        out += ", ";
        Value(e.value, depth + 1);
        out += ']';
      });
    } else if (const auto* sequence = dynamic_cast<const DSequence*>(object)) {
      out += ", \"items\": [";
      List(sequence->Items(), depth, [&](const StreamValue& v) { Value(v, depth + 1); });
    }
    out += '}';
  }

  void Value(const StreamValue& v, int depth) {
    switch (v.Kind()) {
      case ValueKind::String: out += JsonString(v.AsString()); return;
      case ValueKind::Int32: out += std::to_string(v.AsInt32()); return;
      case ValueKind::Boolean: out += v.AsBoolean() ? "true" : "false"; return;
      case ValueKind::Object: Object(v.AsObject().get(), depth); return;
      case ValueKind::Char: Tagged(v, JsonString(std::string(1, v.AsChar()))); return;
      case ValueKind::ShortString:
      case ValueKind::CString: Tagged(v, JsonString(v.Text())); return;
      case ValueKind::WideChar: {
        std::string text;
        AppendQuotedUtf16(std::u16string(1, v.AsWideChar()), text);
        Tagged(v, text);
        return;
      }
      case ValueKind::WideString: {
        std::string text;
        AppendQuotedUtf16(v.AsWideString(), text);
        Tagged(v, text);
        return;
      }
      case ValueKind::Currency: {
        std::string amount;
        AppendCurrency(v.AsCurrency(), amount);
        Tagged(v, amount);
        return;
      }
      case ValueKind::Extended: AppendExtended(v.AsExtended(), out); return;
      default: break;
    }
    // Kinds without a case above show only their name, or their number if KindName gives none.
    const std::string_view name = KindName(v.KindByte());
    out += "{\"kind\": ";
    out += name.empty() ? std::to_string(v.KindByte()) : JsonString(name);
    out += '}';
  }

 private:
  // json must be finished JSON text: it is inserted without quoting or escaping.
  void Tagged(const StreamValue& v, const std::string& json) {
    out += "{\"kind\": ";
    out += JsonString(KindName(v.KindByte()));
    out += ", \"value\": ";
    out += json;
    out += '}';
  }

  void Indent(int depth) { out.append(static_cast<std::size_t>(2 * depth), ' '); }

  // The caller has written the opening bracket; this closes it. Items stand one level deeper than
  // the closing bracket, and the separator goes before each item, so none trails the last.
  template <typename Items, typename EmitOne>
  void List(const Items& items, int depth, EmitOne emit) {
    if (items.empty()) {
      out += ']';
      return;
    }
    bool first = true;
    for (const auto& item : items) {
      out += first ? "\n" : ",\n";
      first = false;
      Indent(depth + 1);
      emit(item);
    }
    out += '\n';
    Indent(depth);
    out += ']';
  }
};

}  // namespace

std::string JsonString(std::string_view ansi) {
  std::string out = "\"";
  // Conversion has to come first: the escaping passes bytes from 0x80 up unchanged and so needs
  // UTF-8.
  AppendEscapedUtf8(AnsiToUtf8(ansi), out);
  out += '"';
  return out;
}

std::string ObjectToJson(const TObject* object) {
  JsonWriter writer;
  writer.Object(object, 0);
  // out is a member, so without std::move it would be copied.
  return std::move(writer.out);
}

std::string ValueToJson(const StreamValue& value) {
  JsonWriter writer;
  writer.Value(value, 0);
  return std::move(writer.out);
}

}  // namespace veridon
