// Where the menu finds its CD.
#include "app/kwtools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;

struct RootCase {
  const char* name;
  const char* currentHolds;  // nullptr: nothing; a path ending in "/": a folder of that name
  const char* programHolds;
  bool programFolderKnown;
  bool programChosen;
};

void Hold(const fs::path& folder, const char* what) {
  fs::create_directories(folder);
  if (what == nullptr) return;
  const fs::path path = folder / what;
  if (path.filename().empty()) {
    fs::create_directories(path);
    return;
  }
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << "x";
}

class ChooseCdRootTest : public ::testing::TestWithParam<RootCase> {};

TEST_P(ChooseCdRootTest, TheCurrentDirectoryUnlessOnlyTheProgramsFolderHoldsTheCd) {
  const RootCase& c = GetParam();
  test::TempFolder folder("veridon-root");
  // Named as a reader may name them: the choice must not depend on the letters.
  const fs::path current = folder.path() / u8"Рабочий стол";
  const fs::path program = folder.path() / u8"光盘 Δίσκος";
  Hold(current, c.currentHolds);
  Hold(program, c.programHolds);
  const fs::path chosen(ChooseCdRoot(current, c.programFolderKnown ? program : fs::path()));
  EXPECT_EQ(chosen, c.programChosen ? program : current);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, ChooseCdRootTest,
    ::testing::Values(
        RootCase{"StartedOnTheCd", "registry.sig", "registry.sig", true, false},
        RootCase{"StartedElsewhere", nullptr, "registry.sig", true, true},
        RootCase{"ProgramFolderWithTheDataArchiveOnly", nullptr, "05_Veridon/data.zip", true, true},
        RootCase{"CurrentWithTheDataArchiveOnly", "05_Veridon/data.zip", "registry.sig", true, false},
        RootCase{"ProgramFolderWithAnotherLetterCase", "notes.txt", "REGISTRY.SIG", true, true},
        // The installed program (/usr/bin) holds no CD: as before.
        RootCase{"NeitherHoldsACd", "notes.txt", nullptr, true, false},
        RootCase{"ProgramFolderUnknown", nullptr, "registry.sig", false, false},
        // A folder of that name is no control file.
        RootCase{"FoldersOfTheNamesAreNoCd", nullptr, "registry.sig/", true, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace veridon
