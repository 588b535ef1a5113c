/*
 * Adds the notices to a CD root that holds a menu program, so it must run after the programs are
 * in place.
 */
#include "tools/mastering/notices.h"

#include <string>
#include <system_error>

#include "platform/ansi.h"
#include "platform/stream.h"
#include "tools/mastering/cd_tree.h"

namespace veridon::edition {
namespace fs = std::filesystem;

bool WriteNotices(const fs::path& root) {
  std::error_code ec;
  // With `ec`, a failed lookup counts as no program instead of throwing.
  const bool carriesProgram = fs::is_regular_file(NativePath(root, kWindowsProgram), ec) ||
                              fs::is_regular_file(NativePath(root, kLinuxProgram), ec);
  if (!carriesProgram) return false;
  const std::string_view text = NoticesText();
  std::string crlf;
  // Reserves for one added "\r" per 32 characters; shorter lines just make the string grow.
  crlf.reserve(text.size() + text.size() / 32);
  for (const char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const fs::path path = NativePath(root, kNoticesFile);
  fs::create_directories(path.parent_path());
  WriteWholeFile(Utf8ToAnsi(path.string()), crlf);
  return true;
}

}  // namespace veridon::edition
