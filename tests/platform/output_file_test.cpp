/*
 * Checks that an output file appears under its name only after Commit, and that CheckOutputPath
 * refuses places where writing would hit an input. TOutputFile writes to a partial file beside the
 * target; Commit puts it in place, and destruction without Commit removes it. The tests look at
 * the folder itself, by contents and number of entries, so leftovers show up too.
 */
#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace veridon {
namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::size_t Entries(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder)) ++n;
  return n;
}

TEST(OutputFile, WrittenBesideAndPutInPlaceOnlyWhenComplete) {
  test::TempFolder folder;
  const fs::path out = folder.path() / "out.bin";
  {
    TOutputFile file(out, {});
    file.Write("half", 4);
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(file.PartialPath().parent_path(), folder.path());
  }  // abandoned, as when the work throws
  EXPECT_EQ(Entries(folder.path()), 0u);

  TOutputFile file(out, {});
  file.Write("whole", 5);
  file.Commit();
  EXPECT_EQ(Read(out), "whole");
  // The object is still alive here, so it is Commit and not the destructor that leaves no partial
  // file behind.
  EXPECT_EQ(Entries(folder.path()), 1u);
}

TEST(OutputFile, AFileThatAppearsWhileWritingIsNotReplaced) {
  test::TempFolder folder;
  const fs::path out = folder.path() / "out.bin";
  TOutputFile file(out, {});
  file.Write("new", 3);
  // The file turns up after the constructor has run, so only Commit can notice it.
  Write(out, "someone else's");
  EXPECT_THROW(file.Commit(), EOutputError);
  EXPECT_EQ(Read(out), "someone else's");
}

TEST(OutputFile, RulesFollowLinksAndOtherSpellings) {
  test::TempFolder folder;
  const fs::path dir = folder.path();
  fs::create_directories(dir / "src/sub");
  fs::create_directory(dir / "sub");
  Write(dir / "in.pem", "key");
  fs::create_symlink(dir / "in.pem", dir / "link.pem");
  // A hard link has a path of its own and nothing to resolve; only comparing the files themselves
  // reveals it as the input.
  fs::create_hard_link(dir / "in.pem", dir / "hard.pem");
  fs::create_directory_symlink(dir / "src", dir / "src-link");
  const OutputRules rules{{dir / "in.pem"}, {dir / "src"}, true};
  struct Case {
    fs::path out;
    bool allowed;
  } const cases[] = {
      {dir / "in.pem", false},
      {dir / "link.pem", false},
      {dir / "hard.pem", false},
      {dir / "sub/../in.pem", false},
      {dir / "src/x.iso", false},
      {dir / "src-link/sub/x.iso", false},
      {dir / "src", false},
      {dir / "srcx.iso", true},
      {dir / "new.iso", true},
      {dir / "no-such-folder/new.iso", false},
  };
  for (const Case& c : cases) {
    if (c.allowed) {
      EXPECT_NO_THROW(CheckOutputPath(c.out, rules)) << c.out;
    } else {
      EXPECT_THROW(CheckOutputPath(c.out, rules), EOutputError) << c.out;
    }
  }
  OutputRules noReplace = rules;
  noReplace.replace = false;
  // fs::exists follows links and would report nothing here, so the check must look at the link
  // itself.
  fs::create_symlink(dir / "nowhere", dir / "dangling.iso");
  EXPECT_THROW(CheckOutputPath(dir / "dangling.iso", noReplace), EOutputError);
  EXPECT_EQ(Read(dir / "in.pem"), "key");
}

}  // namespace
}  // namespace veridon
