// Small CD trees for the verification tests: the 17 important files and a few
// more, a manifest of them, the control archive under the password, the
// control file and key file made with a key generated once per program.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/kwtools.h"
#include "app/state.h"
#include "formats/Containers.h"
#include "formats/LbRSA.h"
#include "formats/LbRSAPem.h"
#include "formats/ObjStream.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/debuglog.h"
#include "platform/digest.h"
#include "platform/stream.h"
#include "platform/zip_writer.h"
#include "support/native_path.h"
#include "support/temp_folder.h"
#include "veridon_config.h"
#include "verify/autorun_check.h"

namespace veridon::test {

namespace fs = std::filesystem;

// "a\b" -> root/a/b
inline fs::path CdFile(const fs::path& root, const std::string& cdPath) { return root / NativeRelative(cdPath); }

inline const std::string& TestKeyPem() {
  static const std::string pem = NewRsaKeyPairPem();
  return pem;
}

inline std::string DigestOf(const std::string& bytes) {
  return MaskedDigestText(Md5Of(bytes), config::kDigestMask);
}

// A CD's files before mastering: CD path -> content.
inline std::map<std::string, std::string> SampleFiles() {
  std::map<std::string, std::string> files;
  int n = 0;
  for (const std::string& path : ImportantFiles()) files[path] = "important file " + std::to_string(++n) + ": " + path;
  // The word index spans several 1024-byte blocks.
  std::string index;
  for (int i = 0; index.size() < 3000; ++i) index += "word" + std::to_string(i * 7919 % 1000) + ";";
  files["09_data\\kw.od"] = index;
  files["setup.exe"] = "placeholder installer";
  files["01_Readme\\AdbeRdr709_en_US.exe"] = "placeholder reader installer";
  files["02_Contents\\OrderFormLetter.en.pdf"] = "%PDF order form";
  files["05_Veridon\\data.zip"] = "PK archive placeholder";
  files["07_HTML\\0\\0182.html"] = "<html><title>0182</title></html>";
  files["07_HTML\\0\\0183.html"] = "<html><title>0183</title></html>";
  return files;
}

struct CdRecipe {
  std::map<std::string, std::string> files = SampleFiles();
  std::string zipPassword = config::ArchivePassword();
  // Changes the manifest before it is written (it starts as every file's
  // digest and every folder as ">" + path with the empty value).
  std::function<void(DMap&)> editManifest;
  // Replaces the manifest object altogether.
  std::function<std::unique_ptr<TObject>()> manifestObject;
  // Replaces what goes into the archive as registry.raw: any bytes at all.
  std::function<std::string()> manifestBytes;
  // Further archive entries: name -> content.
  std::vector<std::pair<std::string, std::string>> extraEntries;
};

// A CdRecipe::editManifest that leaves the entry of one path out.
inline std::function<void(DMap&)> LeaveOutOfTheManifest(std::string path) {
  return [path = std::move(path)](DMap& m) {
    DMap copy;
    for (const auto& e : m) {
      if (e.key.AsString() != path) copy.Insert(e.key, e.value);
    }
    m = copy;
  };
}

inline void WriteTree(const fs::path& root, const std::map<std::string, std::string>& files) {
  for (const auto& [path, content] : files) {
    const fs::path file = CdFile(root, path);
    fs::create_directories(file.parent_path());
    WriteWholeFile(file.string(), content);
  }
}

inline DMap ManifestOf(const std::map<std::string, std::string>& files) {
  DMap manifest;
  for (const auto& [path, content] : files) {
    manifest.Insert(StreamValue::FromString(path), StreamValue::FromString(DigestOf(content)));
    for (auto cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1)) {
      manifest.Insert(StreamValue::FromString(">" + path.substr(0, cut)), StreamValue::FromString(""));
    }
  }
  return manifest;
}

// Builds the CD at root (which must not exist yet). scratch is a folder for
// the intermediate files.
inline void MakeCd(const fs::path& root, const fs::path& scratch, const CdRecipe& recipe) {
  fs::create_directories(root);
  fs::create_directories(scratch);
  WriteTree(root, recipe.files);
  const fs::path raw = scratch / "registry.raw";
  if (recipe.manifestObject) {
    auto object = recipe.manifestObject();
    TObjStream::WriteObjectToFile(raw.string(), object.get(), {});
  } else {
    DMap manifest = ManifestOf(recipe.files);
    if (recipe.editManifest) recipe.editManifest(manifest);
    TObjStream::WriteObjectToFile(raw.string(), &manifest, {});
  }
  const fs::path zip = scratch / "registry.zip";
  {
    TZipWriter writer(zip.string());
    writer.Add("registry.raw", recipe.manifestBytes ? recipe.manifestBytes() : ReadWholeFile(raw.string()),
               recipe.zipPassword);
    for (const auto& [name, content] : recipe.extraEntries) writer.Add(name, content, recipe.zipPassword);
    writer.Close();
  }
  TLbRSA rsa;
  LoadPemKeyPair(TestKeyPem(), rsa);
  rsa.DecryptionKey().Passphrase = config::ArchivePassword();
  rsa.DecryptionKey().SaveToFile((root / "keyspace.pub").string());
  rsa.EncryptFile(zip.string(), (root / "registry.sig").string());
  fs::remove(raw);
  fs::remove(zip);
}

// Records what the verification shows.
class RecordingSink : public StatusSink {
 public:
  struct Status {
    std::u16string text;
    std::int32_t percent;
  };
  void UpdateStatus(const std::u16string& text, std::int32_t percent) override { shown.push_back({text, percent}); }
  void HideStatusDialog() override { ++hidden; }
  std::vector<std::int32_t> Percents() const {
    std::vector<std::int32_t> values;
    for (const auto& s : shown) values.push_back(s.percent);
    return values;
  }
  std::vector<Status> shown;
  int hidden = 0;
};

// Runs each test in a CD folder of its own as the current directory, with
// its own temporary directory and a recorder on the diagnostic channel.
class CdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    restorer_.emplace();
    folder_.emplace("veridon-verify");
    base_ = folder_->path();
    cd_ = base_ / "cd";
    tmp_ = base_ / "tmp";
    fs::create_directories(tmp_);
    tmpDir_.emplace(tmp_);
    RegisterContainerClasses();
    SetApplication(MakeHeadlessApplication());
    InstallationFailed.store(false);
    recorder_ = std::make_shared<DebugRecorder>();
    previousTransport_ = DebugLog.SetTransport(recorder_);
  }

  void TearDown() override {
    DebugLog.SetTransport(previousTransport_);
    restorer_.reset();
    tmpDir_.reset();
    InstallationFailed.store(false);
    folder_.reset();
  }

  // Builds the CD and makes it the current directory.
  void Master(const CdRecipe& recipe = {}) {
    MakeCd(cd_, base_ / "scratch", recipe);
    fs::current_path(cd_);
  }

  fs::path Cd(const std::string& cdPath) const { return CdFile(cd_, cdPath); }
  // The temporary directory that the verification makes its run's folder in.
  // Without its trailing separator, so that parent_path() is the folder above.
  static fs::path TempDir() { return fs::path(GetTempDir().parent_path()); }
  // The names in it: none once a run has ended, which removes its folder.
  static std::vector<std::string> TempEntries() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(TempDir(), ec)) names.push_back(entry.path().filename().string());
    return names;
  }

  std::vector<DebugRecord> Records() const { return recorder_->Records(); }
  // The records of kind Message, as "text" or "text|data".
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& r : recorder_->Records()) {
      if (r.kind == DebugKind::Message) out.push_back(r.hasData ? r.text + "|" + r.data : r.text);
    }
    return out;
  }
  // Scope records as "+Name" and "-Name".
  std::vector<std::string> Scopes() const {
    std::vector<std::string> out;
    for (const auto& r : recorder_->Records()) {
      if (r.kind == DebugKind::EnterScope) out.push_back("+" + r.text);
      if (r.kind == DebugKind::LeaveScope) out.push_back("-" + r.text);
    }
    return out;
  }

  fs::path base_, cd_, tmp_;

 private:
  std::optional<CurrentDirRestorer> restorer_;
  std::optional<TempFolder> folder_;
  std::optional<TmpDirOverride> tmpDir_;
  std::shared_ptr<DebugRecorder> recorder_;
  std::shared_ptr<DebugTransport> previousTransport_;
};

}  // namespace veridon::test
