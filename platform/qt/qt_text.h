// Windows-1252 text to and from QString, for the windows' edges.
#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "platform/ansi.h"

namespace veridon {

inline QString AnsiToQString(std::string_view ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }
inline std::string QStringToAnsi(const QString& text) { return Utf16ToAnsi(text.toStdU16String()); }

}  // namespace veridon
