// The texts that the archive reader (platform/zip.cpp) and the writer
// (platform/zip_writer.cpp) share in their messages.
#pragma once

#include <string>
#include <string_view>

#include "platform/cdpath.h"

namespace veridon::ziptext {

inline std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
// An archive's path in a message: with the system's own separators.
inline std::string QuotedPath(std::string_view path) { return Quoted(DisplayPath(path)); }

}  // namespace veridon::ziptext
