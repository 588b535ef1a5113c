// The JSON form of an object read from an object stream, for publishers who
// inspect their CD's data files (veridon-cd dump).
//
//   null object          null
//   DMap, DMultiMap      {"class": "DMap", "entries": [[key, value], ...]}
//   DSet, DMultiSet      {"class": "DSet", "keys": [key, ...]}
//   DArray, DList        {"class": "DArray", "items": [value, ...]}
//   any other object     {"class": "<name>"}
//   String               a JSON string (Windows-1252 decoded)
//   Int32                a number
//   Boolean              true or false
//   Object               the nested object's JSON
//   Char, ShortString,   {"kind": "<kind>", "value": "<text>"}
//   CString, WideChar,
//   WideString
//   Currency             {"kind": "Currency", "value": 12.3456} (exact decimal)
//   Extended             {"kind": "Extended", "value": 3.14159..., "bytes": "<20 hex digits>"}
//                        ("value" is "Infinity", "-Infinity" or "NaN" for those)
//   kinds without datum  {"kind": "Int64"}, {"kind": "Pointer"}, ..., {"kind": 200}
//
// Each entry, key or item of a non-empty container stands on a line of its
// own, indented two blanks per level.
#pragma once

#include <string>

#include "formats/StreamValue.h"
#include "formats/TObject.h"

namespace veridon {

std::string ObjectToJson(const TObject* object);
std::string ValueToJson(const StreamValue& value);

// A JSON string literal of Windows-1252 text.
std::string JsonString(std::string_view ansi);

}  // namespace veridon
