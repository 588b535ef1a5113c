// Proclamations by number: showing the revelation page and printing the PDF
// from the data archive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace veridon {

class TAbUnZipper;

// The most bytes a proclamation's PDF may expand to when it is extracted for
// printing. An entry of the data archive that expands to more is no PDF that
// mastering puts on a disc (it refuses larger ones): extracting it stops at
// the limit and leaves nothing, instead of holding the menu and filling the
// temporary folder for the printer.
inline constexpr std::uint64_t kMaxProclamationPdfBytes = std::uint64_t{64} << 20;

// Pads a typed number to the proclamation number form: "0" in front until it
// has 4 characters, one more when it ends in a lower-case "a" or "b" and is
// still shorter than 5. Longer text, digits or not, is left as it is.
std::string NormaliseProclamationNumber(std::string_view text);

// "07_HTML\" + first character + "\" + number + ".html". Empty for a number
// that would name something outside its folder ("..", "\" or "/" in it) or
// for an empty number: such a number has no page.
std::string RevelationPagePath(std::string_view number);

// The command behind the main window's "Search" of the proclamation row:
// trims the typed text, normalises it and opens its revelation page, or shows
// the not-found message (with the trimmed text as typed) when there is none.
void ShowProclamation(std::string_view typedText);

// Prints the proclamation whose entry in the data archive is named `entryName`:
// extracts it into the temporary directory, renames it to kw<name>.pdf (never
// replacing a file of that name, which is then printed instead) and hands that
// file to the shell's verb "print". Nothing happens, silently, when the
// archive has no such entry or is not open, or when the name would reach
// outside the temporary directory. An extraction that fails (a damaged
// entry, one beyond the archive reader's size limit, a full temporary
// folder) leaves no file of the entry's name.
void PrintProclamation(TAbUnZipper& unzip, std::string_view entryName);

}  // namespace veridon
