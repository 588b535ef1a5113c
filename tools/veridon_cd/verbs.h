// The verbs of veridon-cd. Each verb is a file of its own that defines one
// Verb; main.cpp holds the table of them, in the order the help lists them.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tools/cli/cli.h"

namespace veridon::cd {

// Runs a verb after its command line was read; returns the exit status. An
// exception that escapes is printed as "veridon-cd VERB: message" on stderr:
// UsageError with the usage line (exit 2), UnreadableData (exit 2), any other
// (exit 1).
using VerbRun = std::function<int()>;

struct Verb {
  const char* name;
  const char* synopsis;  // "verify CDROOT [--all] [--verbose]"
  const char* summary;   // one line for the help
  // Declares the verb's arguments and options on line, bound to variables
  // that the returned function reads when it runs.
  VerbRun (*define)(cli::Command& line);
  // Whether the verb may leave work in progress behind (files it writes,
  // programs it starts): its run then takes SIGINT, SIGTERM and SIGHUP on the
  // thread of CleanUpOnInterrupt. A verb that only reads ends by the signal's
  // default action, as it would with nothing to remove, and starts no thread.
  bool cleansUpOnInterrupt = true;
};

extern const Verb kSampleVerb;
extern const Verb kMasterVerb;
extern const Verb kKeygenVerb;
extern const Verb kKeyfileVerb;
extern const Verb kEncryptControlVerb;
extern const Verb kDecryptControlVerb;
extern const Verb kDumpVerb;
extern const Verb kManifestVerb;
extern const Verb kSearchVerb;
extern const Verb kThemesVerb;
extern const Verb kVerifyVerb;

// A file named on the command line (UTF-8), as a path of the system's code
// page. A name with characters that Windows-1252 lacks cannot be said in it:
// it is refused rather than turned into "?", which the case-insensitive
// lookup could match to some other file.
std::string PathArgument(const std::string& utf8);

// The passphrase in the file that --passphrase-file names (UTF-8): its first
// line, read no further than that. UnreadableData (exit 2) when the file
// cannot be read, when its first line is longer than kMaxPassphraseBytes, and
// when it is empty (an empty passphrase leaves a key file unenciphered).
inline constexpr std::size_t kMaxPassphraseBytes = 4096;
std::string ReadPassphraseFile(const std::string& file);
// The passphrase of the archive and of key files: the build setting, or with
// a --passphrase-file the first line of that file (ReadPassphraseFile).
std::string ArchivePassphrase(const std::string& passphraseFile);

// A wrong command line that only the verb can see: the message and the
// verb's usage go to stderr, exit 2.
struct UsageError {
  std::string message;
};

// Data that the verb needs and cannot read (a CD root that cannot be
// entered, an unreadable index or theme table): exit 2. The message is UTF-8.
struct UnreadableData : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Ends a verb with its message on stderr and the given exit status (a search
// without result, for one). The message is UTF-8; the reasons, if any, come
// before it, each on a line of its own in the same form.
struct VerbMessage {
  int status;
  std::string message;
  std::vector<std::string> reasons = {};
};

// Writes text on stdout; throws OutputError when that fails.
void Print(std::string_view text);

struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace veridon::cd
