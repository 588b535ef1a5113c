// veridon-cd: masters a CD of the edition and runs its searches and its
// verification without windows.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>

#include "platform/ansi.h"
#include "platform/output_file.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {

std::vector<Verb>& VerbTable() {
  static std::vector<Verb> verbs;
  return verbs;
}

VerbRegistration::VerbRegistration(const Verb& verb) { VerbTable().push_back(verb); }

const std::vector<Verb>& RegisteredVerbs() { return VerbTable(); }

std::string PathArgument(const std::string& utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  if (AnsiToUtf8(ansi) != utf8) {
    throw UsageError{"cannot name the file \"" + utf8 + "\": its name has characters outside Windows-1252"};
  }
  return ansi;
}

namespace {

void PrintHelp(std::ostream& out) {
  auto verbs = RegisteredVerbs();
  std::sort(verbs.begin(), verbs.end(), [](const Verb& a, const Verb& b) { return a.name < b.name; });
  out << "usage: veridon-cd VERB [ARGS...]\n\nverbs:\n";
  for (const auto& v : verbs) out << "  " << v.usage << "\n      " << v.summary << "\n";
}

}  // namespace
}  // namespace veridon::cd

int main(int argc, char** argv) {
  using namespace veridon::cd;
  if (argc < 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "help") {
    PrintHelp(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 2 : 0;
  }
  const std::string_view name = argv[1];
  const auto& verbs = RegisteredVerbs();
  const auto it = std::find_if(verbs.begin(), verbs.end(), [&](const Verb& v) { return v.name == name; });
  if (it == verbs.end()) {
    std::cerr << "veridon-cd: unknown verb '" << name << "'\n";
    PrintHelp(std::cerr);
    return 2;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  try {
    return it->run(args);
  } catch (const UsageError& e) {
    std::cerr << e.message << "\nusage: veridon-cd " << it->usage << "\n";
    return 2;
  } catch (const std::exception& e) {
    // Messages are Windows-1252, but those that name native files by their own
    // names are UTF-8 already.
    const bool utf8 = dynamic_cast<const veridon::Utf8Message*>(&e) != nullptr;
    std::cerr << (utf8 ? std::string(e.what()) : veridon::AnsiToUtf8(e.what())) << "\n";
    return 1;
  }
}
