#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/zip.h"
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

}  // namespace
}  // namespace veridon
