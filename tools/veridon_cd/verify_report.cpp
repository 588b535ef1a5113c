/*
 * Turns the result of a finished verification into text for people and for scripts, reading only
 * its arguments and printing nothing itself. A finding's kind is first put into words, then joined
 * with its path and detail in Windows-1252. That one text feeds both outputs: converted to UTF-8
 * as a line of its own, or handed still unconverted to JsonString as the message. The verdict
 * follows the verified flag alone; the findings only alter its wording.
 */
#include "tools/veridon_cd/verify_report.h"

#include "formats/JsonDump.h"
#include "platform/ansi.h"

namespace veridon::cd {
namespace {

using Kind = CheckFinding::Kind;

// What is wrong with the finding's file, in words; the finding's detail (the
// system's or the reader's reason) follows where there is one.
std::string Problem(const CheckFinding& f) {
  // Without a default case, a compiler that warns about unhandled enumerators can point out a kind
  // added later; until then it gets the general sentence below the switch.
  switch (f.kind) {
    case Kind::Missing: return "missing from the disc";
    case Kind::NotARegularFile: return "not a regular file (a folder, a device or a pipe stands in its place)";
    case Kind::NotListed: return "not in the signed manifest, although the menu needs it";
    case Kind::Altered: return "damaged or changed: its content does not match the signed manifest";
    case Kind::Unreadable: return "cannot be read";
    case Kind::PathOutside: return "a path outside the disc, named by the signed manifest";
    case Kind::DoesNotDecode: return "does not decode with keyspace.pub (signed with another key, or damaged)";
    case Kind::NoManifest: return "decodes to no readable manifest";
    case Kind::NothingToCheck: return "the signed manifest lists no file to check";
    case Kind::TemporaryFolder:
      // One kind covers two cases, told apart by the path: empty means the folder itself,
      // otherwise it names the leftover.
      return f.path.empty() ? "the temporary folder cannot be used"
                            : "left in the temporary folder by an earlier run, and cannot be deleted";
  }
  return "fails the verification";
}

// The finding's line in Windows-1252, as its path and detail are.
std::string FindingText(const CheckFinding& finding) {
  std::string line;
  // An empty path or detail takes its colon with it: path "A.TXT", kind Unreadable and detail
  // "denied" give "A.TXT: cannot be read: denied".
  if (!finding.path.empty()) line = finding.path + ": ";
  line += Problem(finding);
  if (!finding.detail.empty()) line += ": " + finding.detail;
  return line;
}

}  // namespace

// VerifyJson puts these codes between quotes without escaping, so they must contain no quote or
// backslash.
const char* ProblemCode(Kind kind) {
  switch (kind) {
    case Kind::Missing: return "missing";
    case Kind::NotARegularFile: return "not_a_file";
    case Kind::NotListed: return "not_listed";
    case Kind::Altered: return "altered";
    case Kind::Unreadable: return "unreadable";
    case Kind::PathOutside: return "path_outside";
    case Kind::DoesNotDecode: return "does_not_decode";
    case Kind::NoManifest: return "no_manifest";
    case Kind::NothingToCheck: return "nothing_to_check";
    case Kind::TemporaryFolder: return "temporary_folder";
  }
  return "unknown";
}

std::string FindingLine(const CheckFinding& finding) { return AnsiToUtf8(FindingText(finding)); }

std::string VerdictLine(const VerifyOutcome& outcome) {
  if (!outcome.verified) {
    // The checks stop at the first fault: a disc can have more than one.
    return outcome.findings.empty() ? "the CD did not verify"
                                    : "the CD did not verify (the check stops at its first fault)";
  }
  const CheckCoverage& c = outcome.coverage;
  // A sample that covers the whole list counts as a full check: 40 of 40 gives "all 40 files
  // checked" even without --all, while 61 of 312 goes on to the sample wording.
  if (outcome.allFiles || c.checkedFiles >= c.listedFiles) {
    return "the CD verified: all " + std::to_string(c.listedFiles) + " files checked";
  }
  // A sample can miss a damaged file: say how much was read, and how to read all.
  return "the CD verified: " + std::to_string(c.checkedFiles) + " of " + std::to_string(c.listedFiles) +
         " files checked (those the menu needs and a random sample); --all checks every one";
}

std::string VerifyJson(const VerifyOutcome& outcome) {
  std::string findings;
  for (const CheckFinding& f : outcome.findings) {
    // The text gathered so far is empty only at the first finding, so each later one starts with a
    // comma.
    findings += std::string(findings.empty() ? "\n" : ",\n") + "    {\"problem\": \"" + ProblemCode(f.kind) +
                "\", \"file\": " + JsonString(f.path) + ", \"detail\": " + JsonString(f.detail) +
                ", \"message\": " + JsonString(FindingText(f)) + "}";
  }
  // Without findings the brackets close as "[]". VerifyImage strips the final line break before
  // nesting the object.
  return std::string("{\n") + "  \"verified\": " + (outcome.verified ? "true" : "false") + ",\n" +
         "  \"all_files\": " + (outcome.allFiles ? "true" : "false") + ",\n" +
         "  \"files_listed\": " + std::to_string(outcome.coverage.listedFiles) + ",\n" +
         "  \"files_checked\": " + std::to_string(outcome.coverage.checkedFiles) + ",\n" +
         "  \"findings\": [" + findings + (findings.empty() ? "" : "\n  ") + "]\n}\n";
}

}  // namespace veridon::cd
