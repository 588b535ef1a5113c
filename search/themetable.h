// The theme table "07_HTML\themen.tab": one theme booklet per line, its
// fields separated by tabs. In memory each line becomes the entry
// title + "|" + description + "|" + number list.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veridon {

inline constexpr std::string_view kThemeTablePath = "07_HTML\\themen.tab";

// A text file that cannot be opened or read; the message is the system's text
// for the error ("File not found" for a missing file).
class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The entry of one line of the table (without its line end).
std::string ThemeTableEntry(std::string_view line);

// Appends the entry of every line of the file to table, in file order. A line
// ends at LF or CR LF; a character 26 (Ctrl-Z) ends the file. Throws
// EInOutError when the file cannot be opened or a read fails; the entries of
// the lines read before stay in table.
void ReadThemeTable(std::vector<std::string>& table, std::string_view path = kThemeTablePath);

}  // namespace veridon
