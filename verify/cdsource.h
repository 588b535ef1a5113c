// Where the verification reads a CD when it is not the folder of the current
// directory: a disc image read in place (the publisher's tool reads an ISO
// image's Joliet or Rock Ridge tree, as Windows or Linux would read the disc
// pressed from it). The menu always reads the current directory.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cdpath.h"
#include "platform/stream.h"

namespace veridon {

class CdSource {
 public:
  virtual ~CdSource() = default;
  // What a CD path (inside the CD: CdPathStaysInside holds) names, found as
  // the reader's system finds it: the exact name, else one that differs only
  // in letter case.
  virtual CdEntryKind Kind(std::string_view path) = 0;
  // Opens a file that Kind finds as File, for reading from its start; raises
  // EFileError (naming the path) when it cannot be read. A source may be used
  // by one thread at a time only.
  virtual std::unique_ptr<TStream> Open(std::string_view path) = 0;
  // The CD's entries as WalkCdTree lists a folder's.
  virtual std::vector<std::string> Walk() = 0;
};

}  // namespace veridon
