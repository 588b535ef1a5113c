#include "tools/mastering/master.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/proclamation.h"
#include "app/state.h"
#include "formats/Containers.h"
#include "formats/LbRSA.h"
#include "formats/LbRSAPem.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "platform/digest.h"
#include "platform/output_file.h"
#include "search/wordform.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "tools/mastering/disc_names.h"
#include "tools/mastering/cd_tree.h"
#include "tools/mastering/notices.h"
#include "verify/autorun_check.h"
#include "tools/mastering/sample_edition.h"
#include "verify/cdwalk.h"
#include "veridon_config.h"

namespace veridon::edition {
namespace {
namespace fs = std::filesystem;
using test::Slurp;
using test::TempFolder;

constexpr int kCount = 20;
constexpr std::uint64_t kSeed = 3;

std::string Ansi(const fs::path& p) { return Utf8ToAnsi(p.string()); }

template <class T>
std::unique_ptr<T> ReadContainer(const fs::path& path) {
  std::unique_ptr<TObject> object = TObjStream::ReadObjectFromFile(Ansi(path), 0);
  auto* typed = dynamic_cast<T*>(object.get());
  if (typed == nullptr) throw std::runtime_error("not the expected container: " + path.string());
  object.release();
  return std::unique_ptr<T>(typed);
}

std::vector<std::string> SplitNumberList(const std::string& list) {
  std::vector<std::string> out;
  for (std::size_t p = 0; p < list.size();) {
    const std::size_t len = p + 4 < list.size() && (list[p + 4] == 'a' || list[p + 4] == 'b') ? 5 : 4;
    out.push_back(list.substr(p, len));
    p += len;
  }
  return out;
}

// The control archive's bytes, decoded from registry.sig with keyspace.pub.
std::string DecodeControlFile(const fs::path& root, const fs::path& archive) {
  TLbRSA rsa;
  rsa.DecryptionKey().Passphrase = config::ArchivePassword();
  rsa.DecryptionKey().LoadFromFile(Ansi(NativePath(root, kKeyFile)));
  rsa.DecryptFile(Ansi(NativePath(root, kControlFile)), Ansi(archive));
  return Slurp(archive);
}

// registry.raw from the control archive through libzip with the password.
std::string ManifestBytesWithLibzip(const fs::path& archive) {
  int error = 0;
  zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (z == nullptr) throw std::runtime_error("libzip cannot open the control archive");
  EXPECT_EQ(zip_get_num_entries(z, 0), 1);
  zip_stat_t st;
  EXPECT_EQ(zip_stat(z, "registry.raw", 0, &st), 0);
  EXPECT_EQ(st.encryption_method, ZIP_EM_TRAD_PKWARE);
  // Without the password the entry does not open.
  EXPECT_EQ(zip_fopen(z, "registry.raw", 0), nullptr);
  zip_file_t* f = zip_fopen_encrypted(z, "registry.raw", 0, config::ArchivePassword().c_str());
  EXPECT_NE(f, nullptr);
  std::string bytes(st.size, '\0');
  if (f != nullptr) {
    EXPECT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
  }
  zip_close(z);
  return bytes;
}

void WriteText(const fs::path& p, std::string_view text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class MasteredCd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder;
    SampleOptions sample;
    sample.proclamations = kCount;
    sample.seed = kSeed;
    sample.threads = 2;
    MakeSampleEdition(Src(), sample);
    std::ofstream(Key()) << NewRsaKeyPairPem();
    MasterCd(Src(), Out(), Key(), Options());
  }
  static void TearDownTestSuite() { delete folder_; }
  static MasterOptions Options() {
    MasterOptions options;
    options.threads = 2;
    return options;
  }
  static fs::path Dir() { return folder_->path(); }
  static fs::path Src() { return Dir() / "src"; }
  static fs::path Out() { return Dir() / "cd"; }
  static fs::path Key() { return Dir() / "key.pem"; }
  static TempFolder* folder_;
};
TempFolder* MasteredCd::folder_ = nullptr;

TEST_F(MasteredCd, IndexesHoldEveryBodyWordTitlesAndStopWords) {
  const auto words = ReadContainer<DMap>(NativePath(Out(), kWordIndexFile));
  const auto titles = ReadContainer<DMap>(NativePath(Out(), kTitleIndexFile));
  const auto stops = ReadContainer<DSet>(NativePath(Out(), kStopWordFile));
  const auto numbers = ProclamationNumbers(kCount, kSeed);

  ASSERT_EQ(titles->Size(), numbers.size());
  std::map<std::string, int> pagesWithWord;
  for (const auto& n : numbers) {
    const Proclamation p = MakeProclamation(n, kSeed);
    const StreamValue* title = titles->FindValue(n);
    ASSERT_NE(title, nullptr) << n;
    EXPECT_EQ(title->AsString(), p.title);
    std::set<std::string> body;
    AddIndexWords("Proclamation " + n + " " + p.title + " " + p.given, body);
    for (const auto& para : p.paragraphs) AddIndexWords(para, body);
    for (const auto& w : body) {
      ++pagesWithWord[w];
      if (stops->Contains(w)) continue;
      const StreamValue* list = words->FindValue(w);
      ASSERT_NE(list, nullptr) << w;
      const auto listed = SplitNumberList(list->AsString());
      EXPECT_NE(std::find(listed.begin(), listed.end(), n), listed.end()) << w << " misses " << n;
    }
  }
  // Every key is a normal form; its list is ascending, each number once, and
  // names only pages that hold the word.
  EXPECT_EQ(words->Size() + stops->Size(), pagesWithWord.size());
  for (const auto& e : *words) {
    const std::string& key = e.key.AsString();
    EXPECT_EQ(NormaliseQueryWord(key), key);
    EXPECT_FALSE(stops->Contains(key)) << key;
    const auto listed = SplitNumberList(e.value.AsString());
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    EXPECT_EQ(static_cast<int>(listed.size()), pagesWithWord[key]) << key;
  }
  // Stop words: in at least 80 % of the proclamations (16 of 20); other words in fewer.
  EXPECT_TRUE(stops->Contains("PROCLAMATION"));
  EXPECT_TRUE(stops->Contains("THE"));
  for (const auto& [w, pages] : pagesWithWord) EXPECT_EQ(stops->Contains(w), pages >= 16) << w;
  // The umlauts reach the index as Windows-1252 bytes.
  bool umlaut = false;
  for (const auto& e : *words) umlaut |= e.key.AsString().find_first_of("\xC4\xD6\xDC\xDF") != std::string::npos;
  EXPECT_TRUE(umlaut);
}

TEST_F(MasteredCd, DataArchiveHoldsEachProclamationPdfUnderItsNumber) {
  int error = 0;
  zip_t* z = zip_open(NativePath(Out(), kDataArchive).c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(z, nullptr);
  const auto numbers = ProclamationNumbers(kCount, kSeed);
  ASSERT_EQ(zip_get_num_entries(z, 0), static_cast<zip_int64_t>(numbers.size()));
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, i, 0, &st), 0);
    EXPECT_EQ(st.name, numbers[i]);
    EXPECT_EQ(st.encryption_method, ZIP_EM_NONE);
    zip_file_t* f = zip_fopen_index(z, i, 0);
    ASSERT_NE(f, nullptr);
    std::string bytes(st.size, '\0');
    EXPECT_EQ(zip_fread(f, bytes.data(), st.size), static_cast<zip_int64_t>(st.size));
    zip_fclose(f);
    EXPECT_EQ(bytes, Slurp(NativePath(Src(), std::string(kSourcePdfFolder) + "\\" + numbers[i] + ".pdf")));
  }
  zip_close(z);
  EXPECT_FALSE(fs::exists(Out() / "pdf"));
}

// The manifest of a mastered CD root, decoded from its control file.
std::unique_ptr<DMap> ReadManifest(const fs::path& root) {
  TempFolder work;
  const fs::path archive = work.path() / "registry.zip";
  DecodeControlFile(root, archive);
  const std::string raw = ManifestBytesWithLibzip(archive);
  fs::path rawPath = work.path() / "registry.raw";
  std::ofstream(rawPath, std::ios::binary) << raw;
  return ReadContainer<DMap>(rawPath);
}

// The manifest lists every file and folder of the walk of the CD root, each
// file with the digest of its bytes as they are on the CD.
void ExpectManifestOfTheWalk(const fs::path& root, const DMap& manifest) {
  const std::vector<std::string> walk = WalkCdTree(Ansi(root));
  ASSERT_EQ(manifest.Size(), walk.size());
  for (const std::string& key : walk) {
    const StreamValue* value = manifest.FindValue(key);
    ASSERT_NE(value, nullptr) << key;
    if (key[0] == '>') {
      EXPECT_EQ(value->AsString(), "") << key;
    } else {
      EXPECT_EQ(value->AsString(), MaskedDigestText(Md5Of(Slurp(NativePath(root, key))), config::kDigestMask))
          << key;
    }
  }
}

TEST_F(MasteredCd, ManifestListsTheWalkWithMatchingDigests) {
  const auto manifest = ReadManifest(Out());
  ExpectManifestOfTheWalk(Out(), *manifest);
  for (const std::string& important : ImportantFiles()) EXPECT_NE(manifest->FindValue(important), nullptr) << important;
  for (std::string_view generated : {kDataArchive, kAutorunInf, kAutorunLauncher}) {
    EXPECT_NE(manifest->FindValue(generated), nullptr) << generated;
  }
  EXPECT_EQ(manifest->FindValue(kControlFile), nullptr);
  EXPECT_EQ(manifest->FindValue(kKeyFile), nullptr);
}

// The menu's own verification, run headless in the CD root, passes the CD.
class SilentStatus : public StatusSink {
 public:
  void UpdateStatus(const std::u16string&, std::int32_t percent) override { last = percent; }
  void HideStatusDialog() override { hidden = true; }
  std::int32_t last = -1;
  bool hidden = false;
};

TEST_F(MasteredCd, PassesTheMenusVerification) {
  // A temporary folder of this test's own for registry.zip and registry.raw.
  TempFolder tmp;
  const char* oldTmp = std::getenv("TMPDIR");
  const std::string savedTmp = oldTmp != nullptr ? oldTmp : "";
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  const fs::path before = fs::current_path();
  fs::current_path(Out());
  InstallationFailed = false;
  SilentStatus status;
  for (bool all : {true, false}) {
    CheckOptions options;
    options.hashAll = all;
    TCheckInstallation check(status, options);
    check.Execute();
  }
  fs::current_path(before);
  if (oldTmp != nullptr) {
    ::setenv("TMPDIR", savedTmp.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(IsInstallationFailed());
  EXPECT_TRUE(status.hidden);
  EXPECT_EQ(status.last, 105);
}

TEST_F(MasteredCd, ControlArchiveOpensWithInfoZipUnzip) {
  if (std::system("unzip -v >/dev/null 2>&1") != 0) GTEST_SKIP() << "Info-ZIP unzip is not installed";
  TempFolder work;
  const fs::path archive = work.path() / "registry.zip";
  DecodeControlFile(Out(), archive);
  const fs::path into = work.path() / "x";
  const std::string command = "unzip -qq -P '" + config::ArchivePassword() + "' '" + archive.string() + "' -d '" +
                              into.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Slurp(into / "registry.raw"), ManifestBytesWithLibzip(archive));
  const std::string wrong = "unzip -qq -P wrong '" + archive.string() + "' -d '" + (work.path() / "y").string() +
                            "' >/dev/null 2>&1";
  EXPECT_NE(std::system(wrong.c_str()), 0);
}

TEST_F(MasteredCd, AutorunFilesStartTheMenuAtTheCdRoot) {
  EXPECT_NE(Slurp(NativePath(Out(), kAutorunInf)).find("[autorun]\r\nopen=veridon.exe\r\n"), std::string::npos);
  const fs::path launcher = NativePath(Out(), kAutorunLauncher);
  EXPECT_EQ(Slurp(launcher).substr(0, 10), "#!/bin/sh\n");
  EXPECT_NE(fs::status(launcher).permissions() & fs::perms::others_exec, fs::perms::none);
}

// The Linux launcher starts the menu at the disc's root: the disc's own, else
// the installed one (found on PATH), else it says that there is none.
TEST_F(MasteredCd, AutorunLauncherFallsBackToTheInstalledMenu) {
  TempFolder work;
  const fs::path disc = work.path() / "disc";
  const fs::path bin = work.path() / "bin";
  fs::create_directories(disc);
  fs::copy_file(NativePath(Out(), kAutorunLauncher), disc / "autorun");
  const std::string started = (work.path() / "started").string();
  const auto menu = [&](const fs::path& at, const std::string& name) {
    fs::create_directories(at.parent_path());
    WriteText(at, "#!/bin/sh\necho \"" + name + " $(pwd)\" > '" + started + "'\n");
    fs::permissions(at, fs::perms::owner_all);
  };
  const auto run = [&](const std::string& path) {
    fs::remove(started);
    const std::string command = "cd / && PATH='" + path + "' /bin/sh '" + (disc / "autorun").string() +
                                "' 2>'" + (work.path() / "err").string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  const std::string system = "/usr/bin:/bin";
  menu(bin / "veridon", "installed");
  EXPECT_EQ(run(bin.string() + ":" + system), 0);
  EXPECT_EQ(Slurp(started), "installed " + disc.string() + "\n");
  menu(disc / "veridon", "disc");
  EXPECT_EQ(run(bin.string() + ":" + system), 0);
  EXPECT_EQ(Slurp(started), "disc " + disc.string() + "\n");
  fs::remove(disc / "veridon");
  if (fs::exists("/usr/bin/veridon") || fs::exists("/bin/veridon")) GTEST_SKIP() << "a veridon is installed";
  EXPECT_EQ(run(system), 127);
  EXPECT_FALSE(fs::exists(started));
  EXPECT_NE(Slurp(work.path() / "err").find("neither on this disc nor installed"), std::string::npos);
}

// Menu programs named for mastering land at the root in place of the
// source's own and are covered by the manifest; a program under another name
// would be started by no autorun file and is refused.
TEST_F(MasteredCd, MenuProgramsNamedForMasteringAreAtTheRootAndInTheManifest) {
  TempFolder work;
  const fs::path src = work.path() / "src";
  fs::copy(Src(), src, fs::copy_options::recursive);
  WriteText(src / "veridon.exe", "MZ from the source");
  const fs::path built = work.path() / "built";
  WriteText(built / "veridon.exe", "MZ as built");
  WriteText(built / "veridon", "\x7f" "ELF as built");
  MasterOptions options = Options();
  options.programs = {built / "veridon.exe", built / "veridon"};
  const fs::path out = work.path() / "cd";
  MasterCd(src, out, Key(), options);
  EXPECT_EQ(Slurp(out / "veridon.exe"), "MZ as built");
  EXPECT_EQ(Slurp(out / "veridon"), "\x7f" "ELF as built");
  EXPECT_NE(fs::status(out / "veridon").permissions() & fs::perms::others_exec, fs::perms::none);
  const auto manifest = ReadManifest(out);
  for (const char* name : {"veridon.exe", "veridon"}) {
    const StreamValue* value = manifest->FindValue(name);
    ASSERT_NE(value, nullptr) << name;
    EXPECT_EQ(value->AsString(), MaskedDigestText(Md5Of(Slurp(out / name)), config::kDigestMask)) << name;
  }

  WriteText(built / "menu.exe", "MZ");
  options.programs = {built / "menu.exe"};
  const fs::path out2 = work.path() / "cd2";
  try {
    MasterCd(src, out2, Key(), options);
    ADD_FAILURE() << "mastered with a menu program of another name";
  } catch (const EMasteringError& e) {
    EXPECT_NE(std::string(e.what()).find("menu.exe"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(out2));
}

// The notices of the libraries inside the menu programs go onto a disc that
// carries one, with Windows line ends and covered by the manifest; a source's
// own file of that name is replaced. A disc without a program has none.
TEST_F(MasteredCd, TheNoticesGoWithTheMenuPrograms) {
  EXPECT_FALSE(fs::exists(NativePath(Out(), kNoticesFile)));
  ASSERT_NE(NoticesText().find("Apache License"), std::string_view::npos);
  ASSERT_EQ(NoticesText().find('\r'), std::string_view::npos);
  // ASCII only: Notepad reads a file without a byte order mark in the
  // system's code page, and shows UTF-8 as mojibake there.
  for (const char c : NoticesText()) ASSERT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << "a byte outside ASCII";
  std::string crlf;
  for (const char c : NoticesText()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  struct Case {
    const char* program;  // put at the source's root
    bool sourceHasNotices;
  };
  for (const Case& c : {Case{"veridon.exe", false}, Case{"veridon", false}, Case{"veridon.exe", true}}) {
    SCOPED_TRACE(std::string(c.program) + (c.sourceHasNotices ? " and a NOTICES.txt in the source" : ""));
    TempFolder work;
    const fs::path src = work.path() / "src";
    fs::copy(Src(), src, fs::copy_options::recursive);
    WriteText(src / c.program, "a program");
    if (c.sourceHasNotices) WriteText(NativePath(src, kNoticesFile), "old notices");
    const fs::path out = work.path() / "cd";
    MasterCd(src, out, Key(), Options());
    const fs::path notices = NativePath(out, kNoticesFile);
    EXPECT_EQ(Slurp(notices), crlf);
    const auto manifest = ReadManifest(out);
    const StreamValue* value = manifest->FindValue(std::string(kNoticesFile));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->AsString(), MaskedDigestText(Md5Of(crlf), config::kDigestMask));
  }
}

TEST_F(MasteredCd, TheSameSeedGivesTheSameCdApartFromTheControlFilePadding) {
  const fs::path src2 = Dir() / "src2", out2 = Dir() / "cd2";
  SampleOptions sample;
  sample.proclamations = kCount;
  sample.seed = kSeed;
  sample.threads = 3;
  MakeSampleEdition(src2, sample);
  MasterCd(src2, out2, Key(), Options());
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(Out())) {
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), Out()).string());
  }
  std::set<std::string> files2;
  for (const auto& e : fs::recursive_directory_iterator(out2)) {
    if (e.is_regular_file()) files2.insert(fs::relative(e.path(), out2).string());
  }
  ASSERT_EQ(files, files2);
  for (const auto& f : files) {
    if (f == "registry.sig") continue;
    EXPECT_TRUE(Slurp(Out() / f) == Slurp(out2 / f)) << f;
  }
  TempFolder work;
  EXPECT_EQ(ManifestBytesWithLibzip((DecodeControlFile(Out(), work.path() / "a.zip"), work.path() / "a.zip")),
            ManifestBytesWithLibzip((DecodeControlFile(out2, work.path() / "b.zip"), work.path() / "b.zip")));
}

// However many threads master it, the CD is the same, and so is the manifest
// that its control file carries.
TEST_F(MasteredCd, TheNumberOfThreadsChangesNothingButTheControlFilePadding) {
  TempFolder work;
  const std::string manifest = ManifestBytesWithLibzip((DecodeControlFile(Out(), work.path() / "a.zip"), work.path() / "a.zip"));
  for (unsigned threads : {1u, 5u}) {
    MasterOptions options = Options();
    options.threads = threads;
    const fs::path out = work.path() / ("cd" + std::to_string(threads));
    MasterCd(Src(), out, Key(), options);
    std::set<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(out)) files.insert(fs::relative(e.path(), out).string());
    std::set<std::string> expected;
    for (const auto& e : fs::recursive_directory_iterator(Out())) expected.insert(fs::relative(e.path(), Out()).string());
    ASSERT_EQ(files, expected) << threads;
    for (const auto& f : files) {
      if (f == "registry.sig" || fs::is_directory(out / f)) continue;
      EXPECT_TRUE(Slurp(Out() / f) == Slurp(out / f)) << f << ", " << threads << " threads";
      EXPECT_EQ(fs::status(Out() / f).permissions(), fs::status(out / f).permissions()) << f;
    }
    const fs::path archive = work.path() / ("b" + std::to_string(threads) + ".zip");
    EXPECT_EQ(ManifestBytesWithLibzip((DecodeControlFile(out, archive), archive)), manifest) << threads;
  }
}

// Files of the source that mastering replaces with its own (the indexes, the
// data archive, the autorun files) are in the manifest as they are on the
// CD; copied files keep the source's permissions, as a copy does.
TEST_F(MasteredCd, TheManifestHasTheDigestsOfTheFilesAsWritten) {
  TempFolder work;
  const fs::path src = work.path() / "src";
  fs::copy(Src(), src, fs::copy_options::recursive);
  for (std::string_view replaced : {kWordIndexFile, kDataArchive, kAutorunInf, kAutorunLauncher}) {
    WriteText(NativePath(src, replaced), "the source's own " + std::string(replaced));
  }
  fs::permissions(NativePath(src, kDataArchive), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  WriteText(src / "01_Readme" / "script.sh", "#!/bin/sh\n");
  fs::permissions(src / "01_Readme" / "script.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  WriteText(src / "01_Readme" / "private.txt", "mine");
  fs::permissions(src / "01_Readme" / "private.txt", fs::perms::owner_read | fs::perms::others_read);
  const fs::path out = work.path() / "cd";
  MasterCd(src, out, Key(), Options());
  ExpectManifestOfTheWalk(out, *ReadManifest(out));
  EXPECT_TRUE(Slurp(NativePath(out, kWordIndexFile)) == Slurp(NativePath(Out(), kWordIndexFile)));
  EXPECT_TRUE(Slurp(NativePath(out, kDataArchive)) == Slurp(NativePath(Out(), kDataArchive)));
  // The archive replaces the source's data.zip with the permissions that file had.
  EXPECT_EQ(fs::status(NativePath(out, kDataArchive)).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  for (const char* name : {"script.sh", "private.txt"}) {
    EXPECT_EQ(fs::status(out / "01_Readme" / name).permissions(), fs::status(src / "01_Readme" / name).permissions())
        << name;
  }
}

// Shells complete a folder name with a trailing "/": it still names the folder.
TEST_F(MasteredCd, CdRootNamedWithATrailingSeparator) {
  const fs::path out = Dir() / "cd-slash";
  MasterCd(Src(), fs::path(out.string() + "/"), Key(), Options());
  EXPECT_TRUE(fs::exists(NativePath(out, kControlFile)));
  for (const auto& e : fs::directory_iterator(out)) {
    EXPECT_NE(e.path().filename().string().rfind('.', 0), 0u) << "left " << e.path();
  }
}

TEST_F(MasteredCd, AnExistingCdRootIsNotReplaced) {
  try {
    MasterCd(Src(), Out(), Key(), Options());
    ADD_FAILURE() << "mastered over an existing CD root";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("not an empty folder"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(fs::exists(NativePath(Out(), kControlFile)));
}

TEST_F(MasteredCd, WritesAnIsoImageWithJolietAndRockRidge) {
  if (std::system("xorriso -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed";
  const fs::path iso = Dir() / "cd.iso";
  MasterOptions options = Options();
  options.iso = iso;
  MasterCd(Src(), Dir() / "cd-iso", Key(), options);
  const std::string image = Slurp(iso);
  ASSERT_GT(image.size(), 0x8010u);
  EXPECT_EQ(image.substr(0x8001, 5), "CD001");
  const std::string listing = "xorriso -indev '" + iso.string() +
                              "' -find / -name autorun -exec lsdl 2>/dev/null | grep -q 'r-x'";
  EXPECT_EQ(std::system(listing.c_str()), 0) << "the launcher is not executable on the image";
  for (const auto& e : fs::directory_iterator(Dir())) {
    EXPECT_EQ(e.path().filename().string().find(".cd.iso.partial"), std::string::npos) << "left " << e.path();
  }
}

// The image's layout: the data archive with its directory at its end right
// before the key file, the control file and the files every verification
// checks, in the order it checks them; every other file after them, in the
// manifest's order (the byte order of the CD paths).
TEST_F(MasteredCd, LaysOutTheImageInTheOrderItIsRead) {
  if (std::system("xorriso -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed";
  const fs::path iso = Dir() / "layout.iso";
  MasterOptions options = Options();
  options.iso = iso;
  MasterCd(Src(), Dir() / "cd-layout", Key(), options);
  const std::string command = "xorriso -indev '" + iso.string() + "' -find / -exec report_lba 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  struct Extent {
    long first;
    long blocks;
    std::string key;  // as a CD path
  };
  std::vector<Extent> extents;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    long xt = 0, first = 0, blocks = 0, size = 0;
    int name = 0;
    if (std::sscanf(line, "File data lba: %ld , %ld , %ld , %ld , '%n", &xt, &first, &blocks, &size, &name) < 4 ||
        name == 0) {
      continue;
    }
    std::string path(line + name);
    path = path.substr(1, path.rfind('\'') - 1);
    std::replace(path.begin(), path.end(), '/', '\\');
    extents.push_back({first, blocks, Utf8ToAnsi(path)});
  }
  pclose(pipe);
  std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.first < b.first; });
  std::vector<std::string> expected = {std::string(kDataArchive), std::string(kKeyFile), std::string(kControlFile)};
  for (const std::string& important : ImportantFiles()) expected.push_back(important);
  ASSERT_GT(extents.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(extents[i].key, expected[i]) << "at place " << i;
  EXPECT_EQ(extents[0].first + extents[0].blocks, extents[1].first) << "the archive's end is not at the key file";
  std::vector<std::string> rest;
  for (std::size_t i = expected.size(); i < extents.size(); ++i) rest.push_back(extents[i].key);
  EXPECT_TRUE(std::is_sorted(rest.begin(), rest.end()));
}

// ---- outputs that would destroy what the publisher needs --------------------

TEST_F(MasteredCd, NeverWritesOverTheKeyTheSourceOrAnExistingFileUnlessForced) {
  const std::string key = Slurp(Key());
  const std::string setup = Slurp(NativePath(Src(), "setup.exe"));
  const fs::path existing = Dir() / "existing.iso";
  std::ofstream(existing) << "an older image";
  fs::create_symlink(Key(), Dir() / "key-link.iso");
  struct Case {
    const char* what;
    fs::path out;
    fs::path iso;
    bool force;
    const char* message;
  } const cases[] = {
      {"the image over the key", Dir() / "cd-a", Key(), true, "It is the input file"},
      {"the image over the key through a link", Dir() / "cd-a", Dir() / "key-link.iso", true, "It is the input file"},
      {"the image inside the source", Dir() / "cd-a", NativePath(Src(), "setup.exe"), true, "lies inside"},
      {"the image over an existing file", Dir() / "cd-a", existing, false, "exists"},
      {"the CD root around the source", Dir(), "", true, "lies inside the CD root"},
      {"the CD root over the key's folder", Dir() / "keys", "", true, "not a CD root"},
  };
  fs::create_directory(Dir() / "keys");
  fs::copy_file(Key(), Dir() / "keys/key.pem");
  for (const Case& c : cases) {
    MasterOptions options = Options();
    options.iso = c.iso;
    options.force = c.force;
    try {
      MasterCd(Src(), c.out, Key(), options);
      ADD_FAILURE() << c.what << ": written";
    } catch (const EOutputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(Dir() / "cd-a")) << c.what;
  }
  EXPECT_EQ(Slurp(Key()), key);
  EXPECT_EQ(Slurp(NativePath(Src(), "setup.exe")), setup);
  EXPECT_EQ(Slurp(existing), "an older image");
  EXPECT_EQ(Slurp(Dir() / "keys/key.pem"), key);
  fs::remove(Dir() / "key-link.iso");
}

TEST_F(MasteredCd, ForceReplacesAnEarlierCdRootAndImageWhole) {
  if (std::system("xorriso -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed";
  const fs::path out = Dir() / "cd-again";
  const fs::path iso = Dir() / "again.iso";
  MasterCd(Src(), out, Key(), Options());
  std::ofstream(NativePath(out, "stale.txt")) << "from an earlier run";
  MasterOptions options = Options();
  options.iso = iso;
  options.force = true;
  // Only an ISO 9660 file is an image that --force replaces: not a notes
  // file, not a truncated image.
  for (const std::string& older : {std::string("an older image"), std::string(0x9000, '\0')}) {
    std::ofstream(iso, std::ios::binary) << older;
    try {
      MasterCd(Src(), out, Key(), options);
      ADD_FAILURE() << "replaced a file that is no image";
    } catch (const EOutputError& e) {
      EXPECT_NE(std::string(e.what()).find("not an image that --force could replace"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Slurp(iso), older);
  }
  std::ofstream(iso, std::ios::binary) << std::string(0x8001, '\0') << "CD001" << std::string(0x800, '\0');
  MasterCd(Src(), out, Key(), options);
  EXPECT_FALSE(fs::exists(NativePath(out, "stale.txt")));
  EXPECT_TRUE(fs::exists(NativePath(out, kControlFile)));
  EXPECT_GT(Slurp(iso).size(), 0x10000u);
  EXPECT_EQ(Slurp(iso).substr(0x8001, 5), "CD001");
  for (const auto& e : fs::directory_iterator(Dir())) {
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << "left " << e.path();
  }
}

TEST_F(MasteredCd, TheProgramNamesFilesByTheirOwnNames) {
  // Run as veridon-cd: its messages name native files in UTF-8, never with "?"
  // for a character that Windows-1252 lacks.
  TempFolder work;
  const fs::path src = work.path() / "src";
  fs::copy(Src(), src, fs::copy_options::recursive);
  std::ofstream(src / "02_Contents" / "\xC5\x91r.txt") << "x";
  const test::ToolResult r =
      test::RunVeridonCd(work.path(), {"master", src.string(), (work.path() / "cd").string(), "--key", Key().string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("02_Contents/\xC5\x91r.txt\""), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('?'), std::string::npos) << r.err;
}

// A signing key protected by a passphrase opens with it, and only with it.
TEST_F(MasteredCd, AnEncryptedSigningKeyNeedsItsPassphrase) {
  TempFolder work;
  const fs::path encrypted = work.path() / "key.pem";
  {
    // The fixture's key, written again as an encrypted PKCS #8 PEM key.
    const std::string plain = Slurp(Key());
    BIO* in = BIO_new_mem_buf(plain.data(), static_cast<int>(plain.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(in, nullptr, nullptr, nullptr);
    BIO* out = BIO_new(BIO_s_mem());
    ASSERT_EQ(PEM_write_bio_PKCS8PrivateKey(out, key, EVP_aes_256_cbc(), nullptr, 0, nullptr,
                                            const_cast<char*>("open sesame")),
              1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    WriteText(encrypted, std::string(data, static_cast<std::size_t>(size)));
    BIO_free(out);
    EVP_PKEY_free(key);
    BIO_free(in);
  }
  const struct {
    std::optional<std::string> passphrase;
    const char* fault;  // nullptr: mastered
  } cases[] = {
      {std::nullopt, "The PEM key is protected by a passphrase; none was given"},
      {std::string("open says me"), "The PEM key does not open with the passphrase given"},
      {std::string("open sesame"), nullptr},
  };
  for (const auto& c : cases) {
    MasterOptions options = Options();
    options.keyPassphrase = c.passphrase;
    const fs::path out = work.path() / "cd";
    try {
      MasterCd(Src(), out, encrypted, options);
      EXPECT_EQ(c.fault, nullptr) << "mastered";
    } catch (const EMasteringError& e) {
      ASSERT_NE(c.fault, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()), "The signing key \"" + encrypted.string() + "\": " + c.fault);
    }
    EXPECT_EQ(fs::exists(out), c.fault == nullptr);
  }
  // Signed with the same key as the fixture: the same key file.
  EXPECT_EQ(Slurp(NativePath(work.path() / "cd", kKeyFile)), Slurp(NativePath(Out(), kKeyFile)));
  // And from the command line, the passphrase the first line of a file.
  WriteText(work.path() / "pass", "open sesame\n");
  const test::ToolResult r = test::RunVeridonCd(
      work.path(), {"master", Src().string(), (work.path() / "cd2").string(), "--key", encrypted.string(),
                    "--passphrase-file", (work.path() / "pass").string()});
  EXPECT_EQ(r.status, 0) << r.err;
}

// Limits of the disc's readers, refused before a disc is made: a manifest
// that the menu would not unpack, a document that the data archive cannot
// hold without ZIP64 fields.
TEST_F(MasteredCd, WhatReadersCannotReadIsRefused) {
  DMap manifest;
  const std::string value(1 << 20, 'A');
  for (int i = 0; i < 63; ++i) manifest.Insert(StreamValue::FromString("f" + std::to_string(i)), StreamValue::FromString(value));
  EXPECT_LT(ManifestFileBytes(manifest).size(), kMaxManifestBytes);
  manifest.Insert(StreamValue::FromString("f63"), StreamValue::FromString(value));
  try {
    ManifestFileBytes(manifest);
    ADD_FAILURE() << "a manifest beyond 64 MiB";
  } catch (const EMasteringError& e) {
    EXPECT_NE(std::string(e.what()).find("more than the 64 MiB that the menu unpacks"), std::string::npos) << e.what();
  }

  TempFolder work;
  const fs::path src = work.path() / "src";
  fs::copy(Src(), src, fs::copy_options::recursive);
  const std::string number = ProclamationNumbers(kCount, kSeed)[0];
  fs::resize_file(src / "pdf" / (number + ".pdf"), std::uintmax_t{4} << 30);  // sparse: no disk taken
  try {
    MasterCd(src, work.path() / "cd", Key(), Options());
    ADD_FAILURE() << "a 4 GiB document";
  } catch (const EMasteringError& e) {
    EXPECT_NE(std::string(e.what()).find(number + ".pdf\" is 4 GiB or larger"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(work.path() / "cd"));
}

// Past the file size limit (ulimit -f) master fails like after any write
// error, instead of being killed by SIGXFSZ, and leaves nothing behind.
TEST_F(MasteredCd, AFileSizeLimitIsAWriteError) {
  TempFolder work;
  const std::string command = "ulimit -f 64 && exec '" VERIDON_BINARY_DIR "/tools/veridon-cd' master '" + Src().string() +
                              "' '" + (work.path() / "cd").string() + "' --key '" + Key().string() + "' 2>'" +
                              (work.path() / "err").string() + "'";
  const int status = std::system(("/bin/sh -c \"" + command + "\"").c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Slurp(work.path() / "err").find("File too large"), std::string::npos) << Slurp(work.path() / "err");
  for (const auto& e : fs::directory_iterator(work.path())) {
    EXPECT_EQ(e.path().filename(), "err") << "left " << e.path();
  }
}

// The image's volume id is the publisher's, within what both trees hold.
TEST_F(MasteredCd, AVolumeIdOutsideWhatTheImageHoldsIsAWrongCommandLine) {
  TempFolder work;
  for (const char* id : {"", "lower", "TOO_LONG_FOR_JOLIET", "A-B"}) {
    EXPECT_FALSE(ValidVolumeId(id)) << id;
    const test::ToolResult r = test::RunVeridonCd(
        work.path(), {"master", Src().string(), (work.path() / "cd").string(), "--key", Key().string(), "--volume-id", id});
    EXPECT_EQ(r.status, 2) << id;
    EXPECT_NE(r.err.find("volume id"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(ValidVolumeId("EDITION_2027"));
  const struct {
    const char* text;
    std::optional<std::int64_t> date;
  } dates[] = {
      {"1798761600", 1798761600}, {"2027-01-01", 1798761600}, {"2027-01-01T00:00", 1798761600},
      {"2024-02-29T23:59:59", 1709251199}, {"2023-02-29", std::nullopt}, {"1979-12-31", std::nullopt},
      {"2027-1-1", std::nullopt}, {"2027-01-01 00:00", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt},
  };
  for (const auto& d : dates) EXPECT_EQ(ParseDiscDate(d.text), d.date) << d.text;
}

TEST_F(MasteredCd, AMissingTemporaryFolderIsNamed) {
  // $TMPDIR names a folder that does not exist: the message says which folder
  // master wanted to work in, and why it could not, as verify's does, and no
  // CD root and no image are left. (Only the image needs the folder: xorriso's
  // log and the image's read-back.)
  if (std::system("xorriso -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "xorriso is not installed";
  TempFolder work;
  const std::string missing = (work.path() / "gone").string();
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", missing.c_str(), 1);
  const test::ToolResult r =
      test::RunVeridonCd(work.path(), {"master", Src().string(), (work.path() / "cd").string(), "--key", Key().string(),
                                       "--iso", (work.path() / "cd.iso").string()});
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "veridon-cd master: Cannot create a temporary folder \"" + missing +
                       "/veridon-iso-XXXXXX\": No such file or directory\n");
  EXPECT_FALSE(fs::exists(work.path() / "cd"));
  for (const auto& e : fs::directory_iterator(work.path())) {
    EXPECT_EQ(e.path().filename().string().find("cd"), std::string::npos) << "left " << e.path();
  }
}

// ---- faults of the source tree ------------------------------------------------

struct FaultCase {
  const char* what;
  void (*spoil)(const fs::path& src);
  const char* named;  // part of the message: the file
};

const FaultCase kFaults[] = {
    {"a page without a title",
     [](const fs::path& src) {
       WriteText(src / "07_HTML/0/0182.html", "<html><head></head><body>words</body></html>");
     },
     "0182.html"},
    {"a page name that is not a proclamation number",
     [](const fs::path& src) { WriteText(src / "07_HTML/3/notes.html", "<title>x</title>"); }, "notes.html"},
    {"a page in the folder of another thousand",
     [](const fs::path& src) { fs::rename(src / "07_HTML/0/0182.html", src / "07_HTML/1/0182.html"); }, "0182.html"},
    {"a PDF name that is not a proclamation number",
     [](const fs::path& src) { WriteText(src / "pdf/0182 copy.pdf", "%PDF-"); }, "0182 copy.pdf"},
    {"a proclamation without its PDF", [](const fs::path& src) { fs::remove(src / "pdf/0182.pdf"); }, "0182.pdf"},
    {"a PDF without its page", [](const fs::path& src) { fs::remove(src / "07_HTML/0/0182.html"); }, "0182.html"},
    {"an important file missing", [](const fs::path& src) { fs::remove(src / "07_HTML/default.css"); },
     "default.css"},
    {"an important picture missing", [](const fs::path& src) { fs::remove(src / "09_data/Images/kw_top02.gif"); },
     "kw_top02.gif"},
    // named by its own name, never with "?" for the character the code page lacks
    {"a name outside Windows-1252",
     [](const fs::path& src) { WriteText(src / "02_Contents" / "\xC5\x91r.txt", "x"); }, "02_Contents/\xC5\x91r.txt"},
    // links: their targets would land on the disc under the links' names
    {"a link to a file of the system",
     [](const fs::path& src) { fs::create_symlink("/etc/passwd", src / "02_Contents/passwd"); }, "02_Contents/passwd"},
    {"a link to a folder", [](const fs::path& src) { fs::create_directory_symlink("/", src / "01_Readme/root"); },
     "01_Readme/root"},
    {"a proclamation PDF that is a link",
     [](const fs::path& src) {
       fs::remove(src / "pdf/0182.pdf");
       fs::create_symlink("../02_Contents/Content.pdf", src / "pdf/0182.pdf");
     },
     "pdf/0182.pdf"},
    // private keys: anyone could sign discs with a key read off one
    {"a copy of a private key",
     [](const fs::path& src) {
       WriteText(src / "01_Readme/notes.txt", "keep this:\n-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----\n");
     },
     "01_Readme/notes.txt"},
    {"an RSA private key inside a proclamation PDF",
     [](const fs::path& src) { WriteText(src / "pdf/0182.pdf", "%PDF-1.4\n-----BEGIN RSA PRIVATE KEY-----\n"); },
     "pdf/0182.pdf"},
    // empty PDFs, which no reader opens
    {"an empty booklet PDF", [](const fs::path& src) { WriteText(src / "05_Veridon/All Proclamations.pdf", ""); },
     "All Proclamations.pdf"},
    {"an empty proclamation PDF", [](const fs::path& src) { WriteText(src / "pdf/0182.pdf", ""); }, "pdf/0182.pdf"},
    {"a proclamation PDF beyond what the menu prints",
     [](const fs::path& src) { fs::resize_file(src / "pdf/0182.pdf", kMaxProclamationPdfBytes + 1); }, "pdf/0182.pdf"},
    // theme tables the menu cannot use
    {"no theme table", [](const fs::path& src) { fs::remove(src / "07_HTML/themen.tab"); }, "07_HTML/themen.tab"},
    {"a theme table of binary garbage",
     [](const fs::path& src) { WriteText(src / "07_HTML/themen.tab", std::string("\x89PNG\r\n\x1a\0\0\0\rIHDR", 16)); },
     "07_HTML/themen.tab"},
    {"a theme table line without numbers",
     [](const fs::path& src) { WriteText(src / "07_HTML/themen.tab", "1\tFaith\tOn faith - \t0182\r\n2\tHope\t\t\r\n"); },
     "themen.tab\", line 2"},
    {"a theme table line with a number outside the edition",
     [](const fs::path& src) { WriteText(src / "07_HTML/themen.tab", "1\tFaith\tOn faith - \t01829999\r\n"); },
     "9999"},
    {"a theme table line without a title",
     [](const fs::path& src) { WriteText(src / "07_HTML/themen.tab", "1\t\tOn faith - \t0182\r\n"); }, "line 1"},
    {"a theme table title with the entry separator",
     [](const fs::path& src) { WriteText(src / "07_HTML/themen.tab", "1\tFaith|Hope\tOn faith - \t0182\r\n"); },
     "line 1"},
    // files the menu opens: without them a button or a booklet does nothing visible
    {"no order form", [](const fs::path& src) { fs::remove(src / "02_Contents/OrderFormLetter.en.pdf"); },
     "02_Contents/OrderFormLetter.en.pdf\" is missing"},
    {"a booklet of the catalogue missing",
     [](const fs::path& src) { fs::remove(src / "05_Veridon/Theme Booklets/5 Why Wait_.pdf"); },
     "Theme Booklets/5 Why Wait_.pdf\" is missing"},
    {"no collected proclamations", [](const fs::path& src) { fs::remove(src / "05_Veridon/All Proclamations.pdf"); },
     "All Proclamations.pdf\" is missing"},
    // names that Windows readers would not find under the name the manifest lists
    {"a colon, which Joliet writes as \"_\"",
     [](const fs::path& src) { WriteText(src / "05_Veridon/Theme Booklets/1 First Light: A Study.pdf", "%PDF"); },
     "1 First Light: A Study.pdf\" (the character \":\""},
    {"a bar", [](const fs::path& src) { WriteText(src / "01_Readme/a|b.txt", "x"); }, "a|b.txt\" (the character \"|\""},
    {"a double quote", [](const fs::path& src) { WriteText(src / "01_Readme/say \"yes\".txt", "x"); }, "(the character \"\"\""},
    {"a control character", [](const fs::path& src) { WriteText(src / "01_Readme/tab\there.txt", "x"); },
     "a control character"},
    {"a semicolon, which Joliet replaces", [](const fs::path& src) { WriteText(src / "01_Readme/a;1.txt", "x"); },
     "a;1.txt\" (the character \";\""},
    {"a dot at the end", [](const fs::path& src) { WriteText(src / "01_Readme/notes.", "x"); },
     "notes.\" (a dot at the end"},
    {"a blank at the end of a folder's name", [](const fs::path& src) { WriteText(src / "01_Readme/old /x.txt", "x"); },
     "01_Readme/old \" (a blank at the end"},
    {"a device name with an extension", [](const fs::path& src) { WriteText(src / "01_Readme/con.txt", "x"); },
     "con.txt\" (a Windows device name"},
    {"a numbered device name", [](const fs::path& src) { WriteText(src / "02_Contents/LPT9", "x"); },
     "LPT9\" (a Windows device name"},
    {"a name beyond Joliet's 103 characters",
     [](const fs::path& src) { WriteText(src / "01_Readme" / (std::string(100, 'n') + ".txt"), "x"); },
     "104 characters, more than the 103"},
    {"a path beyond what Windows opens",
     [](const fs::path& src) {
       fs::path p = src / "01_Readme";
       for (int i = 0; i < 3; ++i) p /= std::string(80, static_cast<char>('a' + i));
       WriteText(p / "x.txt", "x");
     },
     "a path of 258 characters, more than the 256"},
    {"two names that differ only in letter case",
     [](const fs::path& src) { WriteText(src / "02_Contents/content.pdf", "%PDF"); },
     "differ only in letter case"},
};

// What Windows and the Joliet tree keep of a name, one name at a time.
TEST(DiscNames, WhatWindowsAndJolietRefuse) {
  const struct {
    std::string name;
    const char* fault;  // part of the reason; nullptr: the name is kept
  } cases[] = {
      {"1 First Light.pdf", nullptr},
      {"\xDC" "ber die Geduld.pdf", nullptr},  // Windows-1252
      {".hidden", nullptr},
      {"CONTENT.pdf", nullptr},
      {"COM10", nullptr},
      {"NULL.txt", nullptr},
      {"lpt", nullptr},
      {std::string(103, 'x'), nullptr},
      {std::string(104, 'x'), "104 characters"},
      {"a:b", "\":\""},     {"a*b", "\"*\""}, {"a?b", "\"?\""}, {"a<b", "\"<\""}, {"a>b", "\">\""},
      {"a\\b", "\"\\\""}, {"a/b", "\"/\""}, {"a;b", "\";\""},
      {"a\x7F" "b", nullptr},
      {std::string("a\0b", 3), "control character"},
      {"a\x1F", "control character"},
      {"end.", "dot at the end"},
      {"end ", "blank at the end"},
      {"CON", "device name"},
      {"nul.tar.gz", "device name"},
      {"Aux .txt", "device name"},
      {"com1", "device name"},
      {"COM\xB9.txt", "device name"},  // COM¹
      {"LPT9.pdf", "device name"},
      {"prn", "device name"},
  };
  for (const auto& c : cases) {
    const std::string fault = DiscNameFault(c.name);
    if (c.fault == nullptr) {
      EXPECT_EQ(fault, "") << c.name;
    } else {
      EXPECT_NE(fault.find(c.fault), std::string::npos) << c.name << ": " << fault;
    }
  }
  EXPECT_EQ(DiscPathFault(std::string(256, 'p')), "");
  EXPECT_NE(DiscPathFault(std::string(257, 'p')), "");
  EXPECT_EQ(WindowsNameKey("\xFC" "ber.PDF"), WindowsNameKey("\xDC" "BER.pdf"));
}

TEST_F(MasteredCd, ASourceFaultStopsWithTheFileNamedAndLeavesNoCd) {
  for (const auto& c : kFaults) {
    TempFolder work;
    const fs::path src = work.path() / "src";
    fs::copy(Src(), src, fs::copy_options::recursive);
    c.spoil(src);
    const fs::path out = work.path() / "cd";
    try {
      MasterCd(src, out, Key(), Options());
      ADD_FAILURE() << c.what << ": no fault";
    } catch (const EMasteringError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(out)) << c.what;
    for (const auto& e : fs::directory_iterator(work.path())) {
      EXPECT_EQ(e.path().filename(), "src") << c.what << ": left " << e.path();
    }
  }
}

// With faults in several files, every one is named in one run, in the order
// in which mastering meets them going through its steps one after another
// (the copy of the tree, the pages, the documents), and among the documents
// in number order, however many threads share the work.
TEST_F(MasteredCd, OfSeveralFaultsEveryFileIsNamedInTheOrderOfTheSteps) {
  const auto keyIn = [](const fs::path& file) {
    WriteText(file, "%PDF-1.4\n-----BEGIN RSA PRIVATE KEY-----\n");
  };
  const auto untitled = [](const fs::path& page) {
    WriteText(page, "<html><head></head><body>words</body></html>");
  };
  const auto numbers = ProclamationNumbers(kCount, kSeed);
  const struct {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    std::vector<std::string> named;  // in this order
  } cases[] = {
      {"a page and a document",
       [&](const fs::path& src) {
         keyIn(src / "pdf" / (numbers[0] + ".pdf"));
         untitled(src / "07_HTML/0/0182.html");
       },
       {"0182.html", "pdf/" + numbers[0] + ".pdf"}},
      {"a copied file and a page",
       [&](const fs::path& src) {
         keyIn(src / "01_Readme/notes.txt");
         untitled(src / "07_HTML/0/0182.html");
       },
       {"01_Readme/notes.txt", "0182.html"}},
      {"two documents",
       [&](const fs::path& src) {
         keyIn(src / "pdf" / (numbers.back() + ".pdf"));
         keyIn(src / "pdf" / (numbers[1] + ".pdf"));
       },
       {"pdf/" + numbers[1] + ".pdf", "pdf/" + numbers.back() + ".pdf"}},
      // found before any work: the tree's walk, the pages and PDFs, the
      // required files, the theme table
      {"faults of the tree",
       [&](const fs::path& src) {
         WriteText(src / "01_Readme/a:b.txt", "x");
         fs::remove(src / "pdf" / (numbers[2] + ".pdf"));
         fs::remove(src / "02_Contents/OrderFormLetter.en.pdf");
         WriteText(src / "07_HTML/themen.tab", "1\tFaith\tOn faith - \t0182\r\n2\tHope\t\t\r\n");
       },
       {"01_Readme/a:b.txt", "pdf/" + numbers[2] + ".pdf", "OrderFormLetter.en.pdf", "themen.tab\", line 2"}},
  };
  for (const auto& c : cases) {
    for (unsigned threads : {1u, 4u}) {
      TempFolder work;
      const fs::path src = work.path() / "src";
      fs::copy(Src(), src, fs::copy_options::recursive);
      c.spoil(src);
      MasterOptions options = Options();
      options.threads = threads;
      try {
        MasterCd(src, work.path() / "cd", Key(), options);
        ADD_FAILURE() << c.what << ": no fault";
      } catch (const EMasteringError& e) {
        ASSERT_EQ(e.Faults().size(), c.named.size()) << c.what << ": " << e.what();
        for (std::size_t i = 0; i < c.named.size(); ++i) {
          EXPECT_NE(e.Faults()[i].find(c.named[i]), std::string::npos) << c.what << ": " << e.what();
        }
      }
      EXPECT_FALSE(fs::exists(work.path() / "cd")) << c.what;
    }
  }
}

// veridon-cd prints each fault as a line of its own, and checks the key and
// xorriso with the tree.
TEST_F(MasteredCd, TheProgramPrintsEveryFaultOnALineOfItsOwn) {
  TempFolder work;
  const fs::path src = work.path() / "src";
  fs::copy(Src(), src, fs::copy_options::recursive);
  fs::remove(src / "07_HTML/IMAGES/spacer.gif");
  WriteText(src / "01_Readme/NUL", "x");
  WriteText(work.path() / "bad.pem", "not a key");
  fs::create_directory(work.path() / "bin");  // a search path without xorriso
  const std::string command = "PATH='" + (work.path() / "bin").string() + "' '" VERIDON_BINARY_DIR "/tools/veridon-cd' master '" +
                              src.string() + "' '" + (work.path() / "cd").string() + "' --key '" +
                              (work.path() / "bad.pem").string() + "' --iso '" + (work.path() / "cd.iso").string() +
                              "' 2>'" + (work.path() / "err").string() + "'";
  const int status = std::system(command.c_str());
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  const std::string err = Slurp(work.path() / "err");
  const std::vector<std::string> expected = {
      "veridon-cd master: The signing key \"" + (work.path() / "bad.pem").string() +
          "\": The PEM key is not an RSA private key\n",
      "veridon-cd master: A name that Windows readers would not find: \"" + (src / "01_Readme/NUL").string() +
          "\" (a Windows device name, which Windows opens as the device)\n",
      "veridon-cd master: The important file \"" + (src / "07_HTML/IMAGES/spacer.gif").string() + "\" is missing\n",
      "veridon-cd master: xorriso is not installed; it writes the image of --iso (Debian package xorriso)\n",
  };
  std::string joined;
  for (const std::string& line : expected) joined += line;
  EXPECT_EQ(err, joined);
  EXPECT_FALSE(fs::exists(work.path() / "cd"));
  EXPECT_FALSE(fs::exists(work.path() / "cd.iso"));
}

}  // namespace
}  // namespace veridon::edition

namespace veridon::edition {
namespace {

TEST(WordIndex, StopWordsFromTheShareOfPagesAndListsInNumberOrder) {
  auto page = [](std::set<std::string> words) { return PageText{"t", std::move(words)}; };
  // Five pages: A in all, B in four, C in three, D in one.
  const std::vector<std::pair<std::string, PageText>> pages = {
      {"0001", page({"A", "B", "C"})}, {"0002", page({"A", "B", "C"})}, {"0002a", page({"A", "B", "C", "D"})},
      {"0010", page({"A", "B"})},      {"0011", page({"A"})},
  };
  const struct {
    double share;
    std::vector<std::string> stops;
  } cases[] = {{0.8, {"A", "B"}}, {1.0, {"A"}}, {0.6, {"A", "B", "C"}}, {0.01, {"A", "B", "C", "D"}}};
  for (const auto& c : cases) {
    const WordIndexData index = BuildWordIndex(pages, c.share);
    EXPECT_EQ(index.stopWords, c.stops) << c.share;
    EXPECT_EQ(index.titles.size(), 5u);
    for (const auto& [word, list] : index.words) {
      if (word == "C") {
        EXPECT_EQ(list, "000100020002a") << c.share;
      }
      if (word == "D") {
        EXPECT_EQ(list, "0002a") << c.share;
      }
    }
    EXPECT_EQ(index.words.size() + index.stopWords.size(), 4u);
  }
  // 0.8 of 300 pages is 240, not 241, despite the floating-point product.
  std::vector<std::pair<std::string, PageText>> many;
  for (int i = 0; i < 300; ++i) many.emplace_back(std::to_string(1000 + i), page(i < 240 ? std::set<std::string>{"W"} : std::set<std::string>{}));
  EXPECT_EQ(BuildWordIndex(many, 0.8).stopWords, std::vector<std::string>{"W"});
}

}  // namespace
}  // namespace veridon::edition
