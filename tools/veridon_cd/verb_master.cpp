// veridon-cd master SRC OUT --key KEY.pem [--passphrase-file F] [--iso FILE] [--volume-id ID] [--date D]
//   [--force] [--stop-share S] [--threads N] [--program FILE]...
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal.h"
#include "tools/mastering/master.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {
namespace {

// Declares the arguments of the master verb and returns the closure that carries it out. The
// parser writes straight into one shared argument block, which the closure reads when it is run
// after parsing. The closure checks and converts what arrived as plain text, attaches a progress
// display if there is a terminal, and hands the whole job to edition::MasterCd. A wrong volume id
// or date ends the run as a UsageError before MasterCd is called.
VerbRun DefineMaster(cli::Command& line) {
  struct Args {
    std::string src, out, key, iso, passphraseFile, date;
    std::vector<std::string> programs;
    edition::MasterOptions options;
  };
  // Shared, since this function returns before the command line is parsed: the copy held by the
  // closure keeps the parser's targets alive.
  auto a = std::make_shared<Args>();
  line.Argument("SRC", a->src, "the source tree")
      .Argument("OUT", a->out, "the CD root to build; must not exist or be an empty folder")
      .Text("--key", a->key, "KEY.pem", "the private key that signs the manifest", true)
      .Text("--passphrase-file", a->passphraseFile, "F",
            "the passphrase of a signing key that is protected by one: the first line of F")
      .Text("--iso", a->iso, "FILE",
            "also an ISO 9660 image with Joliet and Rock Ridge names, read back and verified once written")
      .Text("--volume-id", a->options.volumeId, "ID", "the image's volume id: 1 to 16 of A-Z, 0-9, _ (default VERIDON)")
      .Text("--date", a->date, "D",
            "the disc's date: seconds since 1970, or YYYY-MM-DD[Thh:mm[:ss]] in UTC (default: SOURCE_DATE_EPOCH, "
            "else now); the same source, key, options and date give the same CD root and image")
      .Flag("--force", a->options.force, "replace an earlier CD root and image (ones that master wrote)")
      .Number("--stop-share", a->options.stopShare, {0, 1, true}, "S",
              "a word in at least this share of the proclamations is a stop word (default 0.8)")
      .Number("--threads", a->options.threads, {1, 1024}, "N", "threads to work with (default: one per core)")
      .Texts("--program", a->programs, "FILE",
             "a menu program (veridon.exe, veridon) to put at the disc's root in place of the source's; "
             "may be given more than once")
      .Footer("The source tree that master reads, what it adds, and the steps from the key to a pressed disc: "
              "/usr/share/doc/veridon/docs/PUBLISHING.md and the SOURCE TREE section of veridon-cd(1).");
  return [a] {
    edition::MasterOptions& options = a->options;
    options.iso = a->iso;
    options.programs.assign(a->programs.begin(), a->programs.end());
    // Checked even without --iso, so a bad id is refused whether or not an image is made.
    if (!edition::ValidVolumeId(options.volumeId)) {
      throw UsageError{"the volume id \"" + options.volumeId + "\" is not 1 to 16 of the characters A-Z, 0-9 and _"};
    }
    // --date wins, and SOURCE_DATE_EPOCH is then not even looked at. A variable that is set but
    // empty counts as absent; with neither, options.date stays as it was.
    if (!a->date.empty()) {
      options.date = edition::ParseDiscDate(a->date);
      if (!options.date) throw UsageError{"the date \"" + a->date + "\" is neither seconds since 1970 nor YYYY-MM-DD"};
    } else if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
      options.date = edition::ParseDiscDate(epoch);
      if (!options.date) throw UsageError{"SOURCE_DATE_EPOCH \"" + std::string(epoch) + "\" is no date in seconds"};
    }
    // Without the option no passphrase is set; unlike ArchivePassphrase, this does not fall back
    // to the build setting.
    if (!a->passphraseFile.empty()) options.keyPassphrase = ReadPassphraseFile(a->passphraseFile);
    if (IsTerminal(StandardStream::Error)) {
      // Copies of the callback share one StatusLine through the pointer, so they all rewrite the
      // same line.
      options.progress = [line = std::make_shared<cli::StatusLine>()](std::string_view step, std::size_t done,
                                                                       std::size_t total) {
        std::string text = "master: " + std::string(step);
        // Pads to 16 columns so that the counts line up: "master: index" has 13 characters and
        // gets 3 spaces. The max keeps resize from cutting off a longer step name.
        text.resize(std::max<std::size_t>(text.size(), 16), ' ');
        text += " " + std::to_string(done) + " of " + std::to_string(total);
        std::fputs(line->Rewrite(text).c_str(), stderr);
        if (done == total) std::fputs(line->End().c_str(), stderr);
      };
    }
    edition::MasterCd(a->src, a->out, a->key, options);
    // The autorun files start the menu from the disc's root; a disc without the
    // program starts only an installed one (Linux) or nothing (Windows).
    const std::filesystem::path src(a->src);
    // Reached only once MasterCd has returned without throwing. The note changes nothing about the
    // exit status, and any --program silences it.
    if (options.programs.empty() && !std::filesystem::exists(src / "veridon") &&
        !std::filesystem::exists(src / "veridon.exe")) {
      std::fprintf(stderr,
                   "veridon-cd master: note: no menu program (veridon, veridon.exe) at the root of the source; "
                   "the disc's autorun files will find none on it\n");
    }
    return cli::kExitSuccess;
  };
}

}  // namespace

// Main calls the define function of every verb on each run, whichever is chosen, so DefineMaster
// may only declare; the work belongs in its closure.
const Verb kMasterVerb{"master",
                       "master SRC OUT --key KEY.pem [--passphrase-file F] [--iso FILE] [--volume-id ID] [--date D] "
                       "[--force] [--stop-share S] [--threads N] [--program FILE]...",
                       "builds the CD root OUT from the source tree SRC: indexes, data archive, signed manifest",
                       &DefineMaster};

}  // namespace veridon::cd
