#include "tools/mastering/disc_names.h"

#include <array>

#include "platform/ansi.h"

namespace veridon::edition {
namespace {

bool IsDeviceName(std::string_view name) {
  // Windows takes the part before the first dot, without the blanks at its
  // end, as the device: "nul.txt" and "COM1 .pdf" are devices too.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  const std::string upper = AnsiUpperCase(base);
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (upper == device) return true;
  }
  if (upper.size() != 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
  const auto digit = static_cast<unsigned char>(upper[3]);
  // 1 to 9, and the superscripts ¹ ² ³ of the code page, which Windows reads as digits here.
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

std::string Quote(char c) { return std::string("\"") + c + "\""; }

}  // namespace

std::string DiscNameFault(std::string_view name) {
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return "a control character, which Windows does not allow in a name";
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return "the character " + Quote(c) + ", which Windows does not allow in a name";
    }
    if (c == ';') return "the character \";\", which the disc's Joliet names replace";
  }
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return std::string("a ") + (name.back() == '.' ? "dot" : "blank") + " at the end, which Windows drops";
  }
  if (IsDeviceName(name)) return "a Windows device name, which Windows opens as the device";
  // Every character of the code page is one UTF-16 unit in the Joliet tree.
  if (name.size() > kJolietNameLimit) {
    return std::to_string(name.size()) + " characters, more than the " + std::to_string(kJolietNameLimit) +
           " that the disc's Joliet names keep";
  }
  return {};
}

std::string DiscPathFault(std::string_view cdPath) {
  if (cdPath.size() <= kCdPathLimit) return {};
  return "a path of " + std::to_string(cdPath.size()) + " characters, more than the " +
         std::to_string(kCdPathLimit) + " that Windows opens on a CD";
}

std::string WindowsNameKey(std::string_view name) { return AnsiUpperCase(name); }

}  // namespace veridon::edition
