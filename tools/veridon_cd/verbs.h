// The verbs of veridon-cd. Each verb is a file of its own that registers
// itself with a static VerbRegistration.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veridon::cd {

struct Verb {
  std::string_view name;
  std::string_view usage;    // "dump FILE"
  std::string_view summary;  // one line for the help text
  // Arguments after the verb, as given (UTF-8). Returns the exit status. An
  // exception that escapes is printed as the one line on stderr, exit 1.
  int (*run)(const std::vector<std::string>& args);
};

struct VerbRegistration {
  explicit VerbRegistration(const Verb& verb);
};

const std::vector<Verb>& RegisteredVerbs();

// A file named on the command line (UTF-8), as a path of the system's code
// page. A name with characters that Windows-1252 lacks cannot be said in it:
// it is refused rather than turned into "?", which the case-insensitive
// lookup could match to some other file.
std::string PathArgument(const std::string& utf8);

// Thrown for a wrong command line: the message and the verb's usage go to
// stderr, exit 2.
struct UsageError {
  std::string message;
};

}  // namespace veridon::cd
