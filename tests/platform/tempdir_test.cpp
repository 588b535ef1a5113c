/*
 * Checks that SystemTempDir yields a folder of mode 0700 named after the effective user, below
 * $TMPDIR or else /tmp, with a backslash at the end. Each test points $TMPDIR into its own scratch
 * folder and prepares what SystemTempDir will find at that name: nothing, a loose mode, a link, a
 * file or a folder of another owner.
 */
#include "platform/tempdir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/stream.h"
#include "scratch.h"

namespace veridon {
namespace {

using test::ScratchDir;
using test::TmpDirOverride;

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
  const std::string dir = SystemTempDir();
  EXPECT_EQ(dir, OwnFolder(cd).string() + "\\");
  EXPECT_TRUE(std::filesystem::is_directory(OwnFolder(cd)));
  EXPECT_EQ(ModeOf(OwnFolder(cd)), 0700u);
  // Asking again finds the same folder.
  EXPECT_EQ(SystemTempDir(), dir);
}

TEST(SystemTempDir, TrailingSlashOfTmpdirAndRelativeTmpdir) {
  ScratchDir cd;
  {
    TmpDirOverride tmp(cd.root().string() + "/");
    EXPECT_EQ(SystemTempDir(), OwnFolder(cd).string() + "\\");
  }
  // A relative $TMPDIR would put the folder into the current directory (the
  // CD); /tmp is taken instead.
  TmpDirOverride relative("relative");
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(SystemTempDir().rfind("/tmp/veridon-", 0), 0u);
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

}  // namespace
}  // namespace veridon
