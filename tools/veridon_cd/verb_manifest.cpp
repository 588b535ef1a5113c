// veridon-cd manifest CDROOT [--json] [--passphrase-file F]: what a disc's
// signature covers. Decodes registry.sig with keyspace.pub as the menu's
// verification does, opens the control archive, reads the manifest and
// prints its folders and files with their digest texts. The decoded archive
// and manifest live in a private temporary folder that is removed before the
// verb ends, whatever the outcome.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "formats/Containers.h"
#include "formats/JsonDump.h"
#include "formats/LbRSA.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/stream.h"
#include "platform/tempdir.h"
#include "platform/zip_reader.h"
#include "tools/veridon_cd/verbs.h"

namespace veridon::cd {
namespace {

namespace fs = std::filesystem;

struct ManifestArgs {
  std::string root;  // UTF-8
  bool json = false;
  std::string passphraseFile;
};

// A folder of this run's own in the temporary folder (TempBase), readable by its owner
// only, removed with everything in it when the object goes or the program is
// interrupted.
class PrivateFolder {
 public:
  PrivateFolder() {
    // An interrupt removes it too, with what was decoded, also one that
    // comes while it is being made.
    onInterrupt_.Create([&] {
      try {
        path_ = CreateUniqueFolder(TempBase(), "veridon-manifest-").string();
      } catch (const EFileError& e) {
        throw UnreadableData("cannot make a temporary folder: " + AnsiToUtf8(e.what()));
      }
      return path_;
    });
  }
  ~PrivateFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  TRemoveOnInterrupt onInterrupt_;
};

// The manifest of the disc in the current directory, decoded as the menu's
// verification decodes it. Any failure is a disc whose signature does not
// hold (or holds something that is no manifest): VerbMessage with exit 1.
std::unique_ptr<DMap> ReadManifest(const std::string& passphrase) {
  for (const char* name : {"registry.sig", "keyspace.pub"}) {
    if (!FileExists(name)) throw VerbMessage{cli::kExitFailure, std::string(name) + " not found"};
  }
  PrivateFolder temp;
  const std::string archive = temp.Path() + "/registry.zip";
  const std::string manifest = temp.Path() + "/registry.raw";
  // A temporary folder that cannot be written is no fault of the disc: exit 2,
  // the folder named.
  const auto unwritable = [](const std::string& why) {
    return UnreadableData("the temporary folder " + AnsiToUtf8(DisplayNativePath(TempBase())) +
                          " cannot be written: " + AnsiToUtf8(why));
  };
  std::optional<TFileStream> archiveFile;
  try {
    archiveFile.emplace(archive, TFileStream::Mode::Create);
  } catch (const EFileError& e) {
    throw unwritable(e.what());
  }
  TWriteWatch archiveOut(*archiveFile);
  // What failed: the signature itself, or what it signed.
  std::string failure = "the disc's signature does not decode: ";
  try {
    TLbRSA rsa;
    rsa.DecryptionKey().Passphrase = passphrase;
    rsa.DecryptionKey().LoadFromFile("keyspace.pub");
    {
      TFileStream in("registry.sig", TFileStream::Mode::OpenRead);
      rsa.DecryptStream(in, archiveOut);
    }
    archiveFile.reset();
    failure = "the disc's signed manifest cannot be read: ";
    TAbUnZipper unzip;
    unzip.SetFileName(archive);
    unzip.SetPassword(passphrase);
    unzip.SetBaseDirectory(temp.Path());
    if (unzip.FindFile("registry.raw") < 0) throw EZipError("the control archive holds no registry.raw");
    unzip.ExtractFiles("registry.raw");
    unzip.SetFileName("");
    std::unique_ptr<TObject> object = TObjStream::ReadObjectFromFile(manifest, 0);
    auto* map = dynamic_cast<DMap*>(object.get());
    if (map == nullptr) throw EFileError("the manifest is not a DMap");
    object.release();
    return std::unique_ptr<DMap>(map);
  } catch (const EZipWriteError& e) {
    throw unwritable(e.what());
  } catch (const std::exception& e) {
    if (archiveOut.WriteFailed()) throw unwritable(e.what());
    throw VerbMessage{cli::kExitFailure, failure + AnsiToUtf8(e.what())};
  }
}

std::string KeyText(const StreamValue& value) {
  return value.Kind() == ValueKind::String ? value.AsString() : std::string();
}

// {"folders": [...], "files": [{"path": ..., "digest": ...}, ...]}, in the
// manifest's order.
std::string AsJson(const DMap& map) {
  std::string folders, files;
  for (const auto& entry : map) {
    const std::string key = KeyText(entry.key);
    if (!key.empty() && key.front() == '>') {
      folders += std::string(folders.empty() ? "\n" : ",\n") + "    " + JsonString(key.substr(1));
    } else {
      files += std::string(files.empty() ? "\n" : ",\n") + "    {\"path\": " + JsonString(key) +
               ", \"digest\": " + JsonString(KeyText(entry.value)) + "}";
    }
  }
  return "{\n  \"folders\": [" + folders + (folders.empty() ? "" : "\n  ") + "],\n  \"files\": [" + files +
         (files.empty() ? "" : "\n  ") + "]\n}\n";
}

// One line an entry: "folder" or the digest text, padded, then the path.
std::string AsTable(const DMap& map) {
  std::string out;
  std::size_t folders = 0, files = 0;
  for (const auto& entry : map) {
    const std::string key = KeyText(entry.key);
    const bool folder = !key.empty() && key.front() == '>';
    std::string first = folder ? std::string("folder") : KeyText(entry.value);
    first.resize(first.size() < 32 ? 32 : first.size(), ' ');
    out += first + "  " + AnsiToUtf8(folder ? key.substr(1) : key) + "\n";
    ++(folder ? folders : files);
  }
  return out + std::to_string(files) + " files, " + std::to_string(folders) + " folders\n";
}

int RunManifest(const ManifestArgs& a) {
  const std::string passphrase = ArchivePassphrase(a.passphraseFile);
  RegisterContainerClasses();
  std::error_code error;
  fs::current_path(fs::path(std::u8string(a.root.begin(), a.root.end())), error);
  if (error) throw UnreadableData("cannot enter the CD root " + a.root + ": " + error.message());
  const std::unique_ptr<DMap> map = ReadManifest(passphrase);
  Print(a.json ? AsJson(*map) : AsTable(*map));
  return cli::kExitSuccess;
}

VerbRun DefineManifest(cli::Command& line) {
  auto a = std::make_shared<ManifestArgs>();
  line.Argument("CDROOT", a->root, "the root folder of the CD")
      .Flag("--json", a->json, "print JSON instead of a table")
      .Text("--passphrase-file", a->passphraseFile, "F",
            "the passphrase (key file and archive) is the first line of F instead of the build setting");
  return [a] { return RunManifest(*a); };
}

}  // namespace

const Verb kManifestVerb{"manifest", "manifest CDROOT [--json] [--passphrase-file F]",
                         "prints what the disc's signature covers: its folders and files with their digests",
                         &DefineManifest};

}  // namespace veridon::cd
