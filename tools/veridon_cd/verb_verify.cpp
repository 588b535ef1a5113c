// veridon-cd verify CDROOT [--all] [--json] [--verbose]: the menu's CD
// verification without windows. Status and progress go to stdout, and the
// verdict: on stdout when the CD verifies (with how much of it was checked),
// on stderr after one line per finding when it does not; with --json only
// the JSON of verify_report.h, on stdout. The diagnostics (with --verbose) go
// to stderr. The exit status is 0 when the CD verifies, 1 when it does not
// and 2 when it cannot be checked.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "app/state.h"
#include "formats/Containers.h"
#include "platform/ansi.h"
#include "platform/debuglog.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/stream.h"
#include "platform/tempdir.h"
#include "platform/terminal.h"
#include "tools/mastering/disc_image.h"
#include "tools/veridon_cd/verbs.h"
#include "tools/veridon_cd/verify_report.h"
#include "verify/autorun_check.h"

namespace veridon::cd {
namespace {

// The diagnostic channel printed on stderr, one line a message. Scopes are
// shown as their entering and leaving, so that a failed check is visible by
// the scope it did not leave.
class StderrTransport : public DebugTransport {
 public:
  // beforeLine ends an open status line on the terminal first.
  explicit StderrTransport(std::function<void()> beforeLine) : beforeLine_(std::move(beforeLine)) {}

  void Send(const DebugRecord& record) override {
    std::string line;
    switch (record.kind) {
      case DebugKind::EnterScope: line = "enter " + record.text; break;
      case DebugKind::LeaveScope: line = "leave " + record.text; break;
      case DebugKind::Error: line = "error: " + record.text; break;
      case DebugKind::Message: line = record.text; break;
    }
    if (record.hasData) line += ": " + record.data;
    beforeLine_();
    std::cerr << AnsiToUtf8(line) << std::endl;
  }

 private:
  std::function<void()> beforeLine_;
};

// The progress window on a terminal: one line that is rewritten while stdout
// is a terminal, otherwise a line per new status text.
class TerminalStatus : public StatusSink {
 public:
  // quiet: nothing on stdout but what the verb prints at the end (--json).
  explicit TerminalStatus(bool quiet) : tty_(IsTerminal(StandardStream::Output)), quiet_(quiet) {}

  void UpdateStatus(const std::u16string& text, std::int32_t percent) override {
    if (quiet_) return;
    const std::string status = AnsiToUtf8(Utf16ToAnsi(text));
    const int shown = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    if (tty_) {
      std::cout << line_.Rewrite(std::string("[") + (shown < 10 ? "  " : shown < 100 ? " " : "") +
                                 std::to_string(shown) + "%] " + status)
                << std::flush;
      NoteWriteError();
      open_ = true;
    } else if (status != last_) {
      std::cout << "[" << shown << "%] " << status << "\n" << std::flush;
      NoteWriteError();
    }
    last_ = status;
  }

  void HideStatusDialog() override { EndLine(); }

  void EndLine() {
    if (open_) std::cout << line_.End() << std::flush;
    NoteWriteError();
    open_ = false;
  }

  // The reason of the first failed write, 0 while every write succeeded. It is
  // kept at once: by the end of the run errno says something else.
  int WriteError() const { return writeError_; }

 private:
  void NoteWriteError() {
    if (!std::cout && writeError_ == 0) writeError_ = errno != 0 ? errno : EIO;
  }

  bool tty_;
  bool quiet_;
  cli::StatusLine line_;
  int writeError_ = 0;
  bool open_ = false;
  std::string last_;
};

struct VerifyArgs {
  std::string root;
  bool verbose = false;
  bool json = false;
  bool joliet = false, rockRidge = false;
  CheckOptions options;
};

// One run of the verification, of the current directory or of `source`.
VerifyOutcome VerifyOnce(VerifyArgs& a, CdSource* source) {
  CheckOptions options = a.options;
  options.source = source;

  // The pipeline's temporary files have fixed names; a folder of this run's
  // own keeps two verifications at once (or the menu) from taking each
  // other's files.
  // An interrupt removes it too (with the decoded manifest in it), also one
  // that comes while it is being made; declared first, so that it is
  // deregistered only after the folder has gone.
  std::filesystem::path folder;
  // The base of the temporary folders as it was, for the next run.
  struct RestoreBase {
    std::filesystem::path base = TempBase();
    ~RestoreBase() { SetTempBase(base); }
  } restoreBase;
  TRemoveOnInterrupt removeOnInterrupt;
  removeOnInterrupt.Create([&] {
    try {
      folder = CreateUniqueFolder(restoreBase.base, "veridon-verify-");
    } catch (const EFileError& e) {
      throw UnreadableData("cannot make a temporary folder: " + AnsiToUtf8(e.what()));
    }
    return folder;
  });
  struct RemoveTemp {
    std::filesystem::path path;
    ~RemoveTemp() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } removeTemp{folder};
  SetTempBase(folder);

  RegisterContainerClasses();
  TerminalStatus status(a.json);
  // The diagnostics only when asked for, as for the searches.
  if (a.verbose) DebugLog.SetTransport(std::make_shared<StderrTransport>([&status] { status.EndLine(); }));
  // Headless: the operations for the main thread run on this one.
  VerifyOutcome outcome;
  outcome.allFiles = options.hashAll;
  TCheckInstallation check(status, std::move(options));
  check.Execute();
  status.EndLine();
  DebugLog.SetTransport(nullptr);  // the transport refers to status
  if (status.WriteError() != 0) {
    throw OutputError(std::string("cannot write the output: ") + std::strerror(status.WriteError()));
  }
  // A temporary folder that could not be written left the CD unchecked: no
  // verdict, but data that cannot be written (exit 2), the folder named.
  for (const CheckFinding& finding : check.Findings) {
    if (finding.kind == CheckFinding::Kind::TemporaryFolder && !IsInstallationFailed()) {
      throw UnreadableData("the temporary folder " + AnsiToUtf8(DisplayNativePath(restoreBase.base)) +
                           " cannot be written, the CD was not checked: " + AnsiToUtf8(finding.detail));
    }
  }
  outcome.verified = !IsInstallationFailed();
  outcome.findings = std::move(check.Findings);
  outcome.coverage = check.Coverage;
  return outcome;
}

// An image is verified in each of its trees as its readers' systems read
// the pressed disc, every tree with the same checks and messages as a CD
// root; the disc verifies when every tree does. As JSON: an object with the
// outcome of each tree checked, {"joliet": {...}, "rock_ridge": {...}}.
int VerifyImage(VerifyArgs& a, const std::filesystem::path& image) {
  std::vector<edition::DiscTree> trees;
  if (a.joliet || !a.rockRidge) trees.push_back(edition::DiscTree::Joliet);
  if (a.rockRidge || !a.joliet) trees.push_back(edition::DiscTree::RockRidge);
  bool verified = true;
  std::string json;
  for (edition::DiscTree tree : trees) {
    std::unique_ptr<CdSource> source;
    try {
      source = edition::OpenDiscImage(image, tree);
    } catch (const EFileError& e) {
      throw UnreadableData(AnsiToUtf8(e.what()));
    }
    const std::string name(edition::DiscTreeName(tree));
    if (!a.json) Print("veridon-cd verify: the " + name + "\n");
    InstallationFailed = false;
    const VerifyOutcome outcome = VerifyOnce(a, source.get());
    verified = verified && outcome.verified;
    if (a.json) {
      std::string one = VerifyJson(outcome);
      while (!one.empty() && one.back() == '\n') one.pop_back();
      json += std::string(json.empty() ? "{" : ", ") + "\"" + (tree == edition::DiscTree::Joliet ? "joliet" : "rock_ridge") +
              "\": " + one;
    } else if (outcome.verified) {
      Print("veridon-cd verify: " + name + ": " + VerdictLine(outcome) + "\n");
    } else {
      std::fflush(stdout);
      for (const CheckFinding& finding : outcome.findings) std::cerr << "veridon-cd verify: " << FindingLine(finding) << "\n";
      std::cerr << "veridon-cd verify: " << name << ": " << VerdictLine(outcome) << "\n";
    }
  }
  if (a.json) Print(json + "}\n");
  return verified ? cli::kExitSuccess : cli::kExitFailure;
}

int Verify(VerifyArgs& a) {
  const std::string& root = a.root;
  std::error_code error;
  const std::filesystem::path path(root);
  if (std::filesystem::is_regular_file(path, error)) return VerifyImage(a, path);
  if (a.joliet || a.rockRidge) throw UsageError{"--joliet and --rock-ridge choose a tree of an image, not of a CD root"};
  std::filesystem::current_path(path, error);
  if (error) throw UnreadableData("cannot enter the CD root " + root + ": " + error.message());
  const VerifyOutcome outcome = VerifyOnce(a, nullptr);
  const int exitStatus = outcome.verified ? cli::kExitSuccess : cli::kExitFailure;
  if (a.json) {
    Print(VerifyJson(outcome));
    return exitStatus;
  }
  if (!outcome.verified) {
    std::vector<std::string> reasons;
    for (const CheckFinding& finding : outcome.findings) reasons.push_back(FindingLine(finding));
    throw VerbMessage{exitStatus, VerdictLine(outcome), std::move(reasons)};
  }
  Print("veridon-cd verify: " + VerdictLine(outcome) + "\n");
  return exitStatus;
}

VerbRun DefineVerify(cli::Command& line) {
  auto a = std::make_shared<VerifyArgs>();
  line.Argument("CDROOT", a->root, "the root folder of the CD, or an ISO 9660 image of it")
      .Flag("--all", a->options.hashAll, "check every listed file instead of 50 samples")
      .Flag("--joliet", a->joliet, "of an image, only the Joliet tree (as Windows reads the disc)")
      .Flag("--rock-ridge", a->rockRidge, "of an image, only the Rock Ridge tree (as Linux reads the disc)")
      .Flag("--json", a->json, "print the verdict, what was checked and each finding as JSON on stdout")
      .Flag("-v,--verbose", a->verbose, "the verification's diagnostic messages on stderr");
  return [a] { return Verify(*a); };
}

}  // namespace

const Verb kVerifyVerb{"verify", "verify CDROOT|IMAGE [--all] [--joliet|--rock-ridge] [--json] [--verbose]",
                       "checks a CD against its signed manifest as the menu does; exit 0 when it verifies",
                       &DefineVerify};

}  // namespace veridon::cd
