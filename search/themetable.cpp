#include "search/themetable.h"

#include <memory>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/stream.h"

namespace veridon {

namespace {

constexpr char kTab = '\t';
constexpr char kCtrlZ = '\x1A';

// Splits off the text before the first tab of `remaining`; remaining goes on
// behind that tab, or becomes empty when there is no tab.
std::string_view TakeField(std::string_view& remaining) {
  const auto tab = remaining.find(kTab);
  if (tab == std::string_view::npos) {
    const std::string_view field = remaining;
    remaining = {};
    return field;
  }
  const std::string_view field = remaining.substr(0, tab);
  remaining.remove_prefix(tab + 1);
  return field;
}

// The texts between the first and second "#", the third and fourth, and so
// on, each followed by " - "; empty texts and texts of blanks only are
// skipped (a tab is not a blank: the rest may hold tabs), an unpaired last "#"
// and what follows it are ignored.
std::string DescriptionFromRest(std::string_view rest) {
  std::string description;
  std::size_t open = rest.find('#');
  while (open != std::string_view::npos) {
    const std::size_t close = rest.find('#', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view piece = rest.substr(open + 1, close - open - 1);
    if (piece.find_first_not_of(' ') != std::string_view::npos) {
      description.append(piece);
      description.append(" - ");
    }
    open = rest.find('#', close + 1);
  }
  return description;
}

}  // namespace

std::string ThemeTableEntry(std::string_view line) {
  std::string_view remaining = line;
  TakeField(remaining);  // field 1 is not used
  const std::string_view title = TakeField(remaining);
  const std::string_view field3 = TakeField(remaining);
  const std::string_view numbers = TakeField(remaining);
  const std::string_view rest = remaining;

  std::string description(field3);
  if (rest.size() > 2 && field3.empty()) description = DescriptionFromRest(rest);
  // Removes the " - " behind the last piece; a description from field 3 loses
  // its last three characters the same way.
  if (description.size() > 3) description.resize(description.size() - 3);

  std::string entry;
  entry.reserve(title.size() + description.size() + numbers.size() + 2);
  entry.append(title).append("|").append(description).append("|").append(numbers);
  return entry;
}

void ReadThemeTable(std::vector<std::string>& table, std::string_view path) {
  // A folder of that name opens on some systems but is no text file.
  if (DirectoryExists(path)) throw EInOutError("Access denied");
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
  } catch (const EFileError&) {
    // The system's texts for the two ways opening fails.
    throw EInOutError(FileExists(path) ? "Access denied" : "File not found");
  }

  std::string line;
  bool inLine = false;  // characters of an unfinished line have been read
  char buffer[4096];
  for (;;) {
    std::size_t got = 0;
    try {
      got = file->Read(buffer, sizeof buffer);
    } catch (const EFileError& e) {
      throw EInOutError(e.what());
    }
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == kCtrlZ) {
        if (inLine) table.push_back(ThemeTableEntry(line));
        return;
      }
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        table.push_back(ThemeTableEntry(line));
        line.clear();
        inLine = false;
        continue;
      }
      line.push_back(c);
      inLine = true;
    }
  }
  if (inLine) table.push_back(ThemeTableEntry(line));
}

}  // namespace veridon
