/*
 * Tests the CD verification, from whole runs down to single checks. PipelineTest masters a small
 * CD, damages it or its surroundings, runs TCheckInstallation and compares messages, progress,
 * scopes, findings and leftover temporary files. ChecksTest skips the decoding steps: it sets a
 * manifest by hand and calls one check at a time. The last tests feed streams straight to
 * GetFileDigest. The failed state is global and outlives a run, so a test that verifies again
 * after a failure clears it first.
 */
#include "verify/autorun_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "app/state.h"
#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/tempdir.h"
#include "support/FailingStream.h"
#include "support/file_size_limit.h"
#include "tests/verify/test_cd.h"

namespace veridon::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The expected diagnostics are Windows-1252 bytes, as the verification logs them.
const std::string kDeleted = ": Wurde gel\xF6scht!";
// The literal is split because a hex escape takes in every hex digit after it: the b of "berpr"
// and the f of "fung" would otherwise become part of the character.
const std::string kAltered = ": \xDC" "berpr\xFC" "fung fehlgeschlagen!";
const std::string kAborted = "Critical Error! Verification aborted!";

// The percentages of a run without faults: five fixed steps, then one for each of the 50 random
// samples, 56 to 105. The end is 105, not 100.
std::vector<std::int32_t> GoodRunPercents() {
  std::vector<std::int32_t> values = {0, 5, 35, 50, 55};
  for (int k = 1; k <= 50; ++k) values.push_back(55 + k);
  return values;
}

// With a start position of 0, rfind can match only at the beginning and does not search the rest
// of the text.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Base for tests of whole runs. The sink records what the progress window would have shown, so
// order and number of reports can be compared afterwards.
class PipelineTest : public CdTest {
 protected:
  // Executes on the calling thread, so everything is recorded when this returns. The check object
  // is gone by then; tests that need its findings or coverage make their own.
  void Run(CheckOptions options = {}) {
    TCheckInstallation check(sink_, std::move(options));
    check.Execute();
  }
  RecordingSink sink_;
};

TEST_F(PipelineTest, GoodCdPassesWithEveryProgressStepAndLeavesNoTemporaryFiles) {
  Master();
  Run();
  EXPECT_FALSE(IsInstallationFailed());
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_THAT(sink_.Percents(), ElementsAreArray(GoodRunPercents()));
  // Stops the test before the indexed accesses below if fewer reports came.
  ASSERT_GE(sink_.shown.size(), 5u);
  EXPECT_EQ(sink_.shown[0].text, u"Reading file system....");
  EXPECT_EQ(sink_.shown[1].text, u"Decrypting control file....");
  EXPECT_EQ(sink_.shown[2].text, u"Unpacking file information....");
  EXPECT_EQ(sink_.shown[3].text, u"Reading file information....");
  EXPECT_EQ(sink_.shown.back().text, u"Verifying installation....");
  EXPECT_EQ(sink_.hidden, 1);
  // "+" marks a check entered and "-" a check left. A good CD goes through all three, one after
  // the other.
  EXPECT_THAT(Scopes(), ElementsAre("+CheckCompleteFiles", "-CheckCompleteFiles", "+CheckImportantFiles",
                                    "-CheckImportantFiles", "+CheckRandomFiles", "-CheckRandomFiles"));
  EXPECT_THAT(TempEntries(), IsEmpty());
}

// Headless, the reports run on the verification thread itself: there the sink
// sees the thread's own scheduling priority.
class PrioritySink : public RecordingSink {
 public:
  void UpdateStatus(const std::u16string& text, std::int32_t percent) override {
    // getpriority may return -1 as a real priority, so only errno tells an error, and it has to be
    // cleared before the call.
    errno = 0;
    // On Linux the nice value belongs to the thread, so the thread's own id is asked for, not that
    // of the process.
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    if (errno == 0) niceness.push_back(nice);
    RecordingSink::UpdateStatus(text, percent);
  }
  std::vector<int> niceness;
};

TEST_F(PipelineTest, ThreadRunOfGoodCdEndsOnItsOwnOneStepBelowNormal) {
  Master();
  errno = 0;
  const int before = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
  ASSERT_EQ(errno, 0);
  PrioritySink sink;
  TCheckInstallation::Start(sink);
  // The run has no handle to join, so the test polls its state. The deadline turns a run that
  // hangs into a failure instead of a test that never ends.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (TCheckInstallation::Running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_FALSE(TCheckInstallation::Running());
  EXPECT_FALSE(IsInstallationFailed());
  EXPECT_EQ(sink.hidden, 1);
  EXPECT_EQ(sink.Percents().back(), 105);
  ASSERT_FALSE(sink.niceness.empty());
  // A higher nice value means a lower priority, and 19 is the limit: a start at 0 gives 1, a start
  // at 19 stays at 19.
  EXPECT_EQ(sink.niceness.front(), std::min(before + 1, 19));
  // The thread that started the run keeps its priority.
  EXPECT_EQ(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))), before);
}

// A missing half of the control pair ends the run before any report.
struct MissingFileCase {
  const char* name;
  // Lets GoogleTest print the case by its name instead of the raw bytes of the struct.
  friend void PrintTo(const MissingFileCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> remove;
  std::string message;
};

class MissingControlFileTest : public PipelineTest, public ::testing::WithParamInterface<MissingFileCase> {};

// Both halves are looked for before the progress window comes up. So nothing is shown, and nothing
// has to be hidden either.
TEST_P(MissingControlFileTest, FailsBeforeAnyReport) {
  Master();
  for (const auto& name : GetParam().remove) fs::remove(Cd(name));
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre(GetParam().message));
  EXPECT_THAT(sink_.shown, IsEmpty());
  EXPECT_EQ(sink_.hidden, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ControlPair, MissingControlFileTest,
    ::testing::Values(MissingFileCase{"NoControlFile", {"registry.sig"}, "Critical Error! registry.sig not found!"},
                      // keyspace.pub is not looked at when registry.sig is missing.
                      MissingFileCase{"NeitherFile", {"registry.sig", "keyspace.pub"},
                                      "Critical Error! registry.sig not found!"},
                      MissingFileCase{"NoKeyFile", {"keyspace.pub"}, "Critical Error! keyspace.pub not found!"}),
    [](const auto& test) { return std::string(test.param.name); });

// Being there is not enough: the control file must be a regular file, or the run ends with the
// same message as for a missing one.
TEST_F(PipelineTest, ControlFileThatIsAFolderCountsAsMissing) {
  Master();
  fs::remove(Cd("registry.sig"));
  fs::create_directory(Cd("registry.sig"));
  Run();
  EXPECT_THAT(Messages(), ElementsAre("Critical Error! registry.sig not found!"));
}

// A folder given for the run's files is used as it is: leftovers there are
// cleared as in a run's own folder.
TEST_F(PipelineTest, DeletableLeftoversAreRemovedSilently) {
  Master();
  const fs::path work = TempDir() / "work";
  fs::create_directories(work);
  WriteWholeFile((work / "registry.zip").string(), "old archive");
  WriteWholeFile((work / "registry.raw").string(), "old manifest");
  Run({.workFolder = work});
  // Removing old files is part of a normal run and must neither fail the CD nor leave a message.
  EXPECT_FALSE(IsInstallationFailed());
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_FALSE(fs::exists(work / "registry.zip"));
  EXPECT_FALSE(fs::exists(work / "registry.raw"));
}

TEST_F(PipelineTest, UndeletableLeftoverEndsTheRunWithTheProgressWindowShown) {
  Master();
  const fs::path work = TempDir() / "work";
  // Tests run as root, who may delete any file: a non-empty folder stands in.
  for (const char* name : {"registry.zip", "registry.raw"}) {
    fs::create_directories(work / name);
    WriteWholeFile((work / name / "inside").string(), "x");
  }
  Run({.workFolder = work});
  EXPECT_TRUE(IsInstallationFailed());
  // The message carries the path after "|", in the form meant for display, so the expected text is
  // built with the same function.
  const std::string archive = DisplayNativePath(work / "registry.zip");
  // The manifest path is not examined once the archive path failed.
  EXPECT_THAT(Messages(), ElementsAre("Critical Error! Unerasable file exists in temp directory!|" + archive));
  // The leftovers are examined after the second report, so the run stops at 5 percent.
  EXPECT_THAT(sink_.Percents(), ElementsAre(0, 5));
  EXPECT_EQ(sink_.shown.back().text, u"Decrypting control file....");
  EXPECT_EQ(sink_.hidden, 0);
}

// A temporary folder that cannot take the decoded control archive (a full
// disk) says nothing about the CD: the run ends unchecked, without failing
// the CD, with a finding that names the folder, the main window is told, the
// progress window goes and nothing is left behind.
TEST_F(PipelineTest, ATemporaryFolderThatCannotBeWrittenLeavesTheCdUnchecked) {
  Master();
  std::string told;
  // Makes sure that no earlier test left the notice behind; otherwise the check after the run
  // would prove nothing.
  ASSERT_FALSE(TakeTemporaryFolderUnusable(told));
  TCheckInstallation check(sink_, CheckOptions{});
  {
    // The limit ends with this block, so the checks that follow run without it. Sixteen bytes are
    // too few for the decoded archive.
    const test::FileSizeLimit full(16);
    check.Execute();
  }
  EXPECT_FALSE(IsInstallationFailed());
  ASSERT_EQ(check.Findings.size(), 1u);
  EXPECT_EQ(check.Findings[0].kind, CheckFinding::Kind::TemporaryFolder);
  EXPECT_EQ(check.Findings[0].path, DisplayNativePath(GetTempDir()));
  EXPECT_NE(check.Findings[0].detail.find("registry.zip"), std::string::npos) << check.Findings[0].detail;
  // The detail after "|" is left open here; the finding already pins the folder and the file.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(StartsWith(Messages()[0], "Critical Error! Cannot write into the temp directory!|")) << Messages()[0];
  ASSERT_TRUE(TakeTemporaryFolderUnusable(told));
  EXPECT_EQ(told, DisplayNativePath(GetTempDir()));
  EXPECT_FALSE(TakeTemporaryFolderUnusable(told));  // told once
  EXPECT_EQ(sink_.hidden, 1);
  EXPECT_THAT(TempEntries(), IsEmpty());
}

// What another run holds in the temporary directory (its own files, or the
// files of a run before runs had folders of their own) is not this run's:
// it neither blocks the run nor is touched, and the run's folder goes at the
// end.
TEST_F(PipelineTest, RunsInAFolderOfItsOwnThatGoesAtTheEnd) {
  Master();
  // The same names that block a run when they stand in its own work folder. One level up, in the
  // shared temporary folder, they must make no difference.
  for (const char* name : {"registry.zip", "registry.raw"}) {
    fs::create_directories(TempDir() / name);
    WriteWholeFile((TempDir() / name / "inside").string(), "x");
  }
  // Stays alive to the end of the test, so its folder is still there to be listed below.
  TRunFolder other(TempDir());
  WriteWholeFile((other.Path() / "registry.zip").string(), "another run's archive");
  Run();
  EXPECT_FALSE(IsInstallationFailed()) << ::testing::PrintToString(Messages());
  EXPECT_THAT(Messages(), IsEmpty());
  EXPECT_EQ(ReadWholeFile((other.Path() / "registry.zip").string()), "another run's archive");
  std::vector<std::string> left = TempEntries();
  // A directory listing comes in no fixed order, so it is sorted before the comparison.
  std::sort(left.begin(), left.end());
  EXPECT_THAT(left, ElementsAre("registry.raw", "registry.zip", other.Path().filename().string()));
}

// Two menus started at once (a double click) verify the same disc side by
// side, in the same temporary directory: neither sees the other's files.
TEST_F(PipelineTest, TwoRunsAtOnceBothPass) {
  Master();
  // A clash between two runs depends on timing, so one good round says little; ten give it more
  // chances to appear.
  for (int round = 0; round < 10; ++round) {
    std::atomic<int> ready{0};
    RecordingSink sinks[2];
    std::thread runs[2];
    for (int i = 0; i < 2; ++i) {
      runs[i] = std::thread([&, i] {
        TCheckInstallation check(sinks[i]);
        ++ready;
        while (ready < 2) std::this_thread::yield();
        check.Execute();
      });
    }
    for (std::thread& run : runs) run.join();
    ASSERT_FALSE(IsInstallationFailed()) << "round " << round << ": " << ::testing::PrintToString(Messages());
    // Each run hides its own window once, which shows that both went through to the end.
    EXPECT_EQ(sinks[0].hidden + sinks[1].hidden, 2);
  }
  EXPECT_THAT(TempEntries(), IsEmpty());
}

TEST_F(PipelineTest, ControlFileThatDoesNotDecodeFailsButTheRunGoesOn) {
  Master();
  std::string sig = ReadWholeFile(Cd("registry.sig").string());
  sig.resize(sig.size() - 10);  // no longer whole blocks
  WriteWholeFile(Cd("registry.sig").string(), sig);
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  const auto messages = Messages();
  ASSERT_GE(messages.size(), 2u);
  // Two messages in this order: the decoding fails first, then unpacking what it did not produce
  // aborts the run.
  EXPECT_TRUE(StartsWith(messages[0], "Error while decrypting|")) << messages[0];
  EXPECT_TRUE(StartsWith(messages[1], kAborted + "|")) << messages[1];
  // Step 7 still ran and reported.
  ASSERT_GE(sink_.Percents().size(), 3u);
  // The third report is the one for unpacking, at 35 percent. Its presence shows that the decoding
  // fault alone did not stop the run.
  EXPECT_EQ(sink_.Percents()[2], 35);
  EXPECT_EQ(sink_.hidden, 1);
  EXPECT_THAT(TempEntries(), IsEmpty());
}

TEST_F(PipelineTest, KeyFileWithAnotherPassphraseFailsTheDecoding) {
  Master();
  TLbRSA rsa;
  LoadPemKeyPair(TestKeyPem(), rsa);
  // The key pair is the one the CD was mastered with. Only the passphrase differs, so a failure
  // can come from nothing else.
  rsa.DecryptionKey().Passphrase = "another-pass";
  rsa.DecryptionKey().SaveToFile(Cd("keyspace.pub").string());
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  ASSERT_FALSE(Messages().empty());
  EXPECT_TRUE(StartsWith(Messages()[0], "Error while decrypting|")) << Messages()[0];
  EXPECT_EQ(sink_.hidden, 1);
}

// Errors inside steps 7 to 9 fail the CD, end the run with the progress
// window hidden and leave no temporary files.
struct AbortCase {
  const char* name;
  friend void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }
  // Changes the recipe before mastering, so the CD is consistently signed and the fault lies
  // inside the control archive.
  std::function<void(CdRecipe&)> recipe;
  // The last progress shown tells in which step the run ended.
  std::int32_t lastPercent;
};

class AbortedRunTest : public PipelineTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortedRunTest, FailsWithDiagnosticAndHidesTheProgressWindow) {
  CdRecipe recipe;
  GetParam().recipe(recipe);
  Master(recipe);
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  const auto messages = Messages();
  // One message only: the decoding itself went well, and the abort is reported once.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(StartsWith(messages[0], kAborted + "|")) << messages[0];
  // The temporary file it names is written as the system writes paths, not
  // with a "\" before its name.
  EXPECT_EQ(messages[0].find('\\'), std::string::npos) << messages[0];
  EXPECT_EQ(sink_.Percents().back(), GetParam().lastPercent);
  EXPECT_EQ(sink_.hidden, 1);
  EXPECT_THAT(TempEntries(), IsEmpty());
}

// An archive under a wrong password stops the run while unpacking, at 35. An archive that unpacks
// but holds a set in place of the map gets as far as reading the manifest, at 50.
INSTANTIATE_TEST_SUITE_P(
    Steps7To9, AbortedRunTest,
    ::testing::Values(
        AbortCase{"WrongArchivePassword", [](CdRecipe& r) { r.zipPassword = "wrong-passwd"; }, 35},
        AbortCase{"ManifestNotADMap",
                  [](CdRecipe& r) {
                    r.manifestObject = [] {
                      auto set = std::make_unique<DSet>();
                      set->Add("09_data\\kw.od");
                      return std::unique_ptr<TObject>(std::move(set));
                    };
                  },
                  50}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PipelineTest, ArchiveWithoutTheManifestAborts) {
  CdRecipe recipe;
  Master(recipe);
  // Re-sign an archive that holds another entry only.
  const fs::path zip = base_ / "other.zip";
  {
    TZipWriter writer(zip.string());
    // The right password is used, so that the absent manifest is the only thing that can end the
    // run.
    writer.Add("readme.txt", "no manifest here", config::ArchivePassword());
    writer.Close();
  }
  TLbRSA rsa;
  LoadPemKeyPair(TestKeyPem(), rsa);
  rsa.EncryptFile(zip.string(), Cd("registry.sig").string());
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_TRUE(StartsWith(Messages()[0], kAborted + "|"));
  EXPECT_EQ(sink_.hidden, 1);
}

TEST_F(PipelineTest, HostileEntryNamesLandUnderTheirBareNamesInTheTemporaryDirectory) {
  // The process id makes the name unlikely to exist already, so a file found under it comes from
  // this run.
  const std::string outside = "veridon-hostile-" + std::to_string(::getpid());
  CdRecipe recipe;
  // Three ways to leave a folder: a parent with a backslash, an absolute path, and two parents
  // with slashes.
  recipe.extraEntries = {{"..\\" + outside, "up"}, {"/etc/" + outside, "abs"}, {"../../" + outside, "up2"}};
  Master(recipe);
  Run();
  // Unusual entries beside a good manifest are no fault of the CD: the run still passes.
  EXPECT_FALSE(IsInstallationFailed()) << ::testing::PrintToString(Messages());
  const fs::path temp = TempDir();
  // These places lie above the temporary folder. An entry that climbed only one level out of the
  // run's folder would land in the temporary folder itself and show up in TempEntries below.
  EXPECT_FALSE(fs::exists(temp.parent_path() / outside));
  EXPECT_FALSE(fs::exists(temp.parent_path().parent_path() / outside));
  EXPECT_FALSE(fs::exists(fs::path("/etc") / outside));
  std::error_code ignored;
  // Clears up if the check above failed. With the error code a file that is not there raises
  // nothing.
  fs::remove(fs::path("/etc") / outside, ignored);
  // Nothing is extracted but the manifest, in the run's folder, which goes.
  EXPECT_THAT(TempEntries(), IsEmpty());
}

TEST_F(PipelineTest, ListedFileDeletedFailsTheCompletenessCheck) {
  Master();
  fs::remove(Cd("07_HTML\\0\\0183.html"));
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Missing File|07_HTML\\0\\0183.html"));
  // The scope is not left, and no later check runs.
  EXPECT_THAT(Scopes(), ElementsAre("+CheckCompleteFiles"));
  // Progress stays at 55, where the checks begin: the first sample would have moved it to 56.
  EXPECT_EQ(sink_.Percents().back(), 55);
  EXPECT_EQ(sink_.hidden, 1);
}

TEST_F(PipelineTest, ImportantFileReplacedByAFolderCountsAsDeleted) {
  Master();
  fs::remove(Cd("07_HTML\\default.css"));
  fs::create_directory(Cd("07_HTML\\default.css"));
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Datei 07_HTML\\default.css" + kDeleted));
  // The completeness check lets the folder pass, since something of that name exists. It is the
  // important files check that asks for a regular file.
  EXPECT_THAT(Scopes(), ElementsAre("+CheckCompleteFiles", "-CheckCompleteFiles", "+CheckImportantFiles"));
  EXPECT_EQ(sink_.hidden, 1);
}

TEST_F(PipelineTest, OneChangedByteInTheWordIndexFailsTheImportantFiles) {
  Master();
  std::string index = ReadWholeFile(Cd("09_data\\kw.od").string());
  // Flipping one bit keeps the length, so only the digest can show the change. The index has to be
  // longer than 2000 bytes for this.
  index[2000] ^= 0x01;
  WriteWholeFile(Cd("09_data\\kw.od").string(), index);
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Datei 09_data\\kw.od" + kAltered));
  EXPECT_THAT(Scopes(), ElementsAre("+CheckCompleteFiles", "-CheckCompleteFiles", "+CheckImportantFiles"));
}

TEST_F(PipelineTest, ImportantFileMissingFromTheManifestFails) {
  CdRecipe recipe;
  // The file is on the CD and intact. An important file without a digest to compare with counts as
  // altered, or taking its entry out would hide a change.
  recipe.editManifest = LeaveOutOfTheManifest("09_data\\kws.od");
  Master(recipe);
  Run();
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Datei 09_data\\kws.od" + kAltered));
}

TEST_F(PipelineTest, FileUnreadableAfterItsFirstBlockFailsLikeAnAlteredFile) {
  Master();
  CheckOptions options;
  options.openFile = [](std::string_view path) -> std::unique_ptr<TStream> {
    std::string bytes = ReadWholeFile(path);
    // Only the word index stops after 1024 bytes; every other file can be read to its end. The
    // digest then covers just the first part and cannot match.
    const std::size_t limit = path == "09_data\\kw.od" ? 1024 : bytes.size();
    return std::make_unique<FailingStream>(std::move(bytes), limit);
  };
  Run(std::move(options));
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Datei 09_data\\kw.od" + kAltered));
}

// The check goes from the manifest to the CD, not the other way round, so additional files have no
// influence on the verdict.
TEST_F(PipelineTest, FileOnTheCdThatTheManifestDoesNotListFailsNothing) {
  Master();
  WriteWholeFile(Cd("07_HTML\\0\\extra.html").string(), "added later");
  Run();
  EXPECT_FALSE(IsInstallationFailed());
}

TEST_F(PipelineTest, HashAllChecksEveryListedFile) {
  Master();
  // A file that 50 random samples out of a large manifest could miss.
  WriteWholeFile(Cd("07_HTML\\0\\0182.html").string(), "<html>altered</html>");
  CheckOptions options;
  options.hashAll = true;
  Run(std::move(options));
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Datei 07_HTML\\0\\0182.html" + kAltered));
}

TEST_F(PipelineTest, HashAllPassesGoodCdAndEndsAt105) {
  Master();
  CheckOptions options;
  options.hashAll = true;
  Run(std::move(options));
  EXPECT_FALSE(IsInstallationFailed());
  // The end value is the same as with samples, so the progress display needs no second scale.
  EXPECT_EQ(sink_.Percents().back(), 105);
  EXPECT_EQ(sink_.hidden, 1);
}

// With --all one thread reads the files in their order and the hash threads
// read each again, from the file cache, behind it. A change in the last byte
// of a file of one block, of two, and of many fails the disc and names the
// file.
TEST_F(PipelineTest, HashAllFindsTheLastByteChangedInAFileOfAnySize) {
  constexpr std::size_t kBlock = 128 * 1024;  // what the verification reads at once
  CdRecipe recipe;
  std::vector<std::string> files;
  // One byte, exactly one block, one byte into the second block, and 25 blocks of which the last
  // holds five bytes.
  for (const std::size_t size : {std::size_t{1}, kBlock, kBlock + 1, 24 * kBlock + 5}) {
    const std::string path = "07_HTML\\big\\" + std::to_string(size) + ".bin";
    std::string bytes(size, '\0');
    // The pattern starts 0, 138, 25 and repeats only after 251 bytes, which does not divide the
    // block size. Neighbouring blocks therefore differ, and a block hashed twice or out of order
    // changes the digest.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7919 % 251);
    recipe.files[path] = bytes;
    files.push_back(path);
  }
  Master(recipe);
  {
    // The undamaged CD is verified first: a fault found below then comes from the changed byte,
    // not from the way files of this size are read.
    TCheckInstallation check(sink_, CheckOptions{.hashAll = true});
    check.Execute();
    EXPECT_FALSE(IsInstallationFailed());
    EXPECT_EQ(check.Coverage.checkedFiles, recipe.files.size());
  }
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    std::string bytes = recipe.files[path];
    bytes.back() = static_cast<char>(bytes.back() ^ 1);
    WriteWholeFile(Cd(path).string(), bytes);
    // The failed state is global and stays set. Without the reset the failure of one file would
    // also count for the next.
    InstallationFailed.store(false);
    TCheckInstallation check(sink_, CheckOptions{.hashAll = true});
    check.Execute();
    EXPECT_TRUE(IsInstallationFailed());
    ASSERT_EQ(check.Findings.size(), 1u);
    EXPECT_EQ(check.Findings[0].path, path);
    // Put back before the next file is changed, so that each run has exactly one fault to find.
    WriteWholeFile(Cd(path).string(), recipe.files[path]);
  }
}

// Each failure leaves one finding beside its diagnostic: the kind of fault
// and the file it concerns, so that a report can say which file is wrong and
// how without reading the diagnostics.
struct FindingCase {
  const char* name;
  friend void PrintTo(const FindingCase& c, std::ostream* os) { *os << c.name; }
  // Applied before mastering, for faults that are signed into the CD. Empty when the case needs
  // none.
  std::function<void(CdRecipe&)> recipe;
  // Applied to the finished CD, for faults that come about afterwards. Empty when the case needs
  // none.
  std::function<void(const fs::path& cd)> damage;
  CheckFinding::Kind kind;
  std::string path;
  // Whether the finding must carry a reason beside kind and path. The test checks both ways: a
  // reason that is not expected fails too.
  bool hasDetail = false;
  bool hashAll = false;
};

class FindingTest : public PipelineTest, public ::testing::WithParamInterface<FindingCase> {};

TEST_P(FindingTest, NamesTheFileAndWhatIsWrongWithIt) {
  const FindingCase& c = GetParam();
  CdRecipe recipe;
  if (c.recipe) c.recipe(recipe);
  Master(recipe);
  if (c.damage) c.damage(cd_);
  TCheckInstallation check(sink_, CheckOptions{.hashAll = c.hashAll});
  check.Execute();
  EXPECT_TRUE(IsInstallationFailed());
  // An assertion, because the lines below index the first finding. It also holds the rule that a
  // run leaves one finding, not a list of consequences.
  ASSERT_EQ(check.Findings.size(), 1u);
  EXPECT_EQ(check.Findings[0].kind, c.kind);
  EXPECT_EQ(check.Findings[0].path, c.path);
  EXPECT_EQ(!check.Findings[0].detail.empty(), c.hasDetail) << check.Findings[0].detail;
}

void Remove(const fs::path& cd, const std::string& path) { fs::remove(CdFile(cd, path)); }
void ReplaceByFolder(const fs::path& cd, const std::string& path) {
  // The file has to go first, since a folder cannot be created under a name already taken.
  fs::remove(CdFile(cd, path));
  fs::create_directory(CdFile(cd, path));
}
// Flips the lowest bit of the middle byte and keeps the length: of nine bytes, the one at index 4
// changes. The file must not be empty.
void ChangeAByte(const fs::path& cd, const std::string& path) {
  std::string bytes = ReadWholeFile(CdFile(cd, path).string());
  bytes[bytes.size() / 2] ^= 0x01;
  WriteWholeFile(CdFile(cd, path).string(), bytes);
}

using Kind = CheckFinding::Kind;

// Several faults that give the same diagnostic are told apart here: a folder in place of a file is
// NotARegularFile rather than Missing, and an important file without an entry is NotListed rather
// than Altered.
INSTANTIATE_TEST_SUITE_P(
    Faults, FindingTest,
    ::testing::Values(
        FindingCase{"NoControlFile", {}, [](const fs::path& cd) { Remove(cd, "registry.sig"); }, Kind::Missing,
                    "registry.sig"},
        FindingCase{"ControlFileAFolder", {}, [](const fs::path& cd) { ReplaceByFolder(cd, "registry.sig"); },
                    Kind::NotARegularFile, "registry.sig"},
        FindingCase{"NoKeyFile", {}, [](const fs::path& cd) { Remove(cd, "keyspace.pub"); }, Kind::Missing,
                    "keyspace.pub"},
        // What fails after a control file that does not decode follows from it: one finding.
        FindingCase{"ControlFileDoesNotDecode", {},
                    [](const fs::path& cd) {
                      std::string sig = ReadWholeFile(CdFile(cd, "registry.sig").string());
                      sig.resize(sig.size() - 10);
                      WriteWholeFile(CdFile(cd, "registry.sig").string(), sig);
                    },
                    Kind::DoesNotDecode, "registry.sig", true},
        FindingCase{"ArchiveUnderAnotherPassword", [](CdRecipe& r) { r.zipPassword = "wrong-passwd"; }, {},
                    Kind::NoManifest, "registry.sig", true},
        FindingCase{"ListedFileDeleted", {}, [](const fs::path& cd) { Remove(cd, "07_HTML\\0\\0183.html"); },
                    Kind::Missing, "07_HTML\\0\\0183.html"},
        FindingCase{"ListedFileAFolder", {},
                    [](const fs::path& cd) { ReplaceByFolder(cd, "07_HTML\\0\\0183.html"); }, Kind::NotARegularFile,
                    "07_HTML\\0\\0183.html"},
        FindingCase{"ImportantFileAFolder", {}, [](const fs::path& cd) { ReplaceByFolder(cd, "07_HTML\\default.css"); },
                    Kind::NotARegularFile, "07_HTML\\default.css"},
        FindingCase{"ImportantFileChanged", {}, [](const fs::path& cd) { ChangeAByte(cd, "09_data\\kw.od"); },
                    Kind::Altered, "09_data\\kw.od"},
        FindingCase{"ImportantFileNotListed",
                    [](CdRecipe& r) { r.editManifest = LeaveOutOfTheManifest("09_data\\kws.od"); }, {},
                    Kind::NotListed, "09_data\\kws.od"},
        FindingCase{"PathOutsideTheCd",
                    [](CdRecipe& r) {
                      r.editManifest = [](DMap& m) {
                        // The key climbs out of the CD folder. The expected finding concerns the
                        // path alone, so the value need not be a real digest.
                        m.Insert(StreamValue::FromString("..\\elsewhere.txt"), StreamValue::FromString("0"));
                      };
                    },
                    {}, Kind::PathOutside, "..\\elsewhere.txt"},
        FindingCase{"AnyFileChangedWithHashAll", {},
                    [](const fs::path& cd) { ChangeAByte(cd, "07_HTML\\0\\0182.html"); }, Kind::Altered,
                    "07_HTML\\0\\0182.html", false, true}),
    [](const auto& test) { return std::string(test.param.name); });

// A file that cannot be opened for its digest ends the run: the finding
// names it, with the reason.
TEST_F(PipelineTest, FileThatCannotBeOpenedIsFoundUnreadable) {
  Master();
  CheckOptions options;
  options.openFile = [](std::string_view path) -> std::unique_ptr<TStream> {
    // Fails on opening, unlike a read that breaks off later: that one only ends the digest early
    // and is reported as an altered file. Here the reason reaches the finding word for word.
    if (path == "07_HTML\\default.css") throw EFileError("Cannot open file \"07_HTML\\default.css\". No luck");
    return std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
  };
  TCheckInstallation check(sink_, std::move(options));
  check.Execute();
  ASSERT_EQ(check.Findings.size(), 1u);
  EXPECT_EQ(check.Findings[0].kind, Kind::Unreadable);
  EXPECT_EQ(check.Findings[0].path, "07_HTML\\default.css");
  EXPECT_EQ(check.Findings[0].detail, "Cannot open file \"07_HTML\\default.css\". No luck");
}

// How much a run read: every listed file with --all; without, the important
// files and the distinct samples, each counted once.
TEST_F(PipelineTest, CoverageCountsTheListedFilesAndThoseWhoseDigestsWereCompared) {
  CdRecipe recipe;
  // Enough ordinary files that fifty draws do not all fall on important ones, which the lower
  // bound below depends on.
  for (int i = 0; i < 200; ++i) recipe.files["07_HTML\\1\\" + std::to_string(1000 + i) + ".html"] = "page";
  Master(recipe);
  const std::size_t listed = recipe.files.size();
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all);
    InstallationFailed.store(false);
    TCheckInstallation check(sink_, CheckOptions{.hashAll = all});
    check.Execute();
    EXPECT_FALSE(IsInstallationFailed());
    EXPECT_THAT(check.Findings, IsEmpty());
    EXPECT_EQ(check.Coverage.listedFiles, listed);
    if (all) {
      EXPECT_EQ(check.Coverage.checkedFiles, listed);
    } else {
      EXPECT_GT(check.Coverage.checkedFiles, ImportantFiles().size());
      // Fifty samples add at most fifty files. They add fewer when a draw repeats or hits a file
      // already counted as important.
      EXPECT_LE(check.Coverage.checkedFiles, ImportantFiles().size() + 50);
    }
  }
}

// The checks on a manifest set by hand.
class ChecksTest : public CdTest {
 protected:
  void SetUp() override {
    CdTest::SetUp();
    fs::create_directories(cd_);
    // The manifest's paths are relative to the CD root and are opened just as they stand, so the
    // root has to be the current folder.
    fs::current_path(cd_);
  }
  // Replaces the whole manifest, so a second call does not add to the first. An empty list gives
  // an empty manifest, not a null pointer.
  void Manifest(std::initializer_list<std::pair<std::string, std::string>> entries) {
    check_.Manifest = std::make_unique<DMap>();
    for (const auto& [k, v] : entries) check_.Manifest->Insert(StreamValue::FromString(k), StreamValue::FromString(v));
  }
  RecordingSink sink_;
  int opens_ = 0;
  // Declared after sink_, which it takes in its constructor. The hook counts the opens before it
  // passes them on to a real file, so a test can tell whether contents were read or only presence
  // was checked.
  TCheckInstallation check_{sink_, CheckOptions{.openFile = [this](std::string_view path) -> std::unique_ptr<TStream> {
                                                  ++opens_;
                                                  return std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
                                                }}};
};

TEST_F(ChecksTest, ManifestWithOneFileIsSampledFiftyTimes) {
  WriteTree(cd_, {{"a\\one.txt", "content"}});
  Manifest({{">a", ""}, {"a\\one.txt", DigestOf("content")}});
  // Where the earlier steps of a full run leave the progress. They do not run here, so it is set
  // by hand: 55 and fifty samples make 105.
  check_.Percent = 55;
  EXPECT_TRUE(check_.CheckRandomFiles(50));
  // Draws may repeat, so a single file is enough for any number of samples, and each draw opens it
  // anew.
  EXPECT_EQ(opens_, 50);
  EXPECT_EQ(check_.Percent, 105);
  EXPECT_EQ(sink_.shown.size(), 50u);
  EXPECT_THAT(Scopes(), ElementsAre("+CheckRandomFiles", "-CheckRandomFiles"));
  EXPECT_FALSE(IsInstallationFailed());
}

// The samples are drawn at random and read in the manifest's order, which on
// a disc of this system's mastering is their order on the disc.
TEST_F(ChecksTest, SamplesAreReadInTheManifestsOrder) {
  std::map<std::string, std::string> tree;
  check_.Manifest = std::make_unique<DMap>();
  // Forty files for fifty samples, so some must repeat. The numbers 100 to 139 have equal length,
  // which makes the order of the texts the order of the numbers.
  for (int i = 0; i < 40; ++i) {
    const std::string path = "p\\" + std::to_string(100 + i) + ".html";
    tree[path] = "page " + std::to_string(i);
    check_.Manifest->Insert(StreamValue::FromString(path), StreamValue::FromString(DigestOf(tree[path])));
  }
  WriteTree(cd_, tree);
  std::vector<std::string> opened;
  // A check of its own, because this hook records the paths instead of counting them.
  TCheckInstallation check(sink_, CheckOptions{.openFile = [&](std::string_view path) -> std::unique_ptr<TStream> {
                                                 opened.emplace_back(path);
                                                 return std::make_unique<TFileStream>(path, TFileStream::Mode::OpenRead);
                                               }});
  check.Manifest = std::move(check_.Manifest);
  EXPECT_TRUE(check.CheckRandomFiles(50));
  EXPECT_EQ(opened.size(), 50u);
  // Equal neighbours count as sorted, so repeated samples do not disturb this.
  EXPECT_TRUE(std::is_sorted(opened.begin(), opened.end()));
}

TEST_F(ChecksTest, KeyNamingAFolderIsPresentButNeverSampled) {
  WriteTree(cd_, {{"dir\\f.txt", "f"}});
  // Without a digest: a key with one stands for a file (see the hostile discs).
  Manifest({{"dir", ""}, {"dir\\f.txt", DigestOf("f")}});
  EXPECT_TRUE(check_.CheckCompleteFiles());
  EXPECT_TRUE(check_.CheckRandomFiles(20));
  // All twenty draws opened a file, so none was used up by the folder key.
  EXPECT_EQ(opens_, 20);
}

TEST_F(ChecksTest, RandomSampleThatDiffersLeavesItsScopeAndFails) {
  WriteTree(cd_, {{"f.txt", "f"}});
  Manifest({{"f.txt", DigestOf("g")}});
  EXPECT_FALSE(check_.CheckRandomFiles(50));
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_THAT(Messages(), ElementsAre("Datei f.txt" + kAltered));
  // Left even on failure, unlike the scope of the completeness check, which stays open when a file
  // is missing.
  EXPECT_THAT(Scopes(), ElementsAre("+CheckRandomFiles", "-CheckRandomFiles"));
  // Progress is reported only after a sample has matched, so a first sample that differs shows
  // nothing.
  EXPECT_THAT(sink_.shown, IsEmpty());
}

// Nothing to sample must fail instead of drawing for ever.
struct NothingToSampleCase {
  const char* name;
  friend void PrintTo(const NothingToSampleCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::pair<std::string, std::string>> entries;
};

class NothingToSampleTest : public ChecksTest, public ::testing::WithParamInterface<NothingToSampleCase> {};

TEST_P(NothingToSampleTest, FailsWithADiagnostic) {
  // Gives the case without a marker a real folder under its key, so that it is the file system
  // which rules the entry out.
  fs::create_directories(cd_ / "dir");
  check_.Manifest = std::make_unique<DMap>();
  for (const auto& [k, v] : GetParam().entries) check_.Manifest->Insert(StreamValue::FromString(k), StreamValue::FromString(v));
  EXPECT_FALSE(check_.CheckRandomFiles(50));
  EXPECT_TRUE(IsInstallationFailed());
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_THAT(Scopes(), ElementsAre("+CheckRandomFiles", "-CheckRandomFiles"));
  // Folder keys are ruled out before anything is opened.
  EXPECT_EQ(opens_, 0);
  ASSERT_EQ(check_.Findings.size(), 1u);
  EXPECT_EQ(check_.Findings[0].kind, CheckFinding::Kind::NothingToCheck);
}

// No entries at all, entries marked as folders with ">", and a key without the mark whose path is
// a folder on the CD.
INSTANTIATE_TEST_SUITE_P(Manifests, NothingToSampleTest,
                         ::testing::Values(NothingToSampleCase{"Empty", {}},
                                           NothingToSampleCase{"OnlyFolders", {{">dir", ""}, {">x", ""}}},
                                           NothingToSampleCase{"FolderWithoutMarker", {{"dir", "x"}}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ChecksTest, NoSamplesPassAtOnceEvenWithAnEmptyManifest) {
  Manifest({});
  // With nothing asked for, zero or negative, the check passes before it looks for candidates. The
  // same empty manifest fails when fifty samples are wanted.
  EXPECT_TRUE(check_.CheckRandomFiles(0));
  EXPECT_TRUE(check_.CheckRandomFiles(-3));
  EXPECT_FALSE(IsInstallationFailed());
}

TEST_F(ChecksTest, CompletenessSkipsFolderKeysAndKeepsTheWalk) {
  WriteTree(cd_, {{"a\\b.txt", "b"}, {"registry.sig", "s"}});
  // The folder key names nothing on the CD and the digest is wrong on purpose. Neither matters to
  // a check of presence.
  Manifest({{">gone", ""}, {"a\\b.txt", "x"}});
  EXPECT_TRUE(check_.CheckCompleteFiles());
  EXPECT_EQ(opens_, 0);  // presence only
  // The walk notes folders with a leading ">" and leaves out the control file, which the manifest
  // cannot list because it is packed inside it.
  EXPECT_THAT(check_.CdEntries, ElementsAre(">a", "a\\b.txt"));
}

// A chain of folders far deeper than any CD's, a file at every level.
TEST_F(ChecksTest, DeepNestingVerifiesAndAMissingFileAtTheBottomFails) {
  constexpr int kDepth = 100;
  std::map<std::string, std::string> files;
  std::string folder;
  for (int k = 0; k < kDepth; ++k) {
    // Adds one folder per round: "d", "d\d", "d\d\d" and so on. After the loop it names the
    // deepest one, which is used again below.
    folder += (k == 0 ? "" : "\\") + std::string("d");
    files[folder + "\\f.txt"] = "level " + std::to_string(k);
  }
  WriteTree(cd_, files);
  RecordingSink sink;
  TCheckInstallation check(sink);
  check.Manifest = std::make_unique<DMap>(ManifestOf(files));
  EXPECT_TRUE(check.CheckCompleteFiles());
  // Each level gives two entries, its folder and its file, so 200 in all.
  EXPECT_EQ(check.CdEntries.size(), 2u * kDepth);
  EXPECT_TRUE(check.CheckAllFiles());
  EXPECT_TRUE(check.CheckRandomFiles(50));
  EXPECT_THAT(Messages(), IsEmpty());

  fs::remove(Cd(folder + "\\f.txt"));
  // A new check walks the CD afresh, so the entries noted before the removal play no part.
  TCheckInstallation again(sink);
  again.Manifest = std::make_unique<DMap>(ManifestOf(files));
  EXPECT_FALSE(again.CheckCompleteFiles());
  EXPECT_THAT(Messages(), ElementsAre("Missing File|" + folder + "\\f.txt"));
}

TEST_F(ChecksTest, DigestOfAFileThatCannotBeOpenedRaises) {
  EXPECT_THROW(check_.GetFileDigest("no such file"), std::exception);
}

// GetFileDigest over streams.
class ChunkedStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  // Hands out at most 100 bytes a call. A read may return less than was asked for without being at
  // the end, and the digest must go on until nothing more comes.
  std::size_t Read(void* buffer, std::size_t count) override { return TMemoryStream::Read(buffer, std::min<std::size_t>(count, 100)); }
};

class ThrowingStream : public TMemoryStream {
 public:
  using TMemoryStream::TMemoryStream;
  std::size_t Read(void* buffer, std::size_t count) override {
    // The counter goes up after the comparison, so the first read succeeds and the second one
    // throws.
    if (reads_++ == 1) throw EFileError("Read error");
    return TMemoryStream::Read(buffer, count);
  }

 private:
  int reads_ = 0;
};

TEST(GetFileDigestTest, CoversTheWholeContentInAnyBlockSizes) {
  std::string bytes(5000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31);
  TMemoryStream whole(bytes);
  ChunkedStream chunked(bytes);
  EXPECT_EQ(GetFileDigest(whole), DigestOf(bytes));
  // The digest must not depend on how the content is cut: 5000 bytes in pieces of 100 give the
  // same result as in larger blocks.
  EXPECT_EQ(GetFileDigest(chunked), DigestOf(bytes));
  TMemoryStream empty;
  // An empty stream has a digest as well, that of the empty text, and is not an error.
  EXPECT_EQ(GetFileDigest(empty), DigestOf(""));
}

TEST(GetFileDigestTest, FailedReadEndsTheDigest) {
  const std::string bytes(3000, 'x');
  FailingStream failing(bytes, 1024);
  // What was read before the failure still counts: the result is the digest of the first 1024
  // bytes, not an empty text.
  EXPECT_EQ(GetFileDigest(failing), DigestOf(bytes.substr(0, 1024)));
  EXPECT_EQ(failing.ReadCalls(), 2u);  // the block, then the read that fails
  ThrowingStream throwing(bytes);
  // An exception while reading is caught and treated like a failed read. This stream does not
  // shorten its first read, so the expected 1024 bytes also fix how much GetFileDigest asks for at
  // once.
  EXPECT_EQ(GetFileDigest(throwing), DigestOf(bytes.substr(0, 1024)));
}

}  // namespace
}  // namespace veridon::test
