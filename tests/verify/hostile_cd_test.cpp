// Discs made to hang the verification, to make it read outside the disc or to
// pass it although a listed file is not there: each one must end with a
// verdict, the CD failed, and nothing left in the temporary directory.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <tuple>

#include "tests/verify/test_cd.h"

namespace veridon::test {
namespace {

const std::string kAborted = "Critical Error! Verification aborted!|";

struct HostileCase {
  const char* name;
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(CdRecipe&)> recipe;          // before mastering; may be empty
  std::function<void(const fs::path& cd)> damage;  // after mastering; may be empty
  // The diagnostics, exactly; one that ends in "*" is the start of a message
  // whose data is the error's text.
  std::vector<std::string> messages;
  bool fails = true;
  // False for the runs that end before the checks (control pair refused):
  // they leave the progress window shown.
  bool hidesProgress = true;
};

void Replace(const fs::path& path) {
  fs::remove_all(path);
  fs::create_directories(path.parent_path());
}

std::function<void(const fs::path&)> Fifo(const std::string& cdPath) {
  return [cdPath](const fs::path& cd) {
    Replace(CdFile(cd, cdPath));
    ASSERT_EQ(::mkfifo(CdFile(cd, cdPath).c_str(), 0600), 0);
  };
}

std::function<void(const fs::path&)> Link(const std::string& cdPath, const std::string& target) {
  return [cdPath, target](const fs::path& cd) {
    Replace(CdFile(cd, cdPath));
    fs::create_symlink(target, CdFile(cd, cdPath));
  };
}

// Renames a file of the mastered disc (native relative paths, the new name as
// the file system's bytes).
std::function<void(const fs::path&)> Renamed(const std::string& from, const std::string& to) {
  return [from, to](const fs::path& cd) { fs::rename(cd / from, cd / to); };
}

std::function<void(const fs::path&)> Folder(const std::string& cdPath) {
  return [cdPath](const fs::path& cd) {
    Replace(CdFile(cd, cdPath));
    fs::create_directory(CdFile(cd, cdPath));
    WriteWholeFile((CdFile(cd, cdPath) / "inside").string(), "x");
  };
}

// A signed manifest that lists one more key, with a digest.
std::function<void(CdRecipe&)> ListedKey(const std::string& key) {
  return [key](CdRecipe& r) {
    r.editManifest = [key](DMap& m) { m.Insert(StreamValue::FromString(key), StreamValue::FromString(DigestOf("x"))); };
  };
}

HostileCase OutsideKey(const char* name, const std::string& key) {
  return {name, ListedKey(key), {}, {"Path outside the CD|" + key}};
}

const HostileCase kHostileCases[] = {
    // Nothing that a listed file or the control pair names may block a read.
    {"ListedFileIsAFifo", {}, Fifo("07_HTML\\0\\0183.html"), {"Missing File|07_HTML\\0\\0183.html"}},
    // A name that spells a letter in an overlong form is not the listed name.
    {"ListedNameWithAnOverlongLetter", {}, Renamed("setup.exe", "setup.\xC1\xA5xe"), {"Missing File|setup.exe"}},
    {"ImportantNameWithAnOverlongLetter", {}, Renamed("07_HTML/default.css", "07_HTML/d\xC1\xA5" "fault.css"),
     {"Missing File|07_HTML\\default.css"}},
    {"ListedFileLinksToADevice", {}, Link("05_Veridon\\data.zip", "/dev/zero"), {"Missing File|05_Veridon\\data.zip"}},
    {"ImportantFileIsAFifo", {}, Fifo("09_data\\kw.od"), {"Missing File|09_data\\kw.od"}},
    {"UnlistedImportantFileIsAFifo",
     [](CdRecipe& r) {
       r.editManifest = [](DMap& m) {
         DMap copy;
         for (const auto& e : m) {
           if (e.key.AsString() != "09_data\\kws.od") copy.Insert(e.key, e.value);
         }
         m = copy;
       };
     },
     Fifo("09_data\\kws.od"),
     {"Datei 09_data\\kws.od: Wurde gel\xF6scht!"}},
    {"ControlFileIsAFifo", {}, Fifo("registry.sig"), {"Critical Error! registry.sig not found!"}, true, false},
    {"KeyFileIsAFifo", {}, Fifo("keyspace.pub"), {"Critical Error! keyspace.pub not found!"}, true, false},
    {"KeyFileLinksToADevice", {}, Link("keyspace.pub", "/dev/zero"), {"Critical Error! keyspace.pub not found!"}, true,
     false},
    // A listed file (a key with a digest) replaced by a folder is missing.
    {"ListedFileReplacedByAFolder", {}, Folder("05_Veridon\\data.zip"), {"Missing File|05_Veridon\\data.zip"}},
    // Links that the walk must not follow; unlisted, they fail nothing.
    {"FolderLinksThatLoop",
     {},
     [](const fs::path& cd) {
       fs::create_directory_symlink(".", cd / "loop1");
       fs::create_directory_symlink("..", cd / "07_HTML" / "loop2");
     },
     {},
     false},
    {"LinkToTheSystemRoot", {}, [](const fs::path& cd) { fs::create_directory_symlink("/", cd / "host"); }, {}, false},
    // Keys of a signed manifest that leave the disc root.
    OutsideKey("KeyFromTheRoot", "\\etc\\passwd"),
    OutsideKey("KeyUpAndOut", "..\\..\\..\\dev\\zero"),
    OutsideKey("KeyAbsolute", "/etc/passwd"),
    OutsideKey("KeyWithADrive", "C:\\Windows\\win.ini"),
    OutsideKey("KeyUpWithinAPath", "07_HTML\\..\\..\\x"),
    OutsideKey("KeyWithDotsAsWindowsReadsThem", "07_HTML\\... \\x"),
    OutsideKey("FolderKeyUpAndOut", ">..\\outside"),
    // Names that Windows opens as a device or as another file fail the disc on
    // every system alike, before anything is opened.
    OutsideKey("KeyIsTheDeviceCom1", "COM1"),
    OutsideKey("KeyIsTheDeviceNul", "NUL"),
    OutsideKey("KeyIsTheDeviceAux", "aux"),
    OutsideKey("KeyIsTheDeviceCon", "CON.txt"),
    OutsideKey("KeyIsADeviceInAFolder", "07_HTML\\NUL"),
    OutsideKey("KeyWithATrailingDot", "07_HTML\\default.css."),
    OutsideKey("KeyWithATrailingBlank", "07_HTML\\default.css "),
    OutsideKey("KeyWithAWildcard", "07_HTML\\*.css"),
    OutsideKey("KeyWithAStream", "07_HTML\\default.css:x"),
    // The control archive: only the manifest is unpacked, and only up to a
    // size that a manifest can have.
    {"ManifestExpandsBeyondAnyManifest",
     [](CdRecipe& r) { r.manifestBytes = [] { return std::string(65u << 20, '\0'); }; },
     {},
     // Unpacking stops at the limit, long before the entry's end.
     {kAborted + "Cannot extract \"registry.raw\"*"}},
    {"ArchiveHoldsMoreThanTheManifest",
     [](CdRecipe& r) { r.extraEntries = {{"bomb.bin", std::string(1u << 20, '\0')}, {"..\\up.txt", "up"}}; },
     {},
     {},
     false},
};

class HostileCdTest : public CdTest, public ::testing::WithParamInterface<std::tuple<HostileCase, bool>> {
 protected:
  const HostileCase& Case() const { return std::get<0>(GetParam()); }
  bool HashAll() const { return std::get<1>(GetParam()); }
};

TEST_P(HostileCdTest, EndsWithAVerdictAndLeavesNothingBehind) {
  CdRecipe recipe;
  if (Case().recipe) Case().recipe(recipe);
  Master(recipe);
  if (Case().damage) Case().damage(cd_);
  RecordingSink sink;
  CheckOptions options;
  options.hashAll = HashAll();
  TCheckInstallation check(sink, std::move(options));
  check.Execute();

  EXPECT_EQ(IsInstallationFailed(), Case().fails);
  const std::vector<std::string> got = Messages();
  ASSERT_EQ(got.size(), Case().messages.size()) << ::testing::PrintToString(got);
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string& want = Case().messages[i];
    if (want.back() == '*') {
      EXPECT_EQ(got[i].substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << got[i];
    } else {
      EXPECT_EQ(got[i], want);
    }
  }
  EXPECT_EQ(sink.hidden, Case().hidesProgress ? 1 : 0);
  if (!Case().fails) {
    EXPECT_EQ(sink.Percents().back(), 105);
  }
  EXPECT_THAT(TempEntries(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Discs, HostileCdTest, ::testing::Combine(::testing::ValuesIn(kHostileCases), ::testing::Bool()),
                         [](const auto& test) {
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) ? "_All" : "_Sampled");
                         });

}  // namespace
}  // namespace veridon::test
