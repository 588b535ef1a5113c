// Byte builders for object stream tests: hexadecimal text, Ints and the wire
// forms of String values, so that expected files read like their layout.
#pragma once

#include <cstdint>
#include <ostream>
#include <memory>
#include <string>
#include <string_view>

#include "formats/ObjStream.h"
#include "formats/StreamValue.h"
#include "formats/TObject.h"
#include "platform/stream.h"

namespace veridon {

// How test failures show a value: its kind and, for the text kinds and Int32,
// its datum.
inline void PrintTo(const StreamValue& v, std::ostream* os) {
  const std::string_view name = KindName(v.KindByte());
  *os << (name.empty() ? std::to_string(v.KindByte()) : std::string(name));
  if (v.Kind() == ValueKind::Int32) *os << " " << v.AsInt32();
  if (v.Kind() == ValueKind::String || v.Kind() == ValueKind::ShortString || v.Kind() == ValueKind::CString) {
    *os << " \"" << v.Text() << "\"";
  }
  if (v.Kind() == ValueKind::WideString) *os << " of " << v.AsWideString().size() << " code units";
}

}  // namespace veridon

namespace veridon::test {

// "04 44 53" -> the three bytes; blanks and commas are ignored.
inline std::string Hex(std::string_view text) {
  std::string out;
  int high = -1;
  for (const char c : text) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string Int(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
}

// The record head of a class: name length, name.
inline std::string Name(std::string_view cls) { return std::string(1, static_cast<char>(cls.size())) + std::string(cls); }

// A String value on the wire.
inline std::string Str(std::string_view text) {
  return Hex("0B 00") + Int(static_cast<std::int32_t>(text.size())) + std::string(text);
}
inline const std::string kEmptyValue = Hex("00 00 00 00 00 00");

// The head of a map or set record up to its count, and of a sequence record.
inline std::string MapHead(std::string_view cls, std::int32_t count) {
  std::string head = Name(cls) + Int(1);
  if (cls == "DMultiSet") head += Int(1);
  return head + Int(1) + Int(count);
}
inline std::string SequenceHead(std::string_view cls, std::int32_t count) {
  return Name(cls) + Int(1) + Int(1) + Int(count);
}

inline std::shared_ptr<TObject> ReadBytes(const std::string& bytes, std::uint8_t options = 0) {
  TMemoryStream source(bytes);
  TObjStream stream(&source, false, options);
  return stream.ReadObject();
}

inline std::string WriteBytes(const TObject* object, std::uint8_t options = 0) {
  TMemoryStream sink;
  TObjStream stream(&sink, false, options);
  stream.WriteObject(object);
  return sink.Data();
}

// The message of the exception of type E that f throws ("" if none).
template <typename E, typename F>
std::string MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "";
}

}  // namespace veridon::test
