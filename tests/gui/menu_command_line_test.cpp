// The menu program's command line: --help and --version without a display,
// and a start with no display that can be opened ends with one line and exit
// status 1, not with Qt's abort.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "veridon_config.h"

namespace veridon {
namespace {

// Sets or unsets environment variables for the test's lifetime.
class ScopedEnvironment {
 public:
  void Set(const char* name, const std::optional<std::string>& value) {
    const char* old = getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first, it->second->c_str(), 1);
      } else {
        unsetenv(it->first);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct MenuCase {
  const char* what;
  std::vector<std::string> args;
  std::optional<std::string> display;  // DISPLAY; nullopt: unset
  int status;
  std::string out;  // how standard output begins; empty: nothing on it
  std::string err;  // the whole of standard error
};

TEST(MenuCommandLine, AnswersWithoutADisplayAndEndsPlainlyWithoutOne) {
  const std::string menu = VERIDON_BINARY_DIR "/app/veridon";
  // The sanitizer builds build the tests alone.
  if (!std::filesystem::exists(menu)) GTEST_SKIP() << "no menu program in this build: " << menu;
  const std::string version = std::string("veridon ") + config::kVersion + "\n";
  const MenuCase cases[] = {
      {"--help without a display", {"--help"}, std::nullopt, 0, "Usage: veridon\n", ""},
      {"-h without a display", {"-h"}, std::nullopt, 0, "Usage: veridon\n", ""},
      {"--version without a display", {"--version"}, std::nullopt, 0, version, ""},
      {"no display at all", {}, std::nullopt, 1, "",
       "veridon: no display to show the menu on (DISPLAY and WAYLAND_DISPLAY are not set)\n"},
      // A display number that no server serves (far above those in use here).
      {"a display that cannot be opened", {}, std::string(":1987"), 1, "", "veridon: the display :1987 cannot be opened\n"},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScopedEnvironment environment;
    environment.Set("DISPLAY", c.display);
    environment.Set("WAYLAND_DISPLAY", std::nullopt);
    environment.Set("QT_QPA_PLATFORM", std::nullopt);
    test::TempFolder dir;
    const test::ToolResult r = test::RunTool(menu, dir.path(), c.args);
    EXPECT_EQ(r.status, c.status);  // -1: ended by a signal
    if (c.out.empty()) {
      EXPECT_EQ(r.out, "");
    } else {
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out);
    }
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      // Qt's own warnings about the display may come first; the last line is the menu's.
      ASSERT_GE(r.err.size(), c.err.size()) << r.err;
      EXPECT_EQ(r.err.substr(r.err.size() - c.err.size()), c.err) << r.err;
    }
  }
}

}  // namespace
}  // namespace veridon
