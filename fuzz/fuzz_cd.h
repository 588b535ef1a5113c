// A small CD for the verification's fuzz targets: the 17 files the menu
// needs and a few more, each holding its own path, and the key file of a key
// whose exponent is 1, so that a control file is its padded blocks as they
// are and every check of the decoder and of what follows is reachable.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "formats/Containers.h"
#include "formats/LbRSA.h"
#include "formats/ObjStream.h"
#include "platform/digest.h"
#include "platform/stream.h"
#include "platform/zip_writer.h"
#include "veridon_config.h"
#include "verify/autorun_check.h"

namespace veridon::fuzz {

// CD path -> content.
inline std::map<std::string, std::string> CdFiles() {
  std::map<std::string, std::string> files;
  for (const std::string& path : ImportantFiles()) files[path] = path;
  files["05_Veridon\\data.zip"] = "PK";
  files["07_HTML\\0\\0182.html"] = "<title>0182</title>";
  return files;
}

inline std::filesystem::path NativeOf(const std::filesystem::path& root, std::string cdPath) {
  for (char& c : cdPath) {
    if (c == '\\') c = '/';
  }
  return root / cdPath;
}

// The identity key: modulus 2^512 - 1, exponent 1, both halves.
inline TLbRSA IdentityKey() {
  TLbRSA rsa;
  for (TLbRSAKey* key : {&rsa.DecryptionKey(), &rsa.EncryptionKey()}) {
    key->SetModulus(std::string(kRsaBlockBytes, '\xFF'));
    key->SetExponent("\x01");
    key->Passphrase = config::ArchivePassword();
  }
  return rsa;
}

// Writes the CD's files and its key file under root.
inline void WriteCd(const std::filesystem::path& root) {
  for (const auto& [path, content] : CdFiles()) {
    const std::filesystem::path file = NativeOf(root, path);
    std::filesystem::create_directories(file.parent_path());
    WriteWholeFile(file.string(), content);
  }
  IdentityKey().DecryptionKey().SaveToFile((root / "keyspace.pub").string());
}

// The CD's manifest as mastering writes it: every file with its digest, every
// folder as ">" + path.
inline std::string ManifestBytes() {
  RegisterContainerClasses();
  DMap manifest;
  for (const auto& [path, content] : CdFiles()) {
    manifest.Insert(StreamValue::FromString(path),
                    StreamValue::FromString(MaskedDigestText(Md5Of(content), config::kDigestMask)));
    for (auto cut = path.find('\\'); cut != std::string::npos; cut = path.find('\\', cut + 1)) {
      manifest.Insert(StreamValue::FromString(">" + path.substr(0, cut)), StreamValue::FromString(""));
    }
  }
  TMemoryStream sink;
  TObjStream stream(&sink, false, 0);
  stream.WriteObject(&manifest);
  return sink.Data();
}

// The control file of the manifest: the archive with "registry.raw" under the
// password, coded with the identity key. scratch is a folder for the
// intermediate files.
inline std::string ControlFileBytes(const std::filesystem::path& scratch) {
  const std::string archive = (scratch / "registry.zip").string();
  const std::string control = (scratch / "registry.sig").string();
  {
    TZipWriter zip(archive);
    zip.Add("registry.raw", ManifestBytes(), config::ArchivePassword());
    zip.Close();
  }
  IdentityKey().EncryptFile(archive, control);
  std::string bytes = ReadWholeFile(control);
  std::filesystem::remove(archive);
  std::filesystem::remove(control);
  return bytes;
}

// With VERIDON_FUZZ_SEEDS=<folder> in the environment, a target writes its
// seed there and the process ends: the seeds come from the project's writers.
inline void WriteSeedIfAsked(const char* name, const std::string& bytes) {
  const char* folder = std::getenv("VERIDON_FUZZ_SEEDS");
  if (folder == nullptr) return;
  std::filesystem::create_directories(folder);
  WriteWholeFile((std::filesystem::path(folder) / name).string(), bytes);
  std::exit(0);
}

}  // namespace veridon::fuzz
