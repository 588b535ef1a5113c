// veridon-cd manifest, run as the program itself on small signed CDs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "tests/verify/test_cd.h"

namespace veridon::test {
namespace {

class ManifestVerbTest : public CdTest {
 protected:
  ToolResult Manifest(std::vector<std::string> args) const {
    args.insert(args.begin(), "manifest");
    return RunVeridonCd(base_, std::move(args));
  }

  // The verb decodes into a folder of its own below $TMPDIR, gone afterwards.
  void ExpectNothingLeftBehind() const {
    EXPECT_TRUE(fs::is_empty(tmp_)) << fs::directory_iterator(tmp_)->path();
    EXPECT_FALSE(fs::exists(cd_ / "registry.zip"));
    EXPECT_FALSE(fs::exists(cd_ / "registry.raw"));
  }

  std::string Padded(std::string digest) const {
    digest.resize(32, ' ');
    return digest;
  }
};

TEST_F(ManifestVerbTest, PrintsTheFoldersAndFilesTheSignatureCovers) {
  CdRecipe recipe;
  const std::string booklet = "05_Veridon\\Theme Booklets\\7 \xDC" "ber.pdf";  // Über, Windows-1252
  recipe.files[booklet] = "%PDF booklet";
  Master(recipe);

  const ToolResult table = Manifest({cd_.string()});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  const std::string content = recipe.files.at("02_Contents\\Content.pdf");
  EXPECT_NE(table.out.find("\n" + Padded(DigestOf(content)) + "  02_Contents\\Content.pdf\n"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find(Padded("folder") + "  05_Veridon\\Theme Booklets\n"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("  05_Veridon\\Theme Booklets\\7 \xC3\x9C" "ber.pdf\n"), std::string::npos) << table.out;
  const std::size_t folders = ManifestOf(recipe.files).Size() - recipe.files.size();
  EXPECT_NE(table.out.find("\n" + std::to_string(recipe.files.size()) + " files, " + std::to_string(folders) +
                           " folders\n"),
            std::string::npos)
      << table.out;
  ExpectNothingLeftBehind();

  const ToolResult json = Manifest({"--json", cd_.string()});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\n  \"folders\": [\n", 0), 0u) << json.out;
  EXPECT_NE(json.out.find("{\"path\": \"02_Contents\\\\Content.pdf\", \"digest\": \"" + DigestOf(content) + "\"}"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("    \"07_HTML\\\\IMAGES\""), std::string::npos) << json.out;
  ExpectNothingLeftBehind();
}

TEST_F(ManifestVerbTest, ADiscWhoseSignatureDoesNotHoldIsADefectiveDisc) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& cd)> damage;
    const char* message;
  } const cases[] = {
      {"tampered control file",
       [](const fs::path& cd) {
         std::string sig = ReadWholeFile((cd / "registry.sig").string());
         sig[70] ^= 0x01;  // inside the second block
         WriteWholeFile((cd / "registry.sig").string(), sig);
       },
       "veridon-cd manifest: the disc's signature does not decode: "},
      {"a signed archive without the manifest",
       [](const fs::path& cd) {
         const fs::path zip = cd.parent_path() / "other.zip";
         {
           TZipWriter writer(zip.string());
           writer.Add("readme.txt", "no manifest here", config::ArchivePassword());
           writer.Close();
         }
         TLbRSA rsa;
         LoadPemKeyPair(TestKeyPem(), rsa);
         rsa.EncryptFile(zip.string(), (cd / "registry.sig").string());
         fs::remove(zip);
       },
       "veridon-cd manifest: the disc's signed manifest cannot be read: the control archive holds no registry.raw\n"},
      {"no key file", [](const fs::path& cd) { fs::remove(cd / "keyspace.pub"); },
       "veridon-cd manifest: keyspace.pub not found\n"},
      {"no control file", [](const fs::path& cd) { fs::remove(cd / "registry.sig"); },
       "veridon-cd manifest: registry.sig not found\n"},
  };
  Master();
  fs::current_path(base_);
  const fs::path good = base_ / "good";
  fs::copy(cd_, good, fs::copy_options::recursive);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(cd_);
    fs::copy(good, cd_, fs::copy_options::recursive);
    c.damage(cd_);
    const ToolResult r = Manifest({cd_.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.message, 0), 0u) << r.err;
    ExpectNothingLeftBehind();
  }
  const ToolResult nowhere = Manifest({(base_ / "nowhere").string()});
  EXPECT_EQ(nowhere.status, 2);
  EXPECT_NE(nowhere.err.find("cannot enter the CD root"), std::string::npos) << nowhere.err;
}

// A passphrase file that cannot be read is data that cannot be read, not a
// disc whose signature fails.
TEST_F(ManifestVerbTest, APassphraseFileThatCannotBeReadIsUnreadableData) {
  Master();
  const fs::path missing = base_ / "no-such-passphrase";
  const ToolResult r = Manifest({cd_.string(), "--passphrase-file", missing.string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("veridon-cd manifest: cannot read the passphrase file: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(missing.string()), std::string::npos) << r.err;
}

}  // namespace
}  // namespace veridon::test
