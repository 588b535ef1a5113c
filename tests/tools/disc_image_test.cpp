// A disc image read as its readers' systems read the pressed disc: verify
// IMAGE, the read-back after master --iso, and images that are the same
// byte for byte when mastered twice.
#include "tools/mastering/disc_image.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "formats/LbRSAPem.h"
#include "platform/output_file.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "tools/mastering/master.h"
#include "tools/mastering/sample_edition.h"

namespace veridon::edition {
namespace {
namespace fs = std::filesystem;
using test::Slurp;
using test::TempFolder;

bool HaveXorriso() { return std::system("xorriso -version >/dev/null 2>&1") == 0; }

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

// An image of a CD root made by hand with xorriso, with extra options (or an
// environment) that a faulty mastering might have used.
void MakeImage(const fs::path& root, const fs::path& iso, const std::string& env, const std::string& options) {
  ASSERT_EQ(Shell(env + " xorriso -as mkisofs " + options + " -o " + Q(iso) + " " + Q(root) + " >/dev/null 2>&1"), 0);
}

class DiscImage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveXorriso()) return;
    folder_ = new TempFolder;
    SampleOptions sample;
    sample.proclamations = 12;
    sample.threads = 2;
    MakeSampleEdition(Src(), sample);
    std::ofstream(Key()) << NewRsaKeyPairPem();
    MasterOptions options;
    options.threads = 2;
    options.iso = Dir() / "cd.iso";
    MasterCd(Src(), Dir() / "cd", Key(), options);
  }
  static void TearDownTestSuite() { delete folder_; }
  void SetUp() override {
    if (!HaveXorriso()) GTEST_SKIP() << "xorriso is not installed";
  }
  static fs::path Dir() { return folder_->path(); }
  static fs::path Src() { return Dir() / "src"; }
  static fs::path Key() { return Dir() / "key.pem"; }
  static TempFolder* folder_;
};
TempFolder* DiscImage::folder_ = nullptr;

// The verification's diagnostic lines of a run (stderr of verify -v), the
// progress and the verdict left out.
std::string Diagnostics(const std::string& err) {
  std::string kept;
  for (std::size_t start = 0; start < err.size();) {
    const std::size_t end = std::min(err.find('\n', start), err.size());
    const std::string line = err.substr(start, end - start);
    if (line.rfind("veridon-cd verify:", 0) != 0) kept += line + "\n";
    start = end + 1;
  }
  return kept;
}

TEST_F(DiscImage, AMasteredImageVerifiesInBothTrees) {
  TempFolder work;
  const test::ToolResult r = test::RunVeridonCd(work.path(), {"verify", (Dir() / "cd.iso").string(), "--all"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Joliet tree (as Windows reads it): the CD verified"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Rock Ridge tree (as Linux reads it): the CD verified"), std::string::npos) << r.out;
  // The sample's files are its owner's alone (0600), as written: the image
  // gives every reader the right to read them.
  EXPECT_EQ(Shell("xorriso -indev " + Q(Dir() / "cd.iso") +
                " -find /07_HTML/default.css -exec lsdl 2>/dev/null | grep -q '^-r--r--r--'"),
            0);
  const test::ToolResult notImage = test::RunVeridonCd(work.path(), {"verify", Key().string()});
  EXPECT_EQ(notImage.status, 2);
  EXPECT_NE(notImage.err.find("is not an ISO 9660 image"), std::string::npos) << notImage.err;
}

// The same damage gives the same diagnostics, whether the CD root or its
// image is verified.
TEST_F(DiscImage, AnImageFailsWithTheMessagesOfItsCdRoot) {
  TempFolder work;
  const fs::path root = work.path() / "cd";
  fs::copy(Dir() / "cd", root, fs::copy_options::recursive);
  {
    std::fstream kw(root / "09_data/kw.od", std::ios::in | std::ios::out | std::ios::binary);
    kw.seekp(40);
    kw.put('\x5A');
  }
  const fs::path iso = work.path() / "damaged.iso";
  MakeImage(root, iso, "", "-input-charset UTF-8 -J -joliet-long -r");
  const test::ToolResult folder = test::RunVeridonCd(work.path(), {"verify", root.string(), "--all", "-v"});
  EXPECT_EQ(folder.status, 1);
  for (const char* tree : {"--joliet", "--rock-ridge"}) {
    const test::ToolResult image = test::RunVeridonCd(work.path(), {"verify", iso.string(), tree, "--all", "-v"});
    EXPECT_EQ(image.status, 1) << tree;
    EXPECT_EQ(Diagnostics(image.err), Diagnostics(folder.err)) << tree;
    EXPECT_NE(image.err.find("Datei 09_data\\kw.od: \xC3\x9C" "berpr\xC3\xBC" "fung fehlgeschlagen!"), std::string::npos)
        << image.err;
  }
}

// Images whose one tree differs from the manifest: Joliet names written in
// the C locale (a name with "Ü" becomes "__ber.txt" there), and Rock Ridge
// with the source's permissions (-R: a 0600 file no reader may read).
TEST_F(DiscImage, EachTreeIsCheckedAsItsReadersSeeIt) {
  TempFolder work;
  const fs::path src = work.path() / "src";
  fs::copy(Src(), src, fs::copy_options::recursive);
  std::ofstream(src / "02_Contents" / "\xC3\x9C" "ber.txt") << "a name with an umlaut";
  fs::permissions(src / "07_HTML" / "IMAGES" / "spacer.gif", fs::perms::owner_read | fs::perms::owner_write);
  const fs::path root = work.path() / "cd";
  MasterCd(src, root, Key());
  const struct {
    const char* what;
    const char* env;
    const char* options;
    int joliet, rockRidge;  // exit status of verify for each tree
    const char* diagnostic;
  } cases[] = {
      {"Joliet names of the C locale", "LC_ALL=C", "-J -joliet-long -r", 1, 0,
       "Missing File: 02_Contents\\\xC3\x9C" "ber.txt"},
      {"the permissions of the source", "", "-input-charset UTF-8 -J -joliet-long -R", 0, 1, "Permission denied"},
  };
  for (const auto& c : cases) {
    const fs::path iso = work.path() / "x.iso";
    MakeImage(root, iso, c.env, c.options);
    const test::ToolResult joliet = test::RunVeridonCd(work.path(), {"verify", iso.string(), "--joliet", "--all", "-v"});
    const test::ToolResult rock = test::RunVeridonCd(work.path(), {"verify", iso.string(), "--rock-ridge", "--all", "-v"});
    EXPECT_EQ(joliet.status, c.joliet) << c.what << "\n" << joliet.err;
    EXPECT_EQ(rock.status, c.rockRidge) << c.what << "\n" << rock.err;
    EXPECT_NE((c.joliet != 0 ? joliet : rock).err.find(c.diagnostic), std::string::npos) << c.what;
    // And master's own read-back finds the same.
    std::string failures;
    for (const std::string& failure : VerifyImageTrees(iso)) failures += failure + "\n";
    EXPECT_NE(failures.find(c.joliet != 0 ? "Joliet tree" : "Rock Ridge tree"), std::string::npos) << failures;
    EXPECT_EQ(failures.find(c.joliet != 0 ? "Rock Ridge tree" : "Joliet tree"), std::string::npos) << failures;
    const test::ToolResult both = test::RunVeridonCd(work.path(), {"verify", iso.string()});
    EXPECT_EQ(both.status, 1) << c.what;
    fs::remove(iso);
  }
}

// A stand-in for xorriso first on the search path, for the faults of the
// program that writes the image.
class FakeXorriso {
 public:
  FakeXorriso(const fs::path& folder, const std::string& script) : saved_(std::getenv("PATH")) {
    fs::create_directories(folder);
    std::ofstream(folder / "xorriso") << "#!/bin/sh\n" << script;
    fs::permissions(folder / "xorriso", fs::perms::owner_all);
    ::setenv("PATH", (folder.string() + ":" + saved_).c_str(), 1);
  }
  ~FakeXorriso() { ::setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST_F(DiscImage, MasterRefusesAnImageThatItsReadBackFindsFaultyOrThatXorrisoCouldNotWrite) {
  const struct {
    const char* what;
    const char* script;
    const char* message;
  } cases[] = {
      // an image without a file of the CD root: both trees miss it (and the
      // layout's weights, which name it, are left out too)
      {"a file left out",
       "shift 2\nskip=\nfor a do shift\n  if [ -n \"$skip\" ]; then skip=; continue; fi\n"
       "  if [ \"$a\" = --sort-weight-list ]; then skip=1; continue; fi\n  set -- \"$@\" \"$a\"\ndone\n"
       "exec /usr/bin/xorriso -as mkisofs -m default.css \"$@\"\n",
       "does not verify in its Joliet tree (as Windows reads it): Missing File: 07_HTML\\default.css"},
      // xorriso's own reason, on one line
      {"xorriso fails",
       "echo 'xorriso 1.5.4 : RockRidge filesystem manipulator'\n"
       "echo 'xorriso : FAILURE : Cannot open output: No space left on device'\n"
       "echo 'xorriso : aborting : -abort_on FAILURE encountered'\nexit 5\n",
       "xorriso could not write the image"},
  };
  for (const auto& c : cases) {
    TempFolder work;
    FakeXorriso fake(work.path() / "bin", c.script);
    MasterOptions options;
    options.iso = work.path() / "cd.iso";
    try {
      MasterCd(Src(), work.path() / "cd", Key(), options);
      ADD_FAILURE() << c.what << ": mastered";
    } catch (const std::exception& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
      if (std::string(c.what) == "xorriso fails") {
        // One line, with the reason and without the rest of the log.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_NE(message.find(": Cannot open output: No space left on device"), std::string::npos) << message;
        EXPECT_EQ(message.find("aborting"), std::string::npos) << message;
      } else {
        // A line for each tree.
        EXPECT_NE(message.find("\nThe image"), std::string::npos) << message;
        EXPECT_NE(message.find("Rock Ridge tree (as Linux reads it): Missing File: 07_HTML\\default.css"),
                  std::string::npos)
            << message;
      }
    }
    for (const auto& e : fs::directory_iterator(work.path())) {
      EXPECT_EQ(e.path().filename(), "bin") << c.what << ": left " << e.path();
    }
  }
}

// The same source, key, options and date give the same CD root and image,
// byte for byte, whatever the machine's time zone and however many threads.
TEST_F(DiscImage, TheSameDateGivesTheSameCdRootAndImage) {
  TempFolder work;
  const char* savedTz = std::getenv("TZ");
  const std::string tz = savedTz != nullptr ? savedTz : "";
  const struct {
    const char* zone;
    unsigned threads;
  } runs[] = {{"UTC", 1}, {"America/New_York", 4}};
  for (std::size_t i = 0; i < std::size(runs); ++i) {
    ::setenv("TZ", runs[i].zone, 1);
    ::tzset();
    MasterOptions options;
    options.threads = runs[i].threads;
    options.date = 1798761600;  // 2027-01-01 00:00 UTC
    options.volumeId = "EDITION_2027";
    options.iso = work.path() / ("cd" + std::to_string(i) + ".iso");
    MasterCd(Src(), work.path() / ("cd" + std::to_string(i)), Key(), options);
  }
  if (savedTz != nullptr) {
    ::setenv("TZ", tz.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(work.path() / "cd0")) {
    const fs::path other = work.path() / "cd1" / fs::relative(e.path(), work.path() / "cd0");
    ASSERT_TRUE(fs::exists(other)) << other;
    if (!e.is_regular_file()) continue;
    ++files;
    EXPECT_TRUE(Slurp(e.path()) == Slurp(other)) << e.path();
  }
  EXPECT_GT(files, 100u);
  const std::string image = Slurp(work.path() / "cd0.iso");
  EXPECT_TRUE(image == Slurp(work.path() / "cd1.iso")) << "the images differ";
  EXPECT_EQ(image.substr(0x8028, 12), "EDITION_2027");
}

}  // namespace
}  // namespace veridon::edition
