// veridon-cd: masters a CD of the edition and runs its searches and its
// verification without windows.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/ansi.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "tools/cli/cli.h"
#include "tools/mastering/mastering_error.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {

std::string PathArgument(const std::string& utf8) {
  std::string ansi = Utf8ToAnsi(utf8);
  if (AnsiToUtf8(ansi) != utf8) {
    throw UsageError{"cannot name the file \"" + utf8 + "\": its name has characters outside Windows-1252"};
  }
  return ansi;
}

void Print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) {
    throw OutputError(std::string("cannot write the output: ") + std::strerror(errno));
  }
}

namespace {

// The verbs in the order the help lists them: making a CD, its keys, then
// reading one.
const Verb* const kVerbs[] = {
    &kSampleVerb, &kMasterVerb, &kKeygenVerb, &kKeyfileVerb, &kEncryptControlVerb, &kDecryptControlVerb,
    &kVerifyVerb, &kManifestVerb, &kDumpVerb, &kSearchVerb, &kThemesVerb,
};

// Ends the run: whatever is still buffered for stdout must reach it.
int Finish(const cli::Program& program, int status) {
  // errno names the reason only when this flush fails; a write that failed
  // earlier left the error flag and an errno that has changed since.
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    program.PrintError(std::string("cannot write the output: ") + std::strerror(errno != 0 ? errno : EIO));
    return cli::kExitTrouble;
  }
  return status;
}

int Main(int argc, char** argv) {
  cli::Program program("veridon-cd",
                       "The publisher's tool of the Veridon CD: makes a sample edition, masters a CD from a "
                       "source tree, and runs the menu's searches and its verification without windows.\n"
                       "Exit status: 0 done (found, verified), 1 no result or a CD that does not verify (or a "
                       "verb that could not finish), 2 a wrong command line or data that cannot be read or "
                       "written.",
                       "VERB [OPTIONS] [ARGS...]");
  std::vector<VerbRun> runs;
  for (const Verb* verb : kVerbs) {
    cli::Command line = program.AddVerb(verb->name, verb->synopsis, verb->summary);
    runs.push_back(verb->define(line));
  }
  program.AddHelpAndVersionVerbs();

  if (const auto status = program.Parse(argc, argv)) return *status;
  const std::string chosen = program.ChosenVerb();
  for (std::size_t i = 0; i < std::size(kVerbs); ++i) {
    if (chosen != kVerbs[i]->name) continue;
    // Before any thread exists: an interrupted verb removes its work in
    // progress. Reading the command line started none.
    if (kVerbs[i]->cleansUpOnInterrupt) CleanUpOnInterrupt();
    try {
      return Finish(program, runs[i]());
    } catch (const UsageError& e) {
      return program.UsageError(e.message);
    } catch (const VerbMessage& e) {
      for (const std::string& reason : e.reasons) program.PrintError(reason);
      program.PrintError(e.message);
      return Finish(program, e.status);
    } catch (const UnreadableData& e) {
      program.PrintError(e.what());
      return cli::kExitTrouble;
    } catch (const OutputError& e) {
      program.PrintError(e.what());
      return cli::kExitTrouble;
    } catch (const edition::EMasteringError& e) {
      // Every fault of the source tree, a line each.
      for (const std::string& fault : e.Faults()) program.PrintError(fault);
      return Finish(program, cli::kExitFailure);
    } catch (const std::exception& e) {
      // Messages are Windows-1252, but those that name native files by their
      // own names are UTF-8 already.
      const bool utf8 = dynamic_cast<const Utf8Message*>(&e) != nullptr;
      program.PrintError(utf8 ? std::string(e.what()) : AnsiToUtf8(e.what()));
      return Finish(program, cli::kExitFailure);
    }
  }
  return cli::kExitTrouble;
}

}  // namespace
}  // namespace veridon::cd

int main(int argc, char** argv) { return veridon::cd::Main(argc, argv); }
