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

struct CdRootError {
  std::string message;  // UTF-8
};

struct SearchArgs {
  std::string cdRoot;  // UTF-8
  std::string text;    // Windows-1252, the search field's text
};

SearchArgs ParseArgs(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  bool verbose = false;
  for (const std::string& arg : args) {
    if (arg == "--verbose") {
      verbose = true;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) throw UsageError{"expected CDROOT and TEXT"};
  RegisterContainerClasses();
  if (verbose) DebugLog.SetTransport(std::make_shared<StderrTransport>());
  // The CD root becomes the current directory, as for the menu. A root that
  // cannot be entered is a CD whose indexes cannot be read (exit 2), not a
  // search without result.
  std::error_code error;
  std::filesystem::current_path(std::filesystem::path(std::u8string(positional[0].begin(), positional[0].end())),
                                error);
  if (error) throw CdRootError{"cannot enter the CD root " + positional[0] + ": " + error.message()};
  return {positional[0], Utf8ToAnsi(positional[1])};
}

int Fail(int status, int message) {
  std::cerr << AnsiToUtf8(LoadResString(message)) << "\n";
  return status;
}

int Search(const SearchArgs& a) {
  if (!TryLoadSearchIndexes().empty()) return Fail(2, resAccessError);
  const FulltextOutcome outcome = RunFulltextSearch(a.text);
  switch (outcome.status) {
    case FulltextOutcome::Status::NoUsableWord:
      return Fail(1, resNoUsableWords);
    case FulltextOutcome::Status::NoResult:
      return Fail(1, resNoResult);
    case FulltextOutcome::Status::Found:
      break;
  }
  for (const std::string& line : outcome.lines) std::cout << AnsiToUtf8(line) << "\n";
  return 0;
}

int Themes(const SearchArgs& a) {
  std::vector<std::string> table;
  try {
    ReadThemeTable(table);
  } catch (const EInOutError& e) {
    std::cerr << AnsiToUtf8(e.what()) << "\n";
    return 1;
  }
  const ThemeResult result = RunThemeSearch(table, a.text);
  if (!result || result->empty()) return Fail(1, resNoResult);
  // The lines of a booklet are those its selection in the window lists.
  if (!TryLoadSearchIndexes().empty()) return Fail(2, resAccessError);
  for (const std::string& entry : *result) {
    const ThemeEntryParts parts = SplitThemeEntry(entry);
    std::cout << AnsiToUtf8(parts.title) << "\n";
    for (const std::string& line : BookletResultLines(parts.numbers)) std::cout << "  " << AnsiToUtf8(line) << "\n";
  }
  return 0;
}

// Runs one of the two searches on the CD named by the arguments.
int WithCd(const std::vector<std::string>& args, int (*search)(const SearchArgs&)) {
  SearchArgs a;
  try {
    a = ParseArgs(args);
  } catch (const CdRootError& e) {
    std::cerr << e.message << "\n";
    return 2;
  }
  return search(a);
}

int RunSearch(const std::vector<std::string>& args) { return WithCd(args, &Search); }
int RunThemes(const std::vector<std::string>& args) { return WithCd(args, &Themes); }

const VerbRegistration kSearch({"search", "search CDROOT TEXT [--verbose]",
                                "full-text search of the CD at CDROOT: the result lines, one per line",
                                RunSearch});
const VerbRegistration kThemes({"themes", "themes CDROOT TEXT [--verbose]",
                                "theme booklet search: each booklet's title and its proclamations",
                                RunThemes});

}  // namespace
}  // namespace veridon::cd
