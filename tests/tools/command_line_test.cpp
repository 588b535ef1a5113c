// The command line of veridon-cd: help and version everywhere, errors in one
// form, the one number parser, "--", and output that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "platform/stream.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "tools/cli/cli.h"
#include "veridon_config.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;

using Result = test::ToolResult;

// Gives each test its own scratch folder, which holds the files made through P and also the
// stdout.txt and stderr.txt of the tool. Each Run overwrites those two, so a test works with the
// strings in the Result, and its own files need other names.
class CommandLine : public ::testing::Test {
 protected:
  Result Run(std::vector<std::string> args, const std::string& stdoutFile = {}) const {
    return test::RunVeridonCd(dir_.path(), std::move(args), stdoutFile);
  }
  fs::path P(const std::string& name) const { return dir_.path() / name; }

  test::TempFolder dir_;
};

// One list drives the help, the top help and the completion tests, so a verb added here is checked
// in all three.
const std::vector<std::string> kVerbs = {"sample", "master", "keygen",   "keyfile", "encrypt-control", "decrypt-control",
                                         "verify", "manifest", "dump", "search",  "themes"};

TEST_F(CommandLine, HelpAndVersionOnEveryVerbAndAtTheTop) {
  const std::string version = std::string("veridon-cd ") + config::kVersion + "\n";
  struct Case {
    std::vector<std::string> args;
    std::string outStart;
  };
  // The loop below adds four cases for each of the 11 verbs to these six, so 50 processes are
  // started.
  std::vector<Case> cases = {
      {{"--help"}, "Usage: veridon-cd VERB"}, {{"-h"}, "Usage: veridon-cd VERB"},
      {{"help"}, "Usage: veridon-cd VERB"},   {{"help", "dump"}, "Usage: veridon-cd dump FILE\n"},
      {{"--version"}, version},               {{"version"}, version},
  };
  for (const std::string& verb : kVerbs) {
    cases.push_back({{verb, "--help"}, "Usage: veridon-cd " + verb + " "});
    cases.push_back({{verb, "-h"}, "Usage: veridon-cd " + verb + " "});
    cases.push_back({{verb, "--version"}, version});
    // Help wins over arguments that are wrong or missing.
    cases.push_back({{verb, "--bogus", "--help"}, "Usage: veridon-cd " + verb + " "});
  }
  for (const Case& c : cases) {
    const Result r = Run(c.args);
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(r.status, 0);
    // Only the start is compared, which leaves the rest of the help text free to change. An output
    // shorter than outStart fails the comparison, since substr cuts at the end instead of
    // throwing.
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(r.err, "");
  }
  // The top help lists every verb.
  const std::string help = Run({"--help"}).out;
  // The line break and the indent before the name make sure that the verb has its own line in the
  // list; a mention within a sentence does not count.
  for (const std::string& verb : kVerbs) EXPECT_NE(help.find("\n  " + verb + " "), std::string::npos) << verb;
}

TEST_F(CommandLine, WrongCommandLinesReadAlike) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;  // the message on stderr
    std::string usage;      // the usage line after it
  } const cases[] = {
      {{}, "veridon-cd: a verb is needed", "usage: veridon-cd VERB [OPTIONS] [ARGS...]"},
      {{"bogus"}, "veridon-cd: unknown verb 'bogus'", "usage: veridon-cd VERB [OPTIONS] [ARGS...]"},
      {{"--bogus"}, "veridon-cd: unknown option or argument '--bogus'", "usage: veridon-cd VERB [OPTIONS] [ARGS...]"},
      {{"verify", "cd", "--fast"}, "veridon-cd verify: unknown option or argument '--fast'",
       "usage: veridon-cd verify CDROOT|IMAGE [--all] [--joliet|--rock-ridge]"},
      {{"dump"}, "veridon-cd dump: FILE is required", "usage: veridon-cd dump FILE"},
      {{"search", "cd", "--bogus"}, "veridon-cd search: unknown option or argument '--bogus'",
       "usage: veridon-cd search CDROOT TEXT"},
      {{"dump", "a", "b"}, "veridon-cd dump: unknown option or argument 'b'", "usage: veridon-cd dump FILE"},
      // After "--" an argument too many is named alike.
      {{"verify", "cd", "--", "--all"}, "veridon-cd verify: unknown option or argument '--all'",
       "usage: veridon-cd verify CDROOT|IMAGE [--all] [--joliet|--rock-ridge]"},
      {{"dump", "--", "a", "b"}, "veridon-cd dump: unknown option or argument 'b'", "usage: veridon-cd dump FILE"},
      {{"master", "src", "cd"}, "veridon-cd master: --key is required", "usage: veridon-cd master SRC OUT"},
      // One number parser: the same refusal from every verb.
      {{"sample", "out", "--threads", "1e1"},
       "veridon-cd sample: --threads: a whole number from 1 to 1024, not '1e1'", "usage: veridon-cd sample OUT"},
      {{"master", "src", "cd", "--key", "k.pem", "--threads", "1e1"},
       "veridon-cd master: --threads: a whole number from 1 to 1024, not '1e1'", "usage: veridon-cd master SRC"},
      {{"master", "src", "cd", "--key", "k.pem", "--stop-share", "0"},
       "veridon-cd master: --stop-share: a number above 0 and at most 1, not '0'", "usage: veridon-cd master SRC"},
      {{"sample", "out", "--proclamations", "10000"},
       "veridon-cd sample: --proclamations: a whole number from 1 to 9999, not '10000'",
       "usage: veridon-cd sample OUT"},
      {{"sample", "out", "--seed"}, "veridon-cd sample: ", "usage: veridon-cd sample OUT"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, c.firstLine.size()), c.firstLine) << r.err;
    const std::size_t secondLine = r.err.find('\n') + 1;
    EXPECT_EQ(r.err.substr(secondLine, c.usage.size()), c.usage) << r.err;
  }
  EXPECT_FALSE(fs::exists(P("out")));
}

// Options before the verb are the verb's, as after it.
TEST_F(CommandLine, OptionsBeforeTheVerbAreTheVerbs) {
  const std::string nowhere = P("nowhere").string();
  const std::string cannotEnter = "cannot enter the CD root " + nowhere;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;
    std::string errStart;
  } const cases[] = {
      {{"-v", "verify", nowhere}, 2, "", "veridon-cd verify: " + cannotEnter},
      {{"--all", "--verbose", "verify", nowhere}, 2, "", "veridon-cd verify: " + cannotEnter},
      {{"--bogus", "verify", nowhere}, 2, "", "veridon-cd verify: unknown option or argument '--bogus'\n"},
      {{"--help", "dump"}, 0, "Usage: veridon-cd dump FILE\n", ""},
      {{"-v", "help", "search"}, 0, "Usage: veridon-cd search CDROOT TEXT", ""},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
  }
}

// Every help and usage line fits a terminal of 80 columns; a line that would
// not is broken with its continuation under the text it continues.
TEST_F(CommandLine, HelpAndUsageLinesFitEightyColumns) {
  std::vector<std::vector<std::string>> commandLines = {{"--help"}, {"bogus"}};
  for (const std::string& verb : kVerbs) {
    commandLines.push_back({verb, "--help"});
    commandLines.push_back({verb, "--bogus-option"});
  }
  // The viewer's help comes from the same formatter.
  commandLines.push_back({"veridon-debugview", "--help"});
  for (const auto& args : commandLines) {
    const Result r = args[0] == "veridon-debugview"
                         ? test::RunTool(VERIDON_BINARY_DIR "/tools/veridon-debugview", dir_.path(), {args[1]})
                         : Run(args);
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    EXPECT_FALSE(r.out.empty() && r.err.empty());
    std::istringstream lines(r.out + r.err);
    for (std::string line; std::getline(lines, line);) {
      const auto columns = std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
      EXPECT_LE(columns, 80) << line;
    }
  }
  const std::string master = Run({"master", "--help"}).out;
  // A usage line is broken between the options, never inside "[--iso FILE]".
  std::istringstream usage(master.substr(0, master.find("\n\n")));
  for (std::string line; std::getline(usage, line);) {
    EXPECT_EQ(std::count(line.begin(), line.end(), '['), std::count(line.begin(), line.end(), ']')) << line;
  }
  // The option's description goes on in its own column.
  EXPECT_NE(master.find("  --program FILE          a menu program (veridon.exe, veridon) to put at the\n"
                        "                          disc's root"),
            std::string::npos)
      << master;
}

// A progress line rewritten in place clears what a longer line before left:
// with ESC [ K, or on a dumb terminal with blanks.
TEST(StatusLine, ClearsTheRestOfTheOldLine) {
  struct Case {
    bool escape;
    std::vector<std::string> texts;
    std::string bytes;
  } const cases[] = {
      {true, {"[ 5%] long text", "[35%] short"}, "\r[ 5%] long text\x1B[K\r[35%] short\x1B[K"},
      {false, {"[ 5%] long text", "[35%] short"}, "\r[ 5%] long text\r[35%] short    \r[35%] short"},
      {false, {"short", "longer text"}, "\rshort\rlonger text"},
      // Columns, not bytes: "Ü" is one.
      {false, {"\xC3\x9C" "ber", "ab"}, "\r\xC3\x9C" "ber\rab  \rab"},
  };
  for (const Case& c : cases) {
    cli::StatusLine line(c.escape);
    std::string bytes;
    for (const std::string& text : c.texts) bytes += line.Rewrite(text);
    EXPECT_EQ(bytes, c.bytes) << c.texts.back();
  }
  // After the line's end a new line starts with nothing to clear.
  cli::StatusLine line(false);
  line.Rewrite("a longer text");
  EXPECT_EQ(line.End(), "\n");
  EXPECT_EQ(line.Rewrite("short"), "\rshort");
}

TEST(StatusLine, TakesTheEscapeWhereTermIsAnyButDumb) {
  const char* saved = std::getenv("TERM");
  const std::string before = saved ? saved : "";
  struct Case {
    const char* term;  // nullptr: unset
    bool escape;
  } const cases[] = {{"xterm-256color", true}, {"linux", true}, {"dumb", false}, {"", false}, {nullptr, false}};
  for (const Case& c : cases) {
    if (c.term) {
      ::setenv("TERM", c.term, 1);
    } else {
      ::unsetenv("TERM");
    }
    cli::StatusLine line;
    EXPECT_EQ(line.Rewrite("x").find('\x1B') != std::string::npos, c.escape) << (c.term ? c.term : "(unset)");
  }
  if (saved) {
    ::setenv("TERM", before.c_str(), 1);
  } else {
    ::unsetenv("TERM");
  }
}

// The menu answers --help and --version without a display, so that they work
// over ssh and that its manual page can be made from them.
TEST(MenuProgram, HelpAndVersionWorkWithoutADisplay) {
  const std::string program = VERIDON_BINARY_DIR "/app/veridon";
  if (!fs::exists(program)) GTEST_SKIP() << "built without the menu";
  test::TempFolder dir;
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= " + program;
  struct Case {
    const char* args;
    std::string out;
  } const cases[] = {
      {" --help", "Usage: veridon\n"},
      {" -h", "Usage: veridon\n"},
      {" --version", std::string("veridon ") + config::kVersion + "\n"},
  };
  for (const Case& c : cases) {
    const Result r = test::RunTool("/bin/sh", dir.path(), {"-c", command + c.args});
    EXPECT_EQ(r.status, 0) << c.args << ": " << r.err;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.args;
    EXPECT_EQ(r.err, "") << c.args;
  }
}

TEST_F(CommandLine, ReadFailuresAndWriteFailuresAreErrorsWithAMessage) {
  RegisterContainerClasses();
  DSet set;
  set.Add(std::string("WORD"));
  TObjStream::WriteObjectToFile(P("kws.od").string(), &set, 0);

  // A good run on the same file comes first, so that the failure after it can only come from the
  // output.
  const Result ok = Run({"dump", P("kws.od").string()});
  EXPECT_EQ(ok.status, 0) << ok.err;

  // On Linux /dev/full opens normally and refuses each write with "no space". Short output can sit
  // in a buffer until it is flushed, so the tool has to check the flush too, or it would end with
  // 0.
  const Result full = Run({"dump", P("kws.od").string()}, "/dev/full");
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "veridon-cd dump: cannot write the output: No space left on device\n");

  const Result help = Run({"dump", "--help"}, "/dev/full");
  EXPECT_EQ(help.status, 2);
  EXPECT_EQ(help.err, "veridon-cd dump: cannot write the output: No space left on device\n");

  const Result missing = Run({"dump", P("missing.od").string()});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("veridon-cd dump: ", 0), 0u) << missing.err;
  // Exactly one line break means that no usage line follows, unlike after a wrong command line,
  // though both end with status 2.
  EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;

  // A file that is no object stream: its first bytes are read as a class
  // name, line ends and an escape sequence included; the message stays one line.
  WriteWholeFile(P("letter.pdf").string(), "\x0CPDF\r\n\x1B[2J1 0");
  // The leading byte 0x0C is 12, the number of bytes after it, and the message names just those
  // 12. Carriage return, line feed and escape must come out spelled as text; copied raw, ESC[2J
  // would clear the terminal that shows the error.
  const Result pdf = Run({"dump", P("letter.pdf").string()});
  EXPECT_EQ(pdf.status, 2);
  EXPECT_EQ(pdf.err, "veridon-cd dump: Cannot read - unregistered class (PDF\\r\\n\\x1B[2J1 0).\n");
}

// What bash offers with the completion file for a line typed so far (its
// last word being completed).
std::string Completions(const std::string& typed) {
  // Does by hand what bash does before it calls a completion function. $1 is the tool and $2 the
  // typed text; read drops a blank at the end, so an empty word is added for it. "verify cd -"
  // gives four words and COMP_CWORD 3, "" gives two words and COMP_CWORD 1.
  const std::string script = "source '" VERIDON_SOURCE_DIR "/tools/completion/veridon-cd'; read -ra w <<< \"$2\"; "
                             "[[ -z $2 || $2 == *' ' ]] && w+=(''); COMP_WORDS=(\"$1\" \"${w[@]}\"); "
                             "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _veridon_cd; echo \"${COMPREPLY[*]}\"";
  // The script stands between single quotes for the shell of popen, so each quote in it becomes
  // '\'' (close, escaped quote, open again). The typed text goes in as it is and must not contain
  // a single quote.
  const std::string command = "bash -c '" + std::regex_replace(script, std::regex("'"), "'\\''") + "' _ '" +
                              VERIDON_BINARY_DIR "/tools/veridon-cd' '" + typed + "'";
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

TEST(Completion, OffersTheVerbsAndTheOptionsOfTheVerbTyped) {
  struct Case {
    const char* typed;
    const char* offered;
  } const cases[] = {
      {"ma", "master manifest\n"},
      {"master --k", "--key\n"},
      {"verify cd -", "--help --version --all --joliet --rock-ridge --json --verbose\n"},
      {"help s", "sample search\n"},
      {"--v", "--version\n"},
      // An option's value before the verb is not taken for the verb.
      {"--threads 8 ma", "master manifest\n"},
      {"--threads 8 master --k", "--key\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(Completions(c.typed), c.offered) << c.typed;
  // Every verb, the help and version verbs included.
  const std::string all = Completions("");
  for (const std::string& verb : kVerbs) EXPECT_NE(all.find(verb + " "), std::string::npos) << verb << ": " << all;
}

TEST(NumberParser, WholeAndRealNumbers) {
  // 0 can mark a refusal because the range starts at 1. The signs and the blank in front are cases
  // that strtoull would accept.
  struct Whole {
    const char* text;
    std::uint64_t value;  // 0: refused
  } const wholes[] = {
      {"1", 1},      {"1024", 1024}, {"010", 10},  // decimal, never octal
      {"0", 0},      {"1025", 0},    {"1e1", 0},  {"-1", 0}, {"+1", 0}, {" 1", 0}, {"1 ", 0},
      {"0x10", 0},   {"", 0},        {"1.0", 0},  {"99999999999999999999", 0},
  };
  for (const auto& c : wholes) {
    SCOPED_TRACE(c.text);
    if (c.value == 0) {
      EXPECT_THROW(cli::ParseWholeNumber(c.text, {1, 1024}), std::invalid_argument);
    } else {
      EXPECT_EQ(cli::ParseWholeNumber(c.text, {1, 1024}), c.value);
    }
  }
  // The top of the 64-bit range must come back exactly; a parser that went through double would
  // round it to 2^64.
  EXPECT_EQ(cli::ParseWholeNumber("18446744073709551615", {0, UINT64_MAX}), UINT64_MAX);

  // The range is above 0 and up to 1: "0" is refused and "1" accepted. "0x1p-1" is 0.5 to strtod
  // and still refused, and "nan" needs care because every ordering comparison with it is false.
  struct Real {
    const char* text;
    double value;  // 0: refused
  } const reals[] = {
      {"0.5", 0.5}, {"1", 1},   {"1e-1", 0.1}, {".25", 0.25}, {"0", 0},    {"0.0", 0}, {"1.01", 0},
      {"-0.5", 0},  {"+0.5", 0}, {"nan", 0},   {"inf", 0},    {"0x1p-1", 0}, {"", 0},  {"0.5x", 0},
  };
  for (const auto& c : reals) {
    SCOPED_TRACE(c.text);
    if (c.value == 0) {
      EXPECT_THROW(cli::ParseRealNumber(c.text, {0, 1, true}), std::invalid_argument);
    } else {
      EXPECT_DOUBLE_EQ(cli::ParseRealNumber(c.text, {0, 1, true}), c.value);
    }
  }
  // That "1e1" is refused is checked in the table above; this is about the text. It names no
  // option, since the command line puts "--threads: " in front of it.
  try {
    cli::ParseWholeNumber("1e1", {1, 1024});
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "a whole number from 1 to 1024, not '1e1'");
  }
}

}  // namespace
}  // namespace veridon
