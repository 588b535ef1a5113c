// Joins PDF documents that cairo's PDF surface wrote into one.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace veridon::edition {

class EPdfJoinError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One document with the pages of all `parts` in order. The objects of each
// part are kept as they are (its pages, their content, its fonts) under new
// numbers; one page tree holds all pages; the document information is the
// first part's. Only the form cairo writes is accepted: a classic
// cross-reference table, a catalog with nothing but its page tree, one flat
// page tree. EPdfJoinError for anything else.
std::string JoinPdfDocuments(const std::vector<std::string>& parts);

}  // namespace veridon::edition
