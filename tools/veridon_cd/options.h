// The command line of a verb: options and positional arguments in order.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {

// Walks a verb's arguments in order. An option named in valued takes the next
// argument as its value, one named in flags stands alone (its value is
// empty); either goes to onOption. Any other argument that starts with '-' is
// an unknown option, the rest go to onPositional. Wrong options are
// UsageErrors; the callbacks may throw their own.
inline void ScanArgs(const std::vector<std::string>& args, std::initializer_list<std::string_view> valued,
                     std::initializer_list<std::string_view> flags,
                     const std::function<void(const std::string& option, const std::string& value)>& onOption,
                     const std::function<void(const std::string& arg)>& onPositional) {
  const auto named = [](std::initializer_list<std::string_view> names, const std::string& arg) {
    for (std::string_view name : names) {
      if (arg == name) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (named(valued, a)) {
      if (i + 1 >= args.size()) throw UsageError{a + " needs a value"};
      onOption(a, args[++i]);
    } else if (named(flags, a)) {
      onOption(a, std::string());
    } else if (!a.empty() && a[0] == '-') {
      throw UsageError{"unknown option '" + a + "'"};
    } else {
      onPositional(a);
    }
  }
}

}  // namespace veridon::cd
