// A disc image read in place as the readers' systems read the disc pressed
// from it: Windows by its Joliet tree, Linux by its Rock Ridge tree (ISO 9660
// images, read with libisofs). The publisher's tool verifies an image through
// it exactly as the menu verifies a disc.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "verify/cdsource.h"

namespace veridon::edition {

enum class DiscTree { Joliet, RockRidge };

// "Joliet tree (as Windows reads it)", "Rock Ridge tree (as Linux reads it)".
std::string_view DiscTreeName(DiscTree tree);

// Whether the file is an ISO 9660 image (its first volume descriptor, in the
// 17th sector, says "CD001"); false for a file that cannot be read.
bool IsIsoImage(const std::filesystem::path& file);

// One tree of an ISO 9660 image as the verification reads a CD. Its names are
// found as the reader's system finds them: the exact name, else the first of
// a folder's names that differs only in letter case. In the Rock Ridge tree
// the permissions are those of a reader who is not the files' owner: a file
// that others may not read cannot be opened ("Permission denied"), nothing
// is found below a folder that others may not search, and a folder that
// others may not read lists nothing. A link is no file there: the verification
// finds nothing to read where it stands. Joliet has neither.
// EFileError, the image named, when it cannot be read or has no such tree.
std::unique_ptr<CdSource> OpenDiscImage(const std::filesystem::path& image, DiscTree tree);

// The verification of both trees of an image, every listed file hashed, as
// `veridon-cd verify IMAGE --all` does it, its diagnostics taken instead of
// shown: none when both trees verify, else one line per tree that does not,
// naming the tree and what failed ("Missing File: 02_Contents\a_b.pdf").
// Its temporary files go into a folder of its own below TempBase().
std::vector<std::string> VerifyImageTrees(const std::filesystem::path& image);

}  // namespace veridon::edition
