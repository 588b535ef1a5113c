// The names on a disc as its readers' systems hold them. Windows reads the
// Joliet tree of the image and opens files by the Windows rules; Linux reads
// the Rock Ridge tree. A name that Windows cannot hold, or that the Joliet
// tree would write otherwise, reaches the Windows readers under another name
// than the manifest lists (or not at all), and their menu finds the disc
// defective.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace veridon::edition {

// The characters of a name that the Joliet tree keeps (with xorriso's
// -joliet-long; a longer name is cut).
inline constexpr std::size_t kJolietNameLimit = 103;
// The characters of a CD path that Windows opens below a drive's root: "D:\"
// and the path stay below MAX_PATH (260 with the closing NUL).
inline constexpr std::size_t kCdPathLimit = 256;

// Why the name (one part of a CD path, Windows-1252) cannot stand on the disc
// as it is, as a few words for a message; empty when it can. Refused: the
// characters \ / : * ? " < > | and control characters, which Windows does not
// allow in a name; ";", which the Joliet tree replaces; a dot or a blank at the
// end, which Windows drops; the device names CON, PRN, AUX, NUL, COM1 to COM9
// and LPT1 to LPT9 (also with the superscript digits ¹ ² ³), with or without
// an extension, which Windows opens as devices; and more than
// kJolietNameLimit characters.
std::string DiscNameFault(std::string_view name);

// Why the CD path (its parts joined with "\") is too long to open on Windows;
// empty when it is not.
std::string DiscPathFault(std::string_view cdPath);

// The form under which Windows finds a name whatever its letter case: two
// names of one folder with the same form are one name to it.
std::string WindowsNameKey(std::string_view name);

}  // namespace veridon::edition
