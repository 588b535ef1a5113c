// The archive writer: what it writes read back by the project's reader and
// by Python's zipfile; entries compressed ahead, as mastering adds them, byte
// for byte as libzip writes them (so that a disc mastered before and after
// has the same data archive); what it refuses.
#include "platform/zip_writer.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/digest.h"
#include "platform/stream.h"
#include "platform/zip_reader.h"
#include "scratch.h"
#include "support/libzip_source.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

constexpr std::int64_t kTime = 1220270400;  // 2008-09-01 12:00:00 UTC

std::string Random(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(random());
  return s;
}

std::string Text(int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) s += "%PDF-1.4 proclamation " + std::to_string(i) + "\n";
  return s;
}

std::string Hex(const Md5Digest& d) {
  std::string out;
  for (const std::uint8_t b : d) {
    out += "0123456789abcdef"[b >> 4];
    out += "0123456789abcdef"[b & 15];
  }
  return out;
}

// ------------------------------------------------------------ libzip's bytes

struct Entry {
  std::string name;
  TZipDeflated deflated;
};

// The archive libzip writes of entries compressed ahead, all with the DOS
// time of kTime in UTC.
void WriteWithLibzip(const fs::path& path, const std::vector<Entry>& entries) {
  int error = 0;
  zip_t* z = zip_open(path.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(z, nullptr);
  const std::uint32_t dos = DosTimeUtc(kTime);
  for (const Entry& e : entries) {
    zip_source_t* source = test::CompressedAheadSource(z, e.deflated);
    ASSERT_NE(source, nullptr);
    const zip_int64_t i = zip_file_add(z, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(i, 0);
    const auto index = static_cast<zip_uint64_t>(i);
    ASSERT_EQ(zip_set_file_compression(z, index, ZIP_CM_DEFLATE, 0), 0);
    ASSERT_EQ(zip_file_set_dostime(z, index, static_cast<zip_uint16_t>(dos & 0xFFFF), static_cast<zip_uint16_t>(dos >> 16), 0), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// $TZ set for the life of the object.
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

// The data archive's form: entries compressed ahead, one fixed time, written
// as they come, whatever the time zone of the machine; the digest taken on
// the way is that of the file.
TEST(TZipWriter, EntriesCompressedAheadAreLibzipsBytes) {
  std::vector<Entry> entries;
  for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"0001", Text(2000)}, {"0002a", Random(70000, 7)}, {"0010b", "x"}, {"1234", Text(10) + Random(300, 8)}}) {
    entries.push_back({name, TZipWriter::Deflate(bytes)});
  }
  for (const char* zone : {static_cast<const char*>(nullptr), "UTC0", "XST-5:30", "YST11"}) {
    const ZoneSetting setting(zone);
    const std::string label = zone != nullptr ? zone : "TZ unset";
    ScratchDir dir;
    WriteWithLibzip(dir.root() / "theirs.zip", entries);
    TMd5 observed;
    {
      TZipWriter zip("ours.zip");
      zip.SetEntryTime(kTime);
      zip.SetObserver([&](std::string_view bytes) { observed.Update(bytes.data(), bytes.size()); });
      for (const Entry& e : entries) zip.AddDeflated(e.name, e.deflated);
      zip.Close();
    }
    const std::string ours = ScratchDir::Read(dir.root() / "ours.zip");
    EXPECT_TRUE(ours == ScratchDir::Read(dir.root() / "theirs.zip"))
        << label << ": " << ours.size() << " against " << fs::file_size(dir.root() / "theirs.zip");
    EXPECT_EQ(fs::status(dir.root() / "ours.zip").permissions(), fs::status(dir.root() / "theirs.zip").permissions())
        << label;
    EXPECT_EQ(observed.Final(), Md5Of(ours)) << label;
  }
}

// ------------------------------------------------------------ read back

struct Added {
  std::string name;  // Windows-1252
  std::string content;
  std::string password;
};

// name, size, CRC and the MD5 of the content of every entry, a line each,
// as Python's zipfile reads them (names in UTF-8).
std::string PythonListing(const fs::path& archive, const std::string& password) {
  const fs::path script = archive.parent_path() / "list.py";
  std::ofstream(script) << "import hashlib, sys, zipfile\n"
                           "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                           "    for i in z.infolist():\n"
                           "        data = z.read(i, pwd=sys.argv[2].encode()) if sys.argv[3] == 'read' else b''\n"
                           "        print(i.filename, i.file_size, i.CRC, hashlib.md5(data).hexdigest(), sep='\\t')\n";
  const fs::path out = archive.parent_path() / "listing.txt";
  const std::string command = "python3 '" + script.string() + "' '" + archive.string() + "' '" + password + "' " +
                              (password == "-" ? "list" : "read") + " > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) return "python3 failed";
  return ScratchDir::Read(out);
}

std::string ExpectedListing(const std::vector<Added>& entries) {
  std::string out;
  for (const Added& e : entries) {
    out += AnsiToUtf8(e.name) + "\t" + std::to_string(e.content.size()) + "\t";
    out += std::to_string(TZipWriter::Deflate(e.content).crc) + "\t" + Hex(Md5Of(e.content)) + "\n";
  }
  return out;
}

bool HavePython() { return std::system("python3 -c 'import zipfile' >/dev/null 2>&1") == 0; }

// What Add writes (deflated; stored when deflating does not shrink it;
// empty; a folder; a name outside ASCII; enciphered both ways) and
// AddDeflated, read by Python's zipfile and extracted by the reader.
TEST(TZipWriter, ArchivesReadBackWithTheReaderAndPythonsZipfile) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  dir.Mkdir("out");
  const std::vector<Added> entries = {{"0182", Text(200), ""},
                                      {"random.bin", Random(3000, 7), ""},
                                      {"empty", "", ""},
                                      {"sub/", "", ""},
                                      {"Gr\xFC\xDF" "e", "umlauts", ""},
                                      {"registry.raw", Text(50), "pexin-marvol"},
                                      {"noise.raw", Random(500, 9), "pexin-marvol"},
                                      {"ahead", Text(30), ""}};
  for (const bool seeded : {false, true}) {
    {
      TZipWriter zip("a.zip");
      zip.SetEntryTime(kTime);
      if (seeded) zip.SetCipherSeed("a seed");
      for (const Added& e : entries) {
        if (e.name == "ahead") {
          zip.AddDeflated(e.name, TZipWriter::Deflate(e.content), e.password);
        } else {
          zip.Add(e.name, e.content, e.password);
        }
      }
      zip.Close();
    }
    EXPECT_EQ(PythonListing(dir.root() / "a.zip", "pexin-marvol"), ExpectedListing(entries)) << seeded;
    EXPECT_EQ(std::system("unzip -tqq -P pexin-marvol a.zip > /dev/null"), 0) << seeded;
    TAbUnZipper unzip;
    unzip.SetBaseDirectory(dir.root() / "out");
    unzip.SetPassword("pexin-marvol");
    unzip.SetFileName("a.zip");
    std::vector<std::string> names;
    for (const Added& e : entries) names.push_back(e.name);
    EXPECT_EQ(unzip.EntryNames(), names);
    unzip.ExtractFiles("*.*");
    for (const Added& e : entries) {
      if (e.name.back() == '/') continue;
      EXPECT_EQ(ScratchDir::Read(ResolvePathIn(dir.root() / "out", e.name)), e.content) << e.name;
    }
  }
}

// The cipher's header comes from the seed and the entry's name: the same
// entries give the same archive; without a seed, two archives differ.
TEST(TZipWriter, ASeedMakesEncryptedArchivesRepeatable) {
  auto archive = [](const char* seed) {
    TMemoryStream bytes;
    TZipWriter zip(bytes);
    zip.SetEntryTime(kTime);
    if (seed != nullptr) zip.SetCipherSeed(seed);
    zip.Add("registry.raw", Text(20), "pexin-marvol");
    zip.Close();
    return bytes.Data();
  };
  EXPECT_EQ(archive("one"), archive("one"));
  EXPECT_NE(archive("one"), archive("two"));
  EXPECT_NE(archive(nullptr), archive(nullptr));
}

// ZIP64 where a value does not fit: 65,535 entries give a ZIP64 end record;
// an entry of 4 GiB or more (here its claimed size) a ZIP64 field.
TEST(TZipWriter, ValuesBeyondTheirFieldsGoIntoZip64Records) {
  if (!HavePython()) GTEST_SKIP() << "python3 is not installed";
  ScratchDir dir;
  {
    TZipWriter zip("many.zip");
    zip.SetEntryTime(kTime);
    const TZipDeflated empty = TZipWriter::Deflate("");
    for (int i = 0; i < 65535; ++i) zip.AddDeflated(std::to_string(i), empty);
    zip.Close();
  }
  TAbUnZipper unzip;
  unzip.SetFileName("many.zip");
  EXPECT_EQ(unzip.EntryNames().size(), 65535u);
  EXPECT_EQ(unzip.FindFile("65534"), 65534);
  const std::string listing = PythonListing(dir.root() / "many.zip", "-");
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 65535) << listing.substr(0, 200);

  TZipDeflated huge = TZipWriter::Deflate("x");
  huge.size = 5ull << 30;
  {
    TZipWriter zip("huge.zip");
    zip.SetEntryTime(kTime);
    zip.AddDeflated("huge", huge);
    zip.AddDeflated("after", TZipWriter::Deflate("y"));
    zip.Close();
  }
  unzip.SetFileName("huge.zip");
  EXPECT_EQ(unzip.EntryNames(), (std::vector<std::string>{"huge", "after"}));
  EXPECT_EQ(PythonListing(dir.root() / "huge.zip", "-"),
            "huge\t" + std::to_string(5ull << 30) + "\t" + std::to_string(huge.crc) + "\t" + Hex(Md5Of("")) +
                "\nafter\t1\t" + std::to_string(TZipWriter::Deflate("y").crc) + "\t" + Hex(Md5Of("")) + "\n");
}

// Entries compressed ahead (on other threads) read back as the ordinary
// ones do, stored with deflate and the CRC that extraction checks.
TEST(TZipWriter, DeflatedEntriesReadBackAsAdded) {
  ScratchDir cd;
  cd.Mkdir("tmp");
  std::string large;
  for (int i = 0; i < 300000; ++i) large.push_back(static_cast<char>(std::int64_t{i} * 7919 % 251));
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"0001", ""}, {"0002", "x"}, {"0182", Text(100)}, {"0231a", large}};
  std::vector<TZipDeflated> deflated(entries.size());
  {
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < entries.size(); ++i)
      threads.emplace_back([&, i] { deflated[i] = TZipWriter::Deflate(entries[i].second); });
    for (auto& t : threads) t.join();
  }
  TZipWriter writer("d.zip");
  writer.SetEntryTime(kTime);
  for (std::size_t i = 0; i < entries.size(); ++i) writer.AddDeflated(entries[i].first, deflated[i]);
  writer.Close();

  TAbUnZipper unzip;
  unzip.SetBaseDirectory(cd.root() / "tmp");
  unzip.SetFileName("d.zip");
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.first);
  EXPECT_EQ(unzip.EntryNames(), names);
  unzip.ExtractFiles("*.*");  // raises on a wrong CRC or a damaged stream
  for (const auto& [name, bytes] : entries) EXPECT_EQ(ScratchDir::Read(cd.root() / "tmp" / name), bytes) << name;
  EXPECT_EQ(std::system("unzip -tqq d.zip > /dev/null"), 0);
}

// ------------------------------------------------------------ refusals

TEST(TZipWriter, RefusalsNameTheEntryAndTheArchive) {
  ScratchDir dir;
  try {
    TZipWriter writer("missing\\folder\\x.zip");
    FAIL() << "created in a missing folder";
  } catch (const EZipError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot create archive \"missing/folder/x.zip\": ", 0), 0u) << e.what();
  }
  TZipWriter zip("a.zip");
  zip.Add("0182", "x");
  struct Case {
    std::string name;
    const char* message;
  } cases[] = {
      {"", "Cannot add \"\" to archive \"a.zip\": the name is empty"},
      {"0182", "Cannot add \"0182\" to archive \"a.zip\": an entry of that name is already there"},
      {std::string(65536, 'n'), "the name is longer than 65,535 bytes"},
  };
  for (const Case& c : cases) {
    try {
      zip.Add(c.name, "y");
      ADD_FAILURE() << c.message;
    } catch (const EZipError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  zip.Close();
  try {
    zip.AddDeflated("0183", TZipWriter::Deflate("z"));
    ADD_FAILURE() << "added after Close";
  } catch (const EZipError& e) {
    EXPECT_STREQ(e.what(), "Cannot add \"0183\" to archive \"a.zip\": the archive is closed");
  }
  TAbUnZipper unzip;
  unzip.SetFileName("a.zip");
  EXPECT_EQ(unzip.EntryNames(), std::vector<std::string>{"0182"});
}

// A writer that goes without Close (a fault on the way) leaves no file.
TEST(TZipWriter, AnArchiveNotClosedLeavesNoFile) {
  ScratchDir dir;
  {
    TZipWriter zip("a.zip");
    zip.Add("0182", Text(10));
    EXPECT_TRUE(fs::exists(dir.root() / "a.zip"));
  }
  EXPECT_FALSE(fs::exists(dir.root() / "a.zip"));
}

}  // namespace
}  // namespace veridon
