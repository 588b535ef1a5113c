// What veridon-cd verify says about a run of the verification: a line in
// plain English for each finding (the file and what is wrong with it), the
// verdict with how much of the CD was checked, and all of it as JSON.
#pragma once

#include <string>
#include <vector>

#include "verify/autorun_check.h"

namespace veridon::cd {

// How a run ended, as the report needs it.
struct VerifyOutcome {
  bool verified = false;
  bool allFiles = false;  // --all: every listed file, not a sample
  std::vector<CheckFinding> findings;
  CheckCoverage coverage;
};

// "07_HTML\0\0182.html: its content differs from ...", UTF-8, without the
// program's name.
std::string FindingLine(const CheckFinding& finding);

// "the CD verified: 61 of 312 files checked (...); --all checks every one",
// or "the CD did not verify ...".
std::string VerdictLine(const VerifyOutcome& outcome);

// The outcome as one JSON object (README, "verify --json"):
//   {"verified": bool, "all_files": bool, "files_listed": n, "files_checked": n,
//    "findings": [{"problem": code, "file": text, "detail": text, "message": text}, ...]}
std::string VerifyJson(const VerifyOutcome& outcome);

// The code of a finding in the JSON: "missing", "altered", ...
const char* ProblemCode(CheckFinding::Kind kind);

}  // namespace veridon::cd
