// veridon-cd search CDROOT TEXT and veridon-cd themes CDROOT TEXT: the two
// word searches of the menu without its windows, over a CD tree. The result
// lines on stdout, or with --json one JSON object:
//   search: {"outcome": ..., "proclamations": [{"number": ..., "title": ...}, ...]}
//   themes: {"outcome": ..., "booklets": [{"title": ..., "description": ...,
//            "proclamations": [...]}, ...]}
// where outcome is "found", "no_result" or, for search, "no_usable_word" or
// "no_titles" (proclamations found, none of them with a title).
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/autorun_resource.h"
#include "formats/Containers.h"
#include "formats/JsonDump.h"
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
  bool json = false;
};

// The JSON of a result line ("0182 Title": number, blank, title), indented.
std::string ProclamationJson(const std::string& line, const std::string& indent) {
  const std::size_t blank = line.find(' ');
  const std::string number = line.substr(0, blank);
  const std::string title = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  return indent + "{\"number\": " + JsonString(number) + ", \"title\": " + JsonString(title) + "}";
}

// "[]", or the lines' objects one a line, the closing bracket under the key.
std::string ProclamationsJson(const std::vector<std::string>& lines, const std::string& indent) {
  if (lines.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += (i == 0 ? "\n" : ",\n") + ProclamationJson(lines[i], indent + "  ");
  }
  return out + "\n" + indent + "]";
}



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

// The JSON of a search without a result (exit 1): its outcome and the empty
// list of what it looks for.
int PrintNoResult(const char* outcome, const char* emptyList) {
  Print(std::string("{\n  \"outcome\": \"") + outcome + "\",\n  \"" + emptyList + "\": []\n}\n");
  return cli::kExitNoResult;
}

// The search's answer without a result: as JSON on stdout, else the menu's
// message on stderr; exit 1 either way.
int NoResult(const SearchArgs& a, const char* outcome, int message, const char* emptyList) {
  if (!a.json) Fail(cli::kExitNoResult, message);
  return PrintNoResult(outcome, emptyList);
}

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
      return NoResult(a, "no_usable_word", resNoUsableWords, "proclamations");
    case FulltextOutcome::Status::NoResult:
      return NoResult(a, "no_result", resNoResult, "proclamations");
    case FulltextOutcome::Status::Found:
      break;
  }
  // The window would list nothing: say why instead of printing nothing.
  if (outcome.lines.empty()) {
    if (a.json) return PrintNoResult("no_titles", "proclamations");
    throw VerbMessage{cli::kExitNoResult, std::to_string(outcome.numbers) + " proclamation" +
                                              (outcome.numbers == 1 ? "" : "s") + " found, but " +
                                              AnsiToUtf8(std::string(kTitleIndexPath)) +
                                              " has a title for none of them"};
  }
  if (a.json) {
    Print("{\n  \"outcome\": \"found\",\n  \"proclamations\": " + ProclamationsJson(outcome.lines, "  ") +
          "\n}\n");
    return cli::kExitSuccess;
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
  if (!result || result->empty()) return NoResult(a, "no_result", resNoResult, "booklets");
  // The lines of a booklet are those its selection in the window lists; the
  // window fails on an index that cannot be read, the word index included,
  // although the lines need only the titles.
  LoadIndexes(&TryLoadBookletIndexes);
  std::string out;
  for (const std::string& entry : *result) {
    const ThemeEntryParts parts = SplitThemeEntry(entry);
    const std::vector<std::string> lines = Searching([&] { return BookletResultLines(parts.numbers); });
    if (a.json) {
      out += std::string(out.empty() ? "\n" : ",\n") + "    {\n      \"title\": " + JsonString(parts.title) +
             ",\n      \"description\": " + JsonString(parts.description) +
             ",\n      \"proclamations\": " + ProclamationsJson(lines, "      ") + "\n    }";
      continue;
    }
    out += AnsiToUtf8(parts.title) + "\n";
    for (const std::string& line : lines) out += "  " + AnsiToUtf8(line) + "\n";
  }
  if (a.json) out = "{\n  \"outcome\": \"found\",\n  \"booklets\": [" + out + "\n  ]\n}\n";
  Print(out);
  return cli::kExitSuccess;
}

// Both searches read the same command line.
VerbRun DefineSearchLine(cli::Command& line, int (*search)(const SearchArgs&)) {
  auto a = std::make_shared<SearchArgs>();
  line.Argument("CDROOT", a->cdRoot, "the root folder of the CD")
      .Argument("TEXT", a->text, "the search words, as typed into the menu's field (one argument)")
      .Flag("--json", a->json, "print the result as JSON on stdout (also when nothing is found)")
      .Flag("-v,--verbose", a->verbose, "the search's diagnostic messages on stderr");
  return [a, search] { return search(*a); };
}

VerbRun DefineSearch(cli::Command& line) { return DefineSearchLine(line, &Search); }
VerbRun DefineThemes(cli::Command& line) { return DefineSearchLine(line, &Themes); }

}  // namespace

const Verb kSearchVerb{"search", "search CDROOT TEXT [--json] [--verbose]",
                       "full-text search of the CD at CDROOT: the result lines, one per line", &DefineSearch,
                       false};
const Verb kThemesVerb{"themes", "themes CDROOT TEXT [--json] [--verbose]",
                       "theme booklet search: each booklet's title and its proclamations", &DefineThemes, false};

}  // namespace veridon::cd
