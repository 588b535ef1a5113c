// The walk of a CD tree that the verification and the mastering share.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace veridon {

// Lists a CD tree from its root: for each folder, every name in the order the
// file system returns it, skipping names that begin with ".", names whose
// first 8 characters are "keyspace", and the names "registry.raw" and
// "registry.sig" (exact, case-sensitive). A file is listed by its path
// relative to the root ("02_Contents\Content.pdf"); a folder as ">" followed
// by its relative path, and is then walked before the next name. A link is
// listed as a file, whatever it points to, and never followed.
// root is a path as in platform/cdpath.h; "." is the current directory.
std::vector<std::string> WalkCdTree(std::string_view root = ".");

// Whether the walk leaves out a name (Windows-1252), as above.
bool WalkSkips(std::string_view name);

}  // namespace veridon
