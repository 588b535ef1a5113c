// The command lines of veridon-cd and veridon-debugview, over CLI11: a program
// with an optional table of verbs, each verb with its own options and
// arguments, --help and --version everywhere, "--" ending the options, one
// typed number parser with ranges, and errors in one form:
//
//   veridon-cd VERB: message
//   usage: veridon-cd SYNOPSIS
//   Try 'veridon-cd VERB --help' for more information.
//
// CLI11 itself stays inside cli.cpp, so that the verbs compile quickly and
// read as plain declarations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace veridon::cli {

// Exit statuses shared by the tools: 0 done (found, verified); 1 no result,
// a CD that does not verify, or a verb that could not finish its work; 2 a
// wrong command line, data that cannot be read, or output that cannot be
// written.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitNoResult = 1;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitTrouble = 2;

// The allowed values of a number: low to high, low itself excluded when
// lowExcluded (a share above 0).
template <class T>
struct Range {
  T low;
  T high;
  bool lowExcluded = false;
};

// The one number parser of the command lines. A whole number is decimal
// digits only (no sign, no "0x", no exponent, no blanks); a real number is
// decimal with an optional fraction and exponent. Out of range or not a
// number throws std::invalid_argument with a message that says what is
// wanted ("a whole number from 1 to 1024, not '1e1'").
std::uint64_t ParseWholeNumber(std::string_view text, Range<std::uint64_t> range);
double ParseRealNumber(std::string_view text, Range<double> range);

// What a verb (or a program without verbs) accepts. The targets must outlive
// the parse; they get their values while it runs.
class Command {
 public:
  explicit Command(CLI::App& app) : app_(&app) {}

  // A required argument, in order of declaration.
  Command& Argument(const std::string& name, std::string& target, const std::string& description);
  // An argument that may be left out.
  Command& OptionalArgument(const std::string& name, std::string& target, const std::string& description);
  // An option without value ("--all"); names like "-v,--verbose".
  Command& Flag(const std::string& names, bool& target, const std::string& description);
  // An option with a text value ("--key KEY.pem"); valueName is shown in the help.
  Command& Text(const std::string& names, std::string& target, const std::string& valueName,
                const std::string& description, bool required = false);
  // An option with a text value that may be given more than once.
  Command& Texts(const std::string& names, std::vector<std::string>& target, const std::string& valueName,
                 const std::string& description);
  // An option with a number value in range.
  Command& Number(const std::string& names, unsigned& target, Range<std::uint64_t> range,
                  const std::string& valueName, const std::string& description);
  Command& Number(const std::string& names, int& target, Range<std::uint64_t> range, const std::string& valueName,
                  const std::string& description);
  Command& Number(const std::string& names, std::uint64_t& target, Range<std::uint64_t> range,
                  const std::string& valueName, const std::string& description);
  Command& Number(const std::string& names, double& target, Range<double> range, const std::string& valueName,
                  const std::string& description);
  // Text at the end of the help, after the options.
  Command& Footer(const std::string& text);

 private:
  CLI::App* app_;
};

// A program's command line. With verbs, the first argument names the verb
// (the table is the order of AddVerb calls); without, the program's own
// Command takes the arguments.
class Program {
 public:
  // name: "veridon-cd"; synopsis after the name, for the usage line.
  Program(std::string name, const std::string& description, const std::string& synopsis);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Command Top();
  // A verb with its synopsis ("verify CDROOT [--all]") and its one-line summary.
  Command AddVerb(const std::string& name, const std::string& synopsis, const std::string& summary);

  // The verbs "help [VERB]" and "version", the same as --help and --version,
  // for those who type them as verbs.
  void AddHelpAndVersionVerbs();

  // Reads the command line (UTF-8). Returns an exit status when the program
  // is to end here: 0 after --help or --version (printed on stdout), 2 after
  // a wrong command line (the error on stderr). Returns nothing when the
  // chosen verb (or the program) is to run.
  std::optional<int> Parse(int argc, const char* const* argv);

  // The verb that was chosen, or empty without verbs.
  std::string ChosenVerb() const;

  // Writes "NAME VERB: message" (or "NAME: message") and a line end on stderr;
  // control characters of the message are written as escapes ("\n", "\x1B").
  void PrintError(std::string_view message) const;
  // The same, followed by the usage line and the pointer to --help; for
  // wrong command lines that only the verb itself can see. Returns 2.
  int UsageError(std::string_view message) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A line of progress on a terminal, rewritten in place: a carriage return,
// the new text, and what clears the rest of a longer text before it. That is
// ESC [ K where the terminal takes it; a dumb terminal (TERM "dumb", or no
// TERM) would show the sequence as it is, so blanks cover the old text there.
class StatusLine {
 public:
  StatusLine();  // as TERM says
  explicit StatusLine(bool clearsWithEscape) : escape_(clearsWithEscape) {}

  // The bytes that show text in place of what the line showed before.
  std::string Rewrite(std::string_view text);
  // The line end after the last text; the next text starts a new line.
  std::string End() {
    shown_ = 0;
    return "\n";
  }

 private:
  bool escape_;
  std::size_t shown_ = 0;  // columns of the text shown
};

// Writes text to stdout and flushes it. A failed write (a full disk, a closed
// pipe) is reported as "NAME VERB: cannot write the output: reason" and gives
// false; the caller then ends with kExitTrouble.
bool WriteOutput(const Program& program, std::string_view text);

}  // namespace veridon::cli
