// veridon-debugview's command line and its refusal to take the channel from
// a viewer that is listening, run as the program itself.
#include <gtest/gtest.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/debugwire.h"
#include "platform/stream.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "veridon_config.h"

namespace veridon {
namespace {

test::ToolResult RunViewer(const test::TempFolder& dir, std::vector<std::string> args) {
  return test::RunTool(VERIDON_BINARY_DIR "/tools/veridon-debugview", dir.path(), std::move(args));
}

TEST(DebugViewProgram, HelpVersionAndWrongCommandLines) {
  test::TempFolder dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;
    std::string errStart;
  } const cases[] = {
      {{"--help"}, 0, "Usage: veridon-debugview [SOCKET]\n", ""},
      {{"-h"}, 0, "Usage: veridon-debugview [SOCKET]\n", ""},
      {{"--version"}, 0, std::string("veridon-debugview ") + config::kVersion + "\n", ""},
      // Neither an option nor a second argument is taken for a socket path.
      {{"--bogus"}, 2, "", "veridon-debugview: "},
      {{"a.sock", "b.sock"}, 2, "", "veridon-debugview: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const test::ToolResult r = RunViewer(dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart);
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
    if (c.errStart.empty()) {
      EXPECT_EQ(r.err, "");
    }
    if (c.status == 2) {
      EXPECT_NE(r.err.find("usage: veridon-debugview [SOCKET]\n"), std::string::npos) << r.err;
    }
  }
}

TEST(DebugViewProgram, ASecondViewerRefusesAndNamesTheOneListening) {
  test::TempFolder dir;
  const std::string path = (dir.path() / "debugview.sock").string();
  DebugReceiver first(path);
  // A viewer that took the channel would listen until ended: timeout ends it
  // (status 124), so that the fault fails the test instead of hanging it.
  const test::ToolResult r =
      test::RunTool("/usr/bin/timeout", dir.path(), {"60", VERIDON_BINARY_DIR "/tools/veridon-debugview", path});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "veridon-debugview: Another viewer is listening at \"" + path + "\"; it keeps the channel\n");
  // The first still has the channel.
  auto transport = MakeSocketTransport(path);
  DebugRecord record;
  record.text = "to the first";
  transport->Send(record);
  const auto got = first.Receive(30000);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->record.text, "to the first");
}

// Ended by Ctrl+C, SIGTERM or its terminal closing (SIGHUP), the viewer ends
// cleanly and takes its socket with it, so that the next one starts at once.
TEST(DebugViewProgram, EndsCleanlyOnEachEndingSignalAndRemovesItsSocket) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    test::TempFolder dir;
    const std::string path = (dir.path() / "debugview.sock").string();
    const std::string program = VERIDON_BINARY_DIR "/tools/veridon-debugview";
    const std::string err = (dir.path() / "stderr.txt").string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // Listening once it has said so.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline &&
           ReadWholeFile(err).find("listening at") == std::string::npos) {
      std::this_thread::yield();
    }
    ASSERT_TRUE(std::filesystem::exists(path));
    ::kill(pid, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

}  // namespace
}  // namespace veridon
