#include "tools/cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "veridon_config.h"

namespace veridon::cli {

namespace {

// Default stream formatting drops trailing zeros: 0.5 stays "0.5" and 1.0 becomes "1", where
// std::to_string would give "0.500000".
std::string FormatReal(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

std::string WholeWanted(Range<std::uint64_t> range) {
  return "a whole number from " + std::to_string(range.low) + " to " + std::to_string(range.high);
}

// The wording follows the lower bound: 0 to 1 reads "a number from 0 to 1", or "a number above 0
// and at most 1" when the 0 itself is excluded.
std::string RealWanted(Range<double> range) {
  return std::string("a number ") + (range.lowExcluded ? "above " : "from ") + FormatReal(range.low) +
         (range.lowExcluded ? " and at most " : " to ") + FormatReal(range.high);
}

// Help and usage lines fit a terminal of 80 columns.
constexpr std::size_t kHelpColumns = 80;

// Columns of UTF-8 text: its characters, not its bytes.
std::size_t Columns(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Where the continuation of a long line starts: under the description of an
// option or a verb (the second column), under the arguments of a usage line,
// else under the line's own first character.
std::size_t HangingIndent(std::string_view line, std::size_t column) {
  if (line.starts_with("Usage: ") || line.starts_with("usage: ")) {
    // "Usage: veridon-cd master " and the synopsis goes on under SRC.
    std::size_t at = line.find(' ', 7);
    if (at != std::string_view::npos) at = line.find(' ', at + 1);
    if (at != std::string_view::npos && at + 1 < kHelpColumns / 2) return at + 1;
    return 7;
  }
  if (line.starts_with("  ") && line.size() > column && line[column - 1] == ' ' && line[column] != ' ') {
    return column;
  }
  return line.find_first_not_of(' ') == std::string_view::npos ? 0 : line.find_first_not_of(' ');
}

// One line within kHelpColumns: broken at its last blank that fits, the
// rest continued on lines of its own with the indent of HangingIndent. A
// word longer than a line stays whole.
std::string WrapLine(std::string_view line, std::size_t column) {
  const std::string hang(HangingIndent(line, column), ' ');
  // A usage line keeps each "[--iso FILE]" whole.
  const bool usage = line.starts_with("Usage: ") || line.starts_with("usage: ");
  std::string out;
  std::string current(line);
  while (Columns(current) > kHelpColumns) {
    std::size_t cut = std::string::npos;
    int depth = 0;
    for (std::size_t i = current.find_first_not_of(' '); i < current.size(); ++i) {
      if (usage && current[i] == '[') ++depth;
      if (usage && current[i] == ']' && depth > 0) --depth;
      if (current[i] == ' ' && depth == 0 && Columns(std::string_view(current).substr(0, i)) <= kHelpColumns) cut = i;
    }
    const std::size_t rest = cut == std::string::npos ? cut : current.find_first_not_of(' ', cut);
    if (rest == std::string::npos) break;
    std::string head = current.substr(0, cut);
    head.erase(head.find_last_not_of(' ') + 1);
    out += head + "\n";
    current = hang + current.substr(rest);
  }
  return out + current;
}

// Every line of a help text within kHelpColumns.
std::string WrapLines(std::string_view text, std::size_t column) {
  std::string out;
  for (;;) {
    const std::size_t end = text.find('\n');
    out += WrapLine(text.substr(0, end), column);
    if (end == std::string_view::npos) return out;
    out += '\n';
    text.remove_prefix(end + 1);
  }
}

// The usage line shows the verb's synopsis as written, which says more than
// CLI11's "[OPTIONS] ARGS" (the options a verb requires, for one).
class SynopsisFormatter : public CLI::Formatter {
 public:
  // The keys are borrowed pointers. They stay valid because CLI11 keeps each subcommand at a fixed
  // address and the top app lives inside the heap-allocated Impl.
  std::map<const CLI::App*, std::string> synopsis;
  std::string program;

  // An app without a synopsis falls back to CLI11's own usage line instead of failing.
  std::string make_usage(const CLI::App* app, std::string name) const override {
    const auto it = synopsis.find(app);
    if (it == synopsis.end()) return CLI::Formatter::make_usage(app, std::move(name));
    return "Usage: " + program + " " + it->second + "\n";
  }

  // The usage line first, as on other programs' help, then what it does.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return WrapLines(make_expanded(app), get_column_width());
    return WrapLines(make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) +
                         make_groups(app, mode) + make_subcommands(app, mode) +
                         (app->get_footer().empty() ? "" : "\n" + make_footer(app)),
                     get_column_width());
  }
};

// CLI11's messages start with a capital; ours after "veridon-cd VERB: " do not.
std::string Lowered(std::string message) {
  // The index check lets empty and one-letter messages through without reading past the end.
  const auto upper = [&](std::size_t i) { return i < message.size() && message[i] >= 'A' && message[i] <= 'Z'; };
  // A second capital marks an abbreviation: "Missing" becomes "missing", but a message starting
  // with "CD" keeps its case.
  if (upper(0) && !upper(1)) {
    message[0] = static_cast<char>(message[0] - 'A' + 'a');
  }
  return message;
}

}  // namespace

// Each check catches something the others miss. "12x" stops before the end, and
// 18446744073709551616 overflows and leaves value at 0, which could lie in the range, so the error
// code has to be looked at too. Base 10 is fixed, so "007" is 7. A refusal throws
// std::invalid_argument with the wanted range and the text given.
std::uint64_t ParseWholeNumber(std::string_view text, Range<std::uint64_t> range) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value, 10);
  const bool digitsOnly = !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  const bool inRange = value >= range.low && value <= range.high && !(range.lowExcluded && value == range.low);
  if (!digitsOnly || error != std::errc() || ptr != end || !inRange) {
    throw std::invalid_argument(WholeWanted(range) + ", not '" + std::string(text) + "'");
  }
  return value;
}

double ParseRealNumber(std::string_view text, Range<double> range) {
  double value = 0;
  const char* end = text.data() + text.size();
  // Plain decimal notation only: from_chars would also take "inf" and "nan".
  const bool decimal = !text.empty() && text.find_first_not_of("0123456789.eE+-") == std::string_view::npos &&
                       text[0] != '+' && text[0] != '-';
  // Permitted characters do not yet make a number: "1-2" passes the character check, but
  // from_chars stops at the minus, so ptr differs from end and the text is refused.
  const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  const bool inRange =
      std::isfinite(value) && (range.lowExcluded ? value > range.low : value >= range.low) && value <= range.high;
  if (!decimal || error != std::errc() || ptr != end || !inRange) {
    throw std::invalid_argument(RealWanted(range) + ", not '" + std::string(text) + "'");
  }
  return value;
}

namespace {

// A number option: its text goes through the one parser; a refusal is the
// command line's error, named by the option.
template <class T, class R, class Parse>
void AddNumber(CLI::App& app, const std::string& names, T& target, R range, const std::string& valueName,
               const std::string& description, Parse parse) {
  // CLI11 runs the callback during parsing, long after this function has returned. The range,
  // names and parser are therefore captured by value, and the target alone by reference.
  CLI::Option* option = app.add_option_function<std::string>(
      names,
      [&target, range, names, parse](const std::string& text) {
        try {
          // The cast does not check anything, so the range given must fit into T. When parse
          // throws, the assignment is not reached and the target keeps its earlier value.
          target = static_cast<T>(parse(text, range));
        } catch (const std::invalid_argument& e) {
          // Picks the last of the names: "-n,--count" gives "--count". Without a comma rfind
          // returns npos, and adding 1 wraps to 0, which takes the whole string.
          throw CLI::ValidationError(names.substr(names.rfind(',') + 1), e.what());
        }
      },
      description);
  option->type_name(valueName);
}

}  // namespace

Command& Command::Argument(const std::string& name, std::string& target, const std::string& description) {
  // The empty type name keeps CLI11 from printing its own type word after the argument in the
  // help.
  app_->add_option(name, target, description)->required()->type_name("");
  return *this;
}

Command& Command::OptionalArgument(const std::string& name, std::string& target, const std::string& description) {
  // Not required, so the target keeps what the caller put there when the argument is left out;
  // that value serves as the default.
  app_->add_option(name, target, description)->type_name("");
  return *this;
}

Command& Command::Flag(const std::string& names, bool& target, const std::string& description) {
  app_->add_flag(names, target, description);
  return *this;
}

Command& Command::Text(const std::string& names, std::string& target, const std::string& valueName,
                       const std::string& description, bool required) {
  CLI::Option* option = app_->add_option(names, target, description)->type_name(valueName);
  if (required) option->required();
  return *this;
}

Command& Command::Texts(const std::string& names, std::vector<std::string>& target, const std::string& valueName,
                        const std::string& description) {
  // One value per use of the option: "--program a --program b".
  app_->add_option(names, target, description)->type_name(valueName)->expected(1)->take_all();
  return *this;
}

Command& Command::Number(const std::string& names, unsigned& target, Range<std::uint64_t> range,
                         const std::string& valueName, const std::string& description) {
  AddNumber(*app_, names, target, range, valueName, description, &ParseWholeNumber);
  return *this;
}

// The parser takes digits without a sign, so the target cannot become negative as long as
// range.high fits into an int.
Command& Command::Number(const std::string& names, int& target, Range<std::uint64_t> range,
                         const std::string& valueName, const std::string& description) {
  AddNumber(*app_, names, target, range, valueName, description, &ParseWholeNumber);
  return *this;
}

Command& Command::Number(const std::string& names, std::uint64_t& target, Range<std::uint64_t> range,
                         const std::string& valueName, const std::string& description) {
  AddNumber(*app_, names, target, range, valueName, description, &ParseWholeNumber);
  return *this;
}

Command& Command::Number(const std::string& names, double& target, Range<double> range,
                         const std::string& valueName, const std::string& description) {
  AddNumber(*app_, names, target, range, valueName, description, &ParseRealNumber);
  return *this;
}

Command& Command::Footer(const std::string& text) {
  app_->footer(text);
  return *this;
}

struct Program::Impl {
  // Must stay declared before app: members are initialised in declaration order, and app is
  // constructed from this string.
  std::string name;
  CLI::App app;
  // Shared with CLI11, which holds the formatter too; keeping a pointer here lets synopses be
  // added after it was installed.
  std::shared_ptr<SynopsisFormatter> formatter = std::make_shared<SynopsisFormatter>();
  // Borrowed from app, which owns them. The built-in help and version verbs are not in this list.
  std::vector<CLI::App*> verbs;
  bool helpVerbs = false;

  Impl(std::string programName, const std::string& description)
      : name(std::move(programName)), app(description, name) {}

  // A verb of the table, or the help and version verbs.
  bool IsVerb(std::string_view word) const {
    if (helpVerbs && (word == "help" || word == "version")) return true;
    return std::any_of(verbs.begin(), verbs.end(), [&](const CLI::App* verb) { return verb->get_name() == word; });
  }

  // Null until CLI11 has parsed a verb. The unknown-verb error is raised before that, so its
  // message carries the bare program name.
  const CLI::App* Chosen() const {
    for (const CLI::App* verb : verbs) {
      if (verb->parsed()) return verb;
    }
    return nullptr;
  }

  std::string Prefix() const {
    const CLI::App* chosen = Chosen();
    return chosen == nullptr ? name : name + " " + chosen->get_name();
  }

  const CLI::App& Current() const {
    const CLI::App* chosen = Chosen();
    return chosen == nullptr ? app : *chosen;
  }

  // Applied to the top app and to each verb from AddVerb, so --version works both before and after
  // a verb.
  void SetVersion(CLI::App& command) {
    command.set_version_flag("--version", name + " " + config::kVersion, "Print the version and exit");
  }
};

Program::Program(std::string name, const std::string& description, const std::string& synopsis)
    : impl_(std::make_unique<Impl>(std::move(name), description)) {
  impl_->formatter->program = impl_->name;
  impl_->formatter->synopsis[&impl_->app] = synopsis;
  impl_->formatter->column_width(26);
  impl_->formatter->label("Positionals", "Arguments");
  impl_->formatter->label("REQUIRED", "");
  // Formatter and help flag are set before any verb exists, because CLI11 copies them from the
  // parent when a subcommand is created.
  impl_->app.formatter(impl_->formatter);
  impl_->app.set_help_flag("-h,--help", "Print this help and exit");
  impl_->SetVersion(impl_->app);
}

Program::~Program() = default;

Command Program::Top() { return Command(impl_->app); }

Command Program::AddVerb(const std::string& name, const std::string& synopsis, const std::string& summary) {
  CLI::App* verb = impl_->app.add_subcommand(name, summary);
  verb->group("Verbs");
  // Demands exactly one verb, but only once a verb has been added; a program without verbs parses
  // its arguments at the top.
  impl_->app.require_subcommand(1);
  impl_->SetVersion(*verb);
  // Needed for errors as well as help: UsageError looks the synopsis up with at, which throws if
  // the entry is missing.
  impl_->formatter->synopsis[verb] = synopsis;
  impl_->verbs.push_back(verb);
  return Command(*verb);
}

void Program::AddHelpAndVersionVerbs() {
  // Registered so that the help lists it. As a first argument it never reaches CLI11, because
  // Parse rewrites it to --help beforehand.
  CLI::App* help = impl_->app.add_subcommand("help", "prints the help of " + impl_->name + " or of one verb");
  help->group("Verbs");
  impl_->formatter->synopsis[help] = "help [VERB]";
  CLI::App* version = impl_->app.add_subcommand("version", "prints the version");
  version->group("Verbs");
  impl_->formatter->synopsis[version] = "version";
  impl_->helpVerbs = true;
  // Only the program's own help says where the verbs' help is: the verbs were
  // made before, so they do not inherit it.
  impl_->app.footer("Run '" + impl_->name + " VERB --help' for the arguments and options of a verb.");
}

std::optional<int> Program::Parse(int argc, const char* const* argv) {
  std::vector<const char*> args(argv, argv + argc);
  if (impl_->helpVerbs && argc > 1 && std::string_view(argv[1]) == "help") {
    // "help VERB" is "VERB --help"; "help" alone the program's help.
    args.erase(args.begin() + 1);
    args.push_back("--help");
    return Parse(static_cast<int>(args.size()), args.data());
  }
  if (impl_->helpVerbs && argc > 1 && std::string_view(argv[1]) == "version") {
    args[1] = "--version";
    return Parse(static_cast<int>(args.size()), args.data());
  }
  // Options before the verb are the verb's ("veridon-cd -v verify cd"): the
  // verb moves to the front. The first argument that names a verb is taken
  // for it; "--" ends the search, as it ends the options.
  if (!impl_->verbs.empty() && argc > 2 && argv[1][0] == '-') {
    for (int i = 2; i < argc && std::string_view(argv[i]) != "--"; ++i) {
      if (!impl_->IsVerb(argv[i])) continue;
      std::rotate(args.begin() + 1, args.begin() + i, args.begin() + i + 1);
      return Parse(static_cast<int>(args.size()), args.data());
    }
  }
  // A first argument that is no option and no verb is named as such, rather
  // than as an argument that CLI11 did not expect.
  if (!impl_->verbs.empty() && argc > 1 && argv[1][0] != '-') {
    if (!impl_->IsVerb(argv[1])) return UsageError(std::string("unknown verb '") + argv[1] + "'");
  }
  try {
    impl_->app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return WriteOutput(*this, impl_->app.help()) ? kExitSuccess : kExitTrouble;
  } catch (const CLI::CallForVersion& e) {
    return WriteOutput(*this, std::string(e.what()) + "\n") ? kExitSuccess : kExitTrouble;
  } catch (const CLI::RequiredError& e) {
    // CLI11 checks for missing arguments before unknown ones; an unknown
    // option is the likelier fault ("search CD --bogus"), so it is named.
    const std::vector<std::string> extra = impl_->Current().remaining();
    if (!extra.empty()) return UsageError("unknown option or argument '" + extra.front() + "'");
    if (impl_->Chosen() == nullptr && !impl_->verbs.empty()) return UsageError("a verb is needed");
    return UsageError(Lowered(e.what()));
  } catch (const CLI::ExtrasError& e) {
    std::vector<std::string> extra = impl_->Current().remaining();
    extra.erase(std::remove(extra.begin(), extra.end(), "--"), extra.end());
    if (extra.empty()) {
      // After "--" CLI11 keeps the extra arguments to itself and names them
      // only in its message, the last first ("... not expected: b a").
      const std::string text = e.what();
      const std::size_t colon = text.find(": ");
      if (colon != std::string::npos) {
        std::istringstream words(text.substr(colon + 2));
        for (std::string word; words >> word;) {
          if (word != "--") extra.insert(extra.begin(), word);
        }
      }
    }
    if (!extra.empty()) return UsageError("unknown option or argument '" + extra.front() + "'");
    return UsageError(Lowered(e.what()));
  } catch (const CLI::ParseError& e) {
    return UsageError(Lowered(e.what()));
  }
  return std::nullopt;
}

// Empty before Parse and for a program without verbs.
std::string Program::ChosenVerb() const {
  const CLI::App* chosen = impl_->Chosen();
  return chosen == nullptr ? std::string() : chosen->get_name();
}

void Program::PrintError(std::string_view message) const {
  // One line, whatever the message quotes: a message may carry bytes read from
  // a file (a class name taken from a PDF holds line ends), and those must
  // neither break the line nor move the terminal's cursor.
  std::string line = impl_->Prefix() + ": ";
  for (const char c : message) {
    // Plain char may be signed, and bytes from 0x80 up would then count as below 0x20 and be
    // escaped. As unsigned they pass through, which keeps UTF-8 text readable.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else if (c == '\t') {
      line += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      static const char kHex[] = "0123456789ABCDEF";
      line += "\\x";
      // High half first, then low: the escape byte 0x1B gives 1 and 11, written as \x1B.
      line.push_back(kHex[byte >> 4]);
      line.push_back(kHex[byte & 15]);
    } else {
      line.push_back(c);
    }
  }
  line += "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int Program::UsageError(std::string_view message) const {
  PrintError(message);
  const CLI::App& current = impl_->Current();
  const std::string text =
      WrapLines("usage: " + impl_->name + " " + impl_->formatter->synopsis.at(&current) + "\nTry '" +
                    impl_->Prefix() + " --help' for more information.\n",
                impl_->formatter->get_column_width());
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitTrouble;
}

StatusLine::StatusLine() {
  const char* term = std::getenv("TERM");
  escape_ = term != nullptr && *term != '\0' && std::string_view(term) != "dumb";
}

std::string StatusLine::Rewrite(std::string_view text) {
  std::string out = "\r";
  out += text;
  const std::size_t columns = Columns(text);
  if (escape_) {
    out += "\x1b[K";
  } else if (columns < shown_) {
    // Blanks over the rest of the old text, then back to the new one's end.
    out += std::string(shown_ - columns, ' ');
    out += "\r";
    out += text;
  }
  shown_ = columns;
  return out;
}

bool WriteOutput(const Program& program, std::string_view text) {
  // The flush belongs to the check: output is buffered, so a full disk may show up only when the
  // buffer is written out.
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!ok) {
    // Saved at once, because building the message could change errno before strerror reads it.
    const int error = errno;
    program.PrintError(std::string("cannot write the output: ") + std::strerror(error));
  }
  return ok;
}

}  // namespace veridon::cli
