#include "tools/mastering/data_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "platform/digest.h"
#include "support/temp_folder.h"
#include "tools/mastering/digest_scan.h"
#include "veridon_config.h"

namespace veridon::edition {
namespace {
namespace fs = std::filesystem;
using test::Slurp;
using test::TempFolder;

constexpr std::int64_t kTime = 1220270400;  // 2008-09-01 12:00:00 UTC

std::string Digest(std::string_view bytes) { return MaskedDigestText(Md5Of(bytes), config::kDigestMask); }

// $TZ set for the life of the object, as localtime sees it.
class ZoneSetting {
 public:
  explicit ZoneSetting(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    if (zone != nullptr) {
      ::setenv("TZ", zone, 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ~ZoneSetting() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> saved_;
};

struct Entry {
  std::string name;
  TZipDeflated deflated;
};

std::vector<Entry> Entries() {
  std::mt19937 random(7);
  std::string noise(70000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "%PDF-1.4 proclamation " + std::to_string(i) + "\n";
  std::vector<Entry> entries;
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"0001", text}, {"0002a", noise}, {"0010b", "x"}, {"1234", text.substr(0, 300) + noise.substr(0, 300)}}) {
    entries.push_back({name, TZipWriter::Deflate(bytes)});
  }
  return entries;
}

// The archive the mastering streams is, byte for byte, the one libzip writes
// for the same entries, whatever the local time zone makes of the entry time;
// and its digest, taken on the way, is that of the file.
TEST(DataArchiveWriter, WritesTheBytesOfTheZipWriter) {
  const std::vector<Entry> entries = Entries();
  for (const char* zone : {static_cast<const char*>(nullptr), "UTC0", "XST-5:30", "YST11"}) {
    const ZoneSetting setting(zone);
    const std::string label = zone != nullptr ? zone : "TZ unset";
    TempFolder work;
    const fs::path ours = work.path() / "ours.zip", theirs = work.path() / "theirs.zip";
    {
      TZipWriter zip(theirs.string());
      zip.SetEntryTime(kTime);
      for (const Entry& e : entries) zip.AddDeflated(e.name, e.deflated);
      zip.Close();
    }
    TDataArchiveWriter zip(ours.string(), kTime);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_TRUE(zip.Fits(entries[i].name, entries[i].deflated, entries.size() - i - 1)) << label;
      zip.Add(entries[i].name, entries[i].deflated);
    }
    zip.Close();
    const std::string bytes = Slurp(ours);
    EXPECT_TRUE(bytes == Slurp(theirs)) << label << ": " << bytes.size() << " against " << fs::file_size(theirs);
    EXPECT_EQ(fs::status(ours).permissions(), fs::status(theirs).permissions()) << label;
    EXPECT_FALSE(zip.Digest().HoldsKey());
    EXPECT_EQ(zip.Digest().Final(), Digest(bytes)) << label;
  }
}

// An archive that would pass the largest size, and a name that libzip would
// store otherwise, do not fit; what does fit is written up to the last byte.
TEST(DataArchiveWriter, FitsUpToTheLargestArchive) {
  const std::vector<Entry> entries = Entries();
  TempFolder work;
  std::uint64_t whole = 0;
  {
    TDataArchiveWriter zip((work.path() / "whole.zip").string(), kTime);
    for (const Entry& e : entries) zip.Add(e.name, e.deflated);
    zip.Close();
    whole = fs::file_size(work.path() / "whole.zip");
  }
  for (const std::uint64_t limit : {whole, whole - 1}) {
    TDataArchiveWriter zip((work.path() / "limited.zip").string(), kTime, limit);
    bool fitted = true;
    for (std::size_t i = 0; i < entries.size() && fitted; ++i) {
      fitted = zip.Fits(entries[i].name, entries[i].deflated, entries.size() - i - 1);
      if (fitted) zip.Add(entries[i].name, entries[i].deflated);
    }
    EXPECT_EQ(fitted, limit == whole) << limit;
    if (fitted) {
      zip.Close();
      EXPECT_EQ(fs::file_size(work.path() / "limited.zip"), whole);
    }
  }
  TDataArchiveWriter zip((work.path() / "names.zip").string(), kTime);
  for (const char* name : {"", "0001\xE4", "a\tb"}) EXPECT_FALSE(zip.Fits(name, entries[0].deflated, 0)) << name;
}

// A private key in the bytes written (here in an entry's data as it stands
// in the archive) is seen; the archive is still written.
TEST(DataArchiveWriter, SeesAPrivateKeyInTheBytesWritten) {
  TempFolder work;
  TDataArchiveWriter zip((work.path() / "key.zip").string(), kTime);
  TZipDeflated entry;
  entry.data = "stored: -----BEGIN RSA PRIVATE KEY-----";
  entry.size = entry.data.size();
  zip.Add("0001", entry);
  zip.Close();
  EXPECT_TRUE(zip.Digest().HoldsKey());
}

// A key block is found wherever the pieces are cut, also when they come a
// byte at a time; a begin marker whose end lies too far away is no block.
// The digest is that of all the bytes.
TEST(DigestScan, FindsAKeyBlockAcrossTheEdgesOfThePieces) {
  const std::string key = "-----BEGIN ENCRYPTED PRIVATE KEY-----";
  const struct {
    std::string bytes;
    bool holdsKey;
  } cases[] = {
      {std::string(300, 'x') + key + std::string(300, 'y'), true},
      {key, true},
      {"-----BEGIN " + std::string(70, 'A') + "PRIVATE KEY-----", false},
      {"-----BEGIN PRIVATE KEY----", false},
      {std::string(200, 'z'), false},
  };
  for (const auto& c : cases) {
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      TDigestScan scan;
      scan.Update(std::string_view(c.bytes).substr(0, cut));
      scan.Update(std::string_view(c.bytes).substr(cut));
      ASSERT_EQ(scan.HoldsKey(), c.holdsKey) << c.bytes << " cut at " << cut;
      ASSERT_EQ(scan.Final(), Digest(c.bytes));
    }
    TDigestScan bytewise;
    for (char b : c.bytes) bytewise.Update(std::string_view(&b, 1));
    EXPECT_EQ(bytewise.HoldsKey(), c.holdsKey) << c.bytes;
    EXPECT_EQ(bytewise.Final(), Digest(c.bytes));
  }
}

}  // namespace
}  // namespace veridon::edition
