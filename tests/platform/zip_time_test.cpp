#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "support/libzip_source.h"
#include "tests/platform/scratch.h"

namespace veridon {
namespace {

TEST(ZipWriterTime, EntriesCarryTheTimeSetBeforeTheyWereAdded) {
  test::ScratchDir dir;
  constexpr std::int64_t kTime = 1220270400;  // 2008-09-01 12:00 UTC
  {
    TZipWriter w("a.zip");
    w.SetEntryTime(kTime);
    w.Add("0182", "pdf bytes");
    w.Close();
  }
  int error = 0;
  zip_t* z = zip_open("a.zip", ZIP_RDONLY, &error);
  ASSERT_NE(z, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(z, "0182", 0, &st), 0);
  // DOS time has a two-second grain and no time zone: compare in local time.
  const std::time_t expected = static_cast<std::time_t>(kTime);
  std::tm local{};
  localtime_r(&expected, &local);
  std::tm got{};
  localtime_r(&st.mtime, &got);
  EXPECT_EQ(got.tm_year, local.tm_year);
  EXPECT_EQ(got.tm_mon, local.tm_mon);
  EXPECT_EQ(got.tm_mday, local.tm_mday);
  EXPECT_EQ(got.tm_hour, local.tm_hour);
  zip_close(z);
}

// A fixed time must not cost an encrypted entry its password check.
TEST(ZipWriterTime, EncryptedEntryStillOpensWithItsPassword) {
  test::ScratchDir dir;
  {
    TZipWriter w("c.zip");
    w.SetEntryTime(1220270400);
    w.Add("registry.raw", "manifest", "pexin-marvol");
    w.Close();
  }
  TAbUnZipper unzip;
  unzip.SetBaseDirectory(".");
  unzip.SetFileName("c.zip");
  unzip.SetPassword("pexin-marvol");
  unzip.SetBaseDirectory("out");
  std::filesystem::create_directory("out");
  EXPECT_NO_THROW(unzip.ExtractFiles("*.*"));
  EXPECT_TRUE(FileExists("out\\registry.raw"));
}

// The zone of this process while the object lives (TZ set, and back).
class ZoneSetting {
 public:
  ZoneSetting() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  ~ZoneSetting() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  static void Set(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// An entry's bytes, handed to libzip with t as their time: an archive as
// libzip's traditional encryption writes it (TZipWriter's encrypted Add, and
// the control archive of discs mastered through libzip), with a data
// descriptor and the high byte of the entry's DOS time as its check byte,
// written at t in the process's zone.
void WriteEncryptedAt(const char* path, std::time_t t) {
  int error = 0;
  zip_t* z = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  zip_source_t* s = test::TimedSource(z, "the manifest's bytes", t);
  ASSERT_NE(s, nullptr);
  const zip_int64_t i = zip_file_add(z, "registry.raw", s, 0);
  ASSERT_GE(i, 0);
  ASSERT_EQ(zip_file_set_encryption(z, static_cast<zip_uint64_t>(i), ZIP_EM_TRAD_PKWARE, "pexin-marvol"), 0);
  ASSERT_EQ(zip_close(z), 0);
}

// The control archive's password check must come out the same in every
// reader's zone, whatever the writer's, also for an entry written in, or
// stored with a time of, a daylight-saving gap or overlap hour: the instants
// of two days around each change of the four zones (half-hourly, at :15 and
// :45, for Lord Howe's half-hour shift), written in each zone, read in each.
TEST(ZipTime, ThePasswordCheckIsTheSameInEveryZone) {
  test::ScratchDir dir;
  const ZoneSetting restore;
  const char* const zones[] = {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe"};
  // 2026's changes, UTC: Europe 29 March and 25 October at 01:00; New York 8
  // March at 07:00 and 1 November at 06:00; Lord Howe 4 April at 15:00 and 3
  // October at 15:30.
  const std::time_t changes[] = {1774746000, 1792890000, 1772953200, 1793512800, 1775314800, 1791041400};
  std::filesystem::create_directory("out");
  for (const std::time_t change : changes) {
    for (std::time_t t = change - 24 * 3600 + 15 * 60; t < change + 24 * 3600; t += 30 * 60) {
      for (const char* writer : zones) {
        ZoneSetting::Set(writer);
        // Every change of these zones lies between 01:00 and 03:00 of
        // someone's clock: the stored times of the small hours are those that
        // can fall into a gap or an overlap.
        std::tm local{};
        localtime_r(&t, &local);
        if (local.tm_hour >= 5) continue;
        WriteEncryptedAt("c.zip", t);
        for (const char* reader : zones) {
          ZoneSetting::Set(reader);
          SCOPED_TRACE(std::string("written at ") + std::to_string(t) + " in " + writer + ", read in " + reader);
          TAbUnZipper unzip;
          unzip.SetFileName("c.zip");
          unzip.SetBaseDirectory("out");
          unzip.SetPassword("pexin-marvol");
          ASSERT_NO_THROW(unzip.ExtractFiles("*.*"));
          // (A wrong password passes the one-byte check now and then; the CRC then fails.)
          unzip.SetPassword("wrong-passwd");
          EXPECT_THROW(unzip.ExtractFiles("*.*"), EZipError);
        }
      }
    }
  }
}

}  // namespace
}  // namespace veridon
