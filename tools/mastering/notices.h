// The licence and notices of the software in the menu programs (NOTICES.txt
// at the root of the source tree), which travel on every disc that carries
// one of the programs.
#pragma once

#include <filesystem>
#include <string_view>

namespace veridon::edition {

// NOTICES.txt as it was when this program was built, with "\n" line ends.
std::string_view NoticesText();

// Writes kNoticesFile into the CD root `root` when a menu program (veridon.exe
// or veridon) is at its root, replacing a file of that name from the source;
// with Windows line ends, so that Notepad on an old Windows shows its lines.
// Returns whether it wrote the file.
bool WriteNotices(const std::filesystem::path& root);

}  // namespace veridon::edition
