/*
 * Judges the names and paths of a disc by the rules of Windows: the two fault functions return a
 * phrase for a message, or an empty string when nothing is wrong, and a third folds letter case so
 * that clashing names compare equal.
 */
#include "tools/mastering/disc_names.h"

#include <array>

#include "platform/ansi.h"
#include "platform/cdpath.h"

namespace veridon::edition {
namespace {

std::string Quote(char c) { return std::string("\"") + c + "\""; }

}  // namespace

std::string DiscNameFault(std::string_view name) {
  for (const char c : name) {
    // As unsigned, the characters from 0x80 up are not negative and so do not pass for control
    // characters where char is signed.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20) return "a control character, which Windows does not allow in a name";
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) {
      return "the character " + Quote(c) + ", which Windows does not allow in a name";
    }
    if (c == ';') return "the character \";\", which the disc's Joliet names replace";
  }
  // An empty name has no last character to look at.
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return std::string("a ") + (name.back() == '.' ? "dot" : "blank") + " at the end, which Windows drops";
  }
  if (IsWindowsDeviceName(name)) return "a Windows device name, which Windows opens as the device";
  // Every character of the code page is one UTF-16 unit in the Joliet tree.
  if (name.size() > kJolietNameLimit) {
    return std::to_string(name.size()) + " characters, more than the " + std::to_string(kJolietNameLimit) +
           " that the disc's Joliet names keep";
  }
  return {};
}

std::string DiscPathFault(std::string_view cdPath) {
  // Exactly 256 characters still pass; 257 are refused.
  if (cdPath.size() <= kCdPathLimit) return {};
  return "a path of " + std::to_string(cdPath.size()) + " characters, more than the " +
         std::to_string(kCdPathLimit) + " that Windows opens on a CD";
}

std::string WindowsNameKey(std::string_view name) { return AnsiUpperCase(name); }

}  // namespace veridon::edition
