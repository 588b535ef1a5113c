#include "platform/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "scratch.h"

namespace veridon {
namespace {

using test::ScratchDir;
using test::TmpDirOverride;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::filesystem::path OwnFolder(const ScratchDir& cd) {
  return cd.root() / ("veridon-" + std::to_string(geteuid()));
}

mode_t ModeOf(const std::filesystem::path& p) {
  // lstat looks at a link itself and not at its target. The mask drops the file type and keeps the
  // permission and special bits.
  struct stat st;
  EXPECT_EQ(lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(SystemTempDir, CreatesAPrivateFolderUnderTmpdir) {
  ScratchDir cd;
  TmpDirOverride tmp(cd.root());
  const std::filesystem::path dir = SystemTempDir();
  EXPECT_EQ(dir, OwnFolder(cd) / "");
  EXPECT_TRUE(std::filesystem::is_directory(OwnFolder(cd)));
  EXPECT_EQ(ModeOf(OwnFolder(cd)), 0700u);
  // Asking again finds the same folder.
  EXPECT_EQ(SystemTempDir(), dir);
}

TEST(SystemTempDir, TrailingSlashOfTmpdirAndRelativeTmpdir) {
  ScratchDir cd;
  {
    TmpDirOverride tmp(cd.root().string() + "/");
    EXPECT_EQ(SystemTempDir(), OwnFolder(cd) / "");
  }
  // A relative $TMPDIR would put the folder into the current directory (the
  // CD); /tmp is taken instead.
  TmpDirOverride relative("relative");
  EXPECT_EQ(SystemTempDir().string().rfind("/tmp/veridon-", 0), 0u);
  EXPECT_FALSE(std::filesystem::exists(cd.root() / "relative"));
}

TEST(SystemTempDir, SetsAWrongModeRight) {
  ScratchDir cd;
  TmpDirOverride tmp(cd.root());
  std::filesystem::create_directory(OwnFolder(cd));
  // Set by chmod, since the mode given at creation is narrowed by the umask.
  chmod(OwnFolder(cd).c_str(), 0777);
  SystemTempDir();
  EXPECT_EQ(ModeOf(OwnFolder(cd)), 0700u);
}

TEST(SystemTempDir, RefusesALinkOrAFile) {
  ScratchDir cd;
  TmpDirOverride tmp(cd.root());
  cd.Mkdir("elsewhere");
  std::filesystem::create_directory_symlink(cd.root() / "elsewhere", OwnFolder(cd));
  EXPECT_THROW(SystemTempDir(), EFileError);
  // The folder the link points to is left as it was.
  EXPECT_EQ(ModeOf(cd.root() / "elsewhere") & 0700, 0700u);
  // Removes the link only, which frees the name for the regular file.
  std::filesystem::remove(OwnFolder(cd));
  cd.Write(OwnFolder(cd).filename());
  EXPECT_THROW(SystemTempDir(), EFileError);
}

TEST(SystemTempDir, RefusesAFolderOfAnotherOwner) {
  // Only a privileged process may give a folder away, so the case can't be set up otherwise.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  ScratchDir cd;
  TmpDirOverride tmp(cd.root());
  std::filesystem::create_directory(OwnFolder(cd));
  ASSERT_EQ(chown(OwnFolder(cd).c_str(), 12345, 12345), 0);
  try {
    SystemTempDir();
    FAIL() << "accepted a folder of another user";
  } catch (const EFileError& e) {
    EXPECT_NE(std::string(e.what()).find("another user"), std::string::npos) << e.what();
  }
}

std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TRunFolder, EachRunHasAPrivateFolderOfItsOwnThatGoesWithItsFiles) {
  ScratchDir temp;
  std::filesystem::path first;
  {
    TRunFolder a(temp.root());
    TRunFolder b(temp.root());
    first = a.Path();
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_EQ(a.Path().parent_path(), temp.root());
    EXPECT_EQ(a.Path().filename().string().rfind(TRunFolder::kPrefix, 0), 0u) << a.Path();
    EXPECT_EQ(ModeOf(a.Path()), 0700u);
    temp.Write(a.Path() / "registry.zip");
    temp.Write(a.Path() / "registry.raw");
  }
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_THAT(NamesIn(temp.root()), IsEmpty());
}

// A run that was cut off (a child process that ends without removing its
// folder) leaves its folder with its files; the next run removes it. The
// folder of a run that still goes stays, and so does anything that only has
// such a name: a file, a link to a folder (not followed), and a folder that
// an ended run left with a folder inside (its files go).
TEST(TRunFolder, RemovesTheFoldersOfEndedRunsOnly) {
  ScratchDir temp;
  const pid_t child = fork();
  if (child == 0) {
    try {
      auto* cutOff = new TRunFolder(temp.root());
      std::ofstream(cutOff->Path() / "registry.zip") << "left behind";
      std::filesystem::create_directory(cutOff->Path() / "inside");
    } catch (...) {
      _exit(2);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::vector<std::string> left = NamesIn(temp.root());
  ASSERT_EQ(left.size(), 1u);
  const std::filesystem::path ended = temp.root() / left[0];
  std::filesystem::remove(ended / "inside");
  const std::filesystem::path endedWithFolder = temp.root() / (std::string(TRunFolder::kPrefix) + "kept");
  std::filesystem::copy(ended, endedWithFolder);
  temp.Mkdir(endedWithFolder / "inside");
  temp.Write(endedWithFolder / "registry.raw");
  temp.Write(std::string(TRunFolder::kPrefix) + "file");
  const std::filesystem::path elsewhere = temp.root() / "elsewhere";
  std::filesystem::copy(ended, elsewhere);
  std::filesystem::create_directory_symlink(elsewhere, temp.root() / (std::string(TRunFolder::kPrefix) + "link"));

  TRunFolder running(temp.root());
  temp.Write(running.Path() / "registry.zip");
  EXPECT_FALSE(std::filesystem::exists(ended));
  EXPECT_THAT(NamesIn(endedWithFolder), ElementsAre("inside"));
  EXPECT_THAT(NamesIn(elsewhere), ElementsAre(".lock", "registry.zip"));
  EXPECT_TRUE(std::filesystem::is_regular_file(temp.root() / (std::string(TRunFolder::kPrefix) + "file")));

  TRunFolder next(temp.root());
  EXPECT_THAT(NamesIn(running.Path()), ElementsAre(".lock", "registry.zip"));
}

}  // namespace
}  // namespace veridon
