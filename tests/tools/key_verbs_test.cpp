// The key verbs of veridon-cd, run as the program itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "formats/LbRSA.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "veridon_config.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;

using Result = test::ToolResult;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

class KeyVerbs : public ::testing::Test {
 protected:

  fs::path P(const std::string& name) const { return dir_ / name; }

  Result Run(std::vector<std::string> args) const { return test::RunVeridonCd(dir_, std::move(args)); }

  // A key pair and its key file under the build's passphrase.
  void MakeKeys() {
    ASSERT_EQ(Run({"keygen", P("key.pem")}).status, 0);
    ASSERT_EQ(Run({"keyfile", P("key.pem"), P("keyspace.pub")}).status, 0);
  }

  test::TempFolder folder_;
  const fs::path dir_ = folder_.path();
};

TEST_F(KeyVerbs, KeygenWritesAnOwnerOnlyPemAndNeverReplacesIt) {
  const Result r = Run({"keygen", P("key.pem")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const std::string pem = Slurp(P("key.pem"));
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u);
  struct stat st {};
  ASSERT_EQ(::stat(P("key.pem").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const Result again = Run({"keygen", P("key.pem")});
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(std::count(again.err.begin(), again.err.end(), '\n'), 1);
  EXPECT_EQ(Slurp(P("key.pem")), pem);
}

TEST_F(KeyVerbs, MegabyteRoundTripThroughTheControlFile) {
  MakeKeys();
  std::string archive(1 << 20, '\0');
  std::mt19937 rng(3);
  for (auto& c : archive) c = static_cast<char>(rng());
  Spit(P("registry.zip"), archive);
  Result r = Run({"encrypt-control", P("key.pem"), P("registry.zip"), P("registry.sig")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(fs::file_size(P("registry.sig")), 64u * ((archive.size() + 52) / 53));
  r = Run({"decrypt-control", P("keyspace.pub"), P("registry.sig"), P("decoded.zip")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Slurp(P("decoded.zip")) == archive);

  // The key file is the public half under the build's passphrase.
  TLbRSAKey key(aks512);
  key.Passphrase = config::ArchivePassword();
  key.LoadFromFile(P("keyspace.pub").string());
  EXPECT_EQ(key.Modulus().size(), 64u);
  EXPECT_EQ(key.Exponent(), std::string("\x01\x00\x01", 3));
}

TEST_F(KeyVerbs, PassphraseFileIsItsFirstLineAndNeverShown) {
  ASSERT_EQ(Run({"keygen", P("key.pem")}).status, 0);
  Spit(P("pass.txt"), "Tr0ub4dor&3\r\nsecond line\n");
  Spit(P("wrong.txt"), "Tr0ub4dor&4\n");
  ASSERT_EQ(Run({"keyfile", "--passphrase-file", P("pass.txt"), P("key.pem"), P("keyspace.pub")}).status, 0);
  TLbRSAKey key(aks512);
  key.Passphrase = "Tr0ub4dor&3";
  EXPECT_NO_THROW(key.LoadFromFile(P("keyspace.pub").string()));

  Spit(P("a.zip"), "PK\x03\x04 a tiny archive");
  ASSERT_EQ(Run({"encrypt-control", P("key.pem"), P("a.zip"), P("a.sig")}).status, 0);
  Result r = Run({"decrypt-control", "--passphrase-file", P("pass.txt"), P("keyspace.pub"), P("a.sig"), P("b.zip")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(P("b.zip")), "PK\x03\x04 a tiny archive");
  // The build's passphrase does not open it; neither does a wrong one.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"decrypt-control", P("keyspace.pub"), P("a.sig"), P("c.zip")},
        std::vector<std::string>{"decrypt-control", "--passphrase-file", P("wrong.txt"), P("keyspace.pub"),
                                 P("a.sig"), P("c.zip")}}) {
    r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("Tr0ub4dor"), std::string::npos);
    EXPECT_EQ(r.err.find(config::ArchivePassword()), std::string::npos);
  }
}

// A passphrase file is read no further than its first line needs (a device
// without an end stops at the limit), and an empty passphrase, which would
// leave the key file unenciphered, is refused: exit 2, nothing written.
TEST_F(KeyVerbs, PassphraseFilesAreBoundedAndNeverEmpty) {
  ASSERT_EQ(Run({"keygen", P("key.pem")}).status, 0);
  Spit(P("empty.txt"), "");
  Spit(P("blank.txt"), "\nsecond line\n");
  Spit(P("long.txt"), std::string(5000, 'x') + "\n");
  struct Case {
    std::string file;
    const char* says;
  } cases[] = {
      {"/dev/zero", "has a first line of more than 4096 bytes"},
      {P("long.txt").string(), "has a first line of more than 4096 bytes"},
      {P("empty.txt").string(), "holds no passphrase (its first line is empty)"},
      {P("blank.txt").string(), "holds no passphrase (its first line is empty)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Result r = Run({"keyfile", "--passphrase-file", c.file, P("key.pem"), P("keyspace.pub")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "veridon-cd keyfile: the passphrase file " + c.file + " " + c.says + "\n");
    EXPECT_FALSE(fs::exists(P("keyspace.pub")));
  }
}

TEST_F(KeyVerbs, NoVerbWritesOverItsInputsOrAnExistingFileUnlessForced) {
  MakeKeys();
  Spit(P("a.zip"), "PK\x03\x04 a tiny archive");
  ASSERT_EQ(Run({"encrypt-control", P("key.pem"), P("a.zip"), P("a.sig")}).status, 0);
  Spit(P("pass.txt"), config::ArchivePassword() + "\n");
  Spit(P("older.out"), "an older output");
  fs::create_symlink(P("key.pem"), P("key-link"));
  const std::string names[] = {"key.pem", "keyspace.pub", "a.zip", "a.sig", "pass.txt", "older.out"};
  std::map<std::string, std::string> before;
  for (const std::string& n : names) before[n] = Slurp(P(n));

  const std::vector<std::vector<std::string>> refused = {
      {"keyfile", "key.pem", "key.pem"},
      {"keyfile", "--force", "key.pem", "key.pem"},
      {"keyfile", "--force", "key.pem", "key-link"},
      {"keyfile", "--passphrase-file", "pass.txt", "--force", "key.pem", "pass.txt"},
      {"keyfile", "key.pem", "older.out"},
      {"encrypt-control", "--force", "key.pem", "a.zip", "a.zip"},
      {"encrypt-control", "--force", "key.pem", "a.zip", "key.pem"},
      {"encrypt-control", "key.pem", "a.zip", "older.out"},
      {"decrypt-control", "--force", "keyspace.pub", "a.sig", "a.sig"},
      {"decrypt-control", "--force", "keyspace.pub", "a.sig", "keyspace.pub"},
      {"decrypt-control", "keyspace.pub", "a.sig", "older.out"},
  };
  for (std::vector<std::string> args : refused) {
    std::string line;
    for (auto& a : args) {
      line += a + " ";
      if (a != args[0] && a[0] != '-') a = P(a).string();
    }
    const Result r = Run(args);
    EXPECT_EQ(r.status, 1) << line;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << line << r.err;
    EXPECT_NE(r.err.find("Cannot write"), std::string::npos) << line << r.err;
  }
  for (const std::string& n : names) EXPECT_EQ(Slurp(P(n)), before[n]) << n;

  // With --force an existing output is replaced, whole.
  const Result r = Run({"decrypt-control", "--force", P("keyspace.pub"), P("a.sig"), P("older.out")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(P("older.out")), before["a.zip"]);
  for (const auto& e : fs::directory_iterator(dir_)) {
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << "left " << e.path();
  }
}

TEST_F(KeyVerbs, CommandLineAndFileErrors) {
  struct Case {
    std::vector<std::string> args;
    int status;
  } const cases[] = {
      {{"keygen"}, 2},
      {{"keyfile", "only-one"}, 2},
      {{"encrypt-control", "--passphrase-file", "x", "a", "b", "c"}, 2},
      {{"decrypt-control", "--passphrase-file"}, 2},
      {{"decrypt-control", "--bogus", "a", "b", "c"}, 2},
      {{"decrypt-control", "missing.pub", "in", "out"}, 1},
      {{"keyfile", "missing.pem", "out"}, 1},
      // a name that Windows-1252 cannot say is refused, never turned into "?"
      {{"keyfile", "missing.pem", "\xE6\x97\xA5\xE6\x9C\xAC.pub"}, 2},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    for (std::size_t i = 1; i < args.size(); ++i)
      if (args[i][0] != '-') args[i] = P(args[i]).string();
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    if (c.status == 1) {
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
  }
  // A PEM that is no key.
  Spit(P("bad.pem"), "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
  const Result r = Run({"keyfile", P("bad.pem"), P("out")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not an RSA private key"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace veridon
