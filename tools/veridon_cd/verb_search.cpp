// veridon-cd search CDROOT TEXT and veridon-cd themes CDROOT TEXT: the two
// word searches of the menu without its windows, over a CD tree.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/autorun_resource.h"
#include "formats/Containers.h"
#include "platform/ansi.h"
#include "platform/debuglog.h"
#include "search/indexes.h"
#include "search/query.h"
#include "search/themetable.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {

namespace {

// The diagnostics of --verbose: one line per message on stderr, the attached
// data behind a tab.
class StderrTransport : public DebugTransport {
 public:
  void Send(const DebugRecord& record) override {
    std::string line = AnsiToUtf8(record.text);
    if (record.hasData) line.append("\t").append(AnsiToUtf8(record.data));
    line.push_back('\n');
    std::cerr << line;
  }
};

struct SearchArgs {
  std::string cdRoot;  // UTF-8
  std::string text;    // UTF-8 as typed; the search takes it in Windows-1252
  bool verbose = false;
};

// Enters the CD root, as the menu runs in it, and sets up the diagnostics. A
// root that cannot be entered is a CD whose indexes cannot be read (exit 2),
// not a search without result.
void Prepare(const SearchArgs& a) {
  RegisterContainerClasses();
  if (a.verbose) DebugLog.SetTransport(std::make_shared<StderrTransport>());
  std::error_code error;
  std::filesystem::current_path(std::filesystem::path(std::u8string(a.cdRoot.begin(), a.cdRoot.end())), error);
  if (error) throw UnreadableData("cannot enter the CD root " + a.cdRoot + ": " + error.message());
}

// The message table's text as one line: the window's line breaks (" \n\r")
// become blanks.
std::string OneLine(int message) {
  std::string text = AnsiToUtf8(LoadResString(message));
  std::string line;
  for (const char c : text) {
    if (c == '\r') continue;
    if (c != '\n') {
      line.push_back(c);
    } else if (line.empty() || line.back() != ' ') {
      line.push_back(' ');
    }
  }
  return line;
}

// The message table's text on stderr, after the verb's name.
[[noreturn]] void Fail(int status, int message) { throw VerbMessage{status, OneLine(message)}; }

// Reads the indexes as the menu does; the menu's message for a failure is
// followed by its reason, which the window does not show but a publisher
// needs.
void LoadIndexes(std::string (*load)() = &TryLoadSearchIndexes) {
  const std::string failure = load();
  if (failure.empty()) return;
  throw VerbMessage{cli::kExitTrouble, OneLine(resAccessError) + " (" + AnsiToUtf8(failure) + ")"};
}

// A search over the loaded indexes; an index file that can no longer be read
// where the search needs it is unreadable data, as a failed load is.
template <class Search>
auto Searching(Search&& search) {
  try {
    return search();
  } catch (const ESearchIndexRead& e) {
    throw VerbMessage{cli::kExitTrouble, OneLine(resAccessError) + " (" + AnsiToUtf8(e.what()) + ")"};
  }
}

int Search(const SearchArgs& a) {
  Prepare(a);
  LoadIndexes();
  const FulltextOutcome outcome = Searching([&] { return RunFulltextSearch(Utf8ToAnsiSearchText(a.text)); });
  switch (outcome.status) {
    case FulltextOutcome::Status::NoUsableWord:
      Fail(cli::kExitNoResult, resNoUsableWords);
    case FulltextOutcome::Status::NoResult:
      Fail(cli::kExitNoResult, resNoResult);
    case FulltextOutcome::Status::Found:
      break;
  }
  // The window would list nothing: say why instead of printing nothing.
  if (outcome.lines.empty()) {
    throw VerbMessage{cli::kExitNoResult, std::to_string(outcome.numbers) + " proclamation" +
                                              (outcome.numbers == 1 ? "" : "s") + " found, but " +
                                              AnsiToUtf8(std::string(kTitleIndexPath)) +
                                              " has a title for none of them"};
  }
  std::string out;
  for (const std::string& line : outcome.lines) out += AnsiToUtf8(line) + "\n";
  Print(out);
  return cli::kExitSuccess;
}

int Themes(const SearchArgs& a) {
  Prepare(a);
  std::vector<std::string> table;
  try {
    ReadThemeTable(table);
  } catch (const EInOutError& e) {
    // The theme table is search data like the indexes: unreadable is exit 2.
    throw UnreadableData("cannot read the theme table " + AnsiToUtf8(std::string(kThemeTablePath)) + ": " +
                         AnsiToUtf8(e.what()));
  }
  const ThemeResult result = RunThemeSearch(table, Utf8ToAnsiSearchText(a.text));
  if (!result || result->empty()) Fail(cli::kExitNoResult, resNoResult);
  // The lines of a booklet are those its selection in the window lists; the
  // window fails on an index that cannot be read, the word index included,
  // although the lines need only the titles.
  LoadIndexes(&TryLoadBookletIndexes);
  std::string out;
  for (const std::string& entry : *result) {
    const ThemeEntryParts parts = SplitThemeEntry(entry);
    out += AnsiToUtf8(parts.title) + "\n";
    for (const std::string& line : Searching([&] { return BookletResultLines(parts.numbers); }))
      out += "  " + AnsiToUtf8(line) + "\n";
  }
  Print(out);
  return cli::kExitSuccess;
}

// Both searches read the same command line.
VerbRun DefineSearchLine(cli::Command& line, int (*search)(const SearchArgs&)) {
  auto a = std::make_shared<SearchArgs>();
  line.Argument("CDROOT", a->cdRoot, "the root folder of the CD")
      .Argument("TEXT", a->text, "the search words, as typed into the menu's field (one argument)")
      .Flag("-v,--verbose", a->verbose, "the search's diagnostic messages on stderr");
  return [a, search] { return search(*a); };
}

VerbRun DefineSearch(cli::Command& line) { return DefineSearchLine(line, &Search); }
VerbRun DefineThemes(cli::Command& line) { return DefineSearchLine(line, &Themes); }

}  // namespace

const Verb kSearchVerb{"search", "search CDROOT TEXT [--verbose]",
                       "full-text search of the CD at CDROOT: the result lines, one per line", &DefineSearch,
                       false};
const Verb kThemesVerb{"themes", "themes CDROOT TEXT [--verbose]",
                       "theme booklet search: each booklet's title and its proclamations", &DefineThemes, false};

}  // namespace veridon::cd
