// The key verbs: keygen, keyfile, encrypt-control, decrypt-control.
//
// The passphrase of the key file is the build setting; --passphrase-file F
// replaces it with the first line of F. It is never printed, logged or taken
// from the command line itself.
#include <memory>
#include <string>
#include <vector>

#include "formats/LbRSA.h"
#include "formats/LbRSAPem.h"
#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/stream.h"
#include "tools/veridon_cd/verbs.h"
#include "veridon_config.h"

namespace veridon::cd {
namespace {

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void AddPassphraseFile(cli::Command& line, std::string& target) {
  line.Text("--passphrase-file", target, "F",
            "the passphrase is the first line of F instead of the build setting");
}

void AddForce(cli::Command& line, bool& target) {
  line.Flag("--force", target, "replace an existing OUT");
}

// The output file OUT: it may be none of the files the verb reads (inputs,
// Windows-1252) and replaces an existing file only with --force. It is
// written beside its name and renamed into place when complete.
TOutputFile OutputOf(const std::string& out, const std::vector<std::string>& inputs, bool force) {
  OutputRules rules;
  for (const std::string& input : inputs) {
    if (!input.empty()) rules.inputs.push_back(ResolvePath(input));
  }
  rules.replace = force;
  return TOutputFile(ResolvePath(out), std::move(rules));
}

// Writes the private key into a new file that only its owner may read or
// write, set at creation so that the key is never readable by others, not
// even for a moment. An existing file is not replaced: losing the key that
// signed a pressed CD cannot be undone.
// The path is the command line's own (UTF-8, native separators).
void WritePrivateKeyFile(const std::string& native, const std::string& pem) { CreatePrivateFile(native, pem); }

// Never replaces a file, not even when asked: see WritePrivateKeyFile.
VerbRun DefineKeygen(cli::Command& line) {
  auto pem = std::make_shared<std::string>();
  line.Argument("KEY.pem", *pem, "the new key pair's file; an existing file is never replaced");
  return [pem] {
    PathArgument(*pem);
    WritePrivateKeyFile(*pem, NewRsaKeyPairPem());
    return cli::kExitSuccess;
  };
}

VerbRun DefineKeyfile(cli::Command& line) {
  struct Args {
    std::string pem, out, passphraseFile;
    bool force = false;
  };
  auto a = std::make_shared<Args>();
  AddPassphraseFile(line, a->passphraseFile);
  AddForce(line, a->force);
  line.Argument("KEY.pem", a->pem, "the key pair").Argument("OUT", a->out, "the key file to write (keyspace.pub)");
  return [a] {
    const std::string pem = PathArgument(a->pem);
    const std::string outPath = PathArgument(a->out);
    const std::string passphraseFile = a->passphraseFile.empty() ? "" : PathArgument(a->passphraseFile);
    TLbRSA rsa;
    LoadPemKeyPair(ReadWholeFile(pem), rsa);
    rsa.DecryptionKey().Passphrase = ArchivePassphrase(a->passphraseFile);
    const std::string bytes = rsa.DecryptionKey().KeyFileBytes();
    TOutputFile out = OutputOf(outPath, {pem, passphraseFile}, a->force);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
    return cli::kExitSuccess;
  };
}

VerbRun DefineEncryptControl(cli::Command& line) {
  struct Args {
    std::string pem, in, out;
    bool force = false;
  };
  auto a = std::make_shared<Args>();
  AddForce(line, a->force);
  line.Argument("KEY.pem", a->pem, "the key pair")
      .Argument("IN", a->in, "the archive to encode")
      .Argument("OUT", a->out, "the control file to write");
  return [a] {
    const std::string pem = PathArgument(a->pem);
    const std::string in = PathArgument(a->in);
    const std::string outPath = PathArgument(a->out);
    TLbRSA rsa;
    LoadPemKeyPair(ReadWholeFile(pem), rsa);
    TFileStream input(in, TFileStream::Mode::OpenRead);
    TOutputFile out = OutputOf(outPath, {pem, in}, a->force);
    rsa.EncryptStream(input, out);
    out.Commit();
    return cli::kExitSuccess;
  };
}

VerbRun DefineDecryptControl(cli::Command& line) {
  struct Args {
    std::string keyfile, in, out, passphraseFile;
    bool force = false;
  };
  auto a = std::make_shared<Args>();
  AddPassphraseFile(line, a->passphraseFile);
  AddForce(line, a->force);
  line.Argument("KEYFILE", a->keyfile, "the key file (keyspace.pub)")
      .Argument("IN", a->in, "the control file to decode")
      .Argument("OUT", a->out, "the archive to write");
  return [a] {
    const std::string keyfile = PathArgument(a->keyfile);
    const std::string in = PathArgument(a->in);
    const std::string outPath = PathArgument(a->out);
    const std::string passphraseFile = a->passphraseFile.empty() ? "" : PathArgument(a->passphraseFile);
    TLbRSA rsa;
    rsa.DecryptionKey().Passphrase = ArchivePassphrase(a->passphraseFile);
    rsa.DecryptionKey().LoadFromFile(keyfile);
    TFileStream input(in, TFileStream::Mode::OpenRead);
    TOutputFile out = OutputOf(outPath, {keyfile, in, passphraseFile}, a->force);
    rsa.DecryptStream(input, out);
    out.Commit();
    return cli::kExitSuccess;
  };
}

}  // namespace

const Verb kKeygenVerb{"keygen", "keygen KEY.pem",
                       "a new 512-bit RSA key pair as a PEM file readable by its owner only", &DefineKeygen};
const Verb kKeyfileVerb{"keyfile", "keyfile [--passphrase-file F] [--force] KEY.pem OUT",
                        "writes the key file: the public key, enciphered under the passphrase", &DefineKeyfile};
const Verb kEncryptControlVerb{"encrypt-control", "encrypt-control [--force] KEY.pem IN OUT",
                               "encodes an archive into a control file with the private key", &DefineEncryptControl};
const Verb kDecryptControlVerb{"decrypt-control", "decrypt-control [--passphrase-file F] [--force] KEYFILE IN OUT",
                               "decodes a control file with a key file", &DefineDecryptControl};

std::string ArchivePassphrase(const std::string& passphraseFile) {
  if (passphraseFile.empty()) return config::ArchivePassword();
  return ReadPassphraseFile(passphraseFile);
}

std::string ReadPassphraseFile(const std::string& file) {
  std::string text;
  try {
    // Read only as far as the first line reaches: a file without an end (a
    // device such as /dev/zero) stops at the limit. A pipe may hand it over.
    TFileStream in(PathArgument(file), TFileStream::Mode::OpenRead);
    char chunk[256];
    while (text.find('\n') == std::string::npos && text.size() <= kMaxPassphraseBytes) {
      const std::size_t n = in.Read(chunk, sizeof chunk);
      if (n == 0) break;
      text.append(chunk, n);
    }
  } catch (const EFileError& e) {
    throw UnreadableData("cannot read the passphrase file: " + AnsiToUtf8(e.what()));
  }
  const std::string line = FirstLine(text);
  if (line.size() > kMaxPassphraseBytes) {
    throw UnreadableData("the passphrase file " + file + " has a first line of more than " +
                         std::to_string(kMaxPassphraseBytes) + " bytes");
  }
  // An empty passphrase would leave the key file unenciphered.
  if (line.empty()) throw UnreadableData("the passphrase file " + file + " holds no passphrase (its first line is empty)");
  return line;
}

}  // namespace veridon::cd
