// The key verbs: keygen, keyfile, encrypt-control, decrypt-control.
//
// The passphrase of the key file is the build setting; --passphrase-file F
// replaces it with the first line of F. It is never printed, logged or taken
// from the command line itself.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "formats/LbRSA.h"
#include "formats/LbRSAPem.h"
#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/output_file.h"
#include "platform/stream.h"
#include "tools/veridon_cd/verbs.h"
#include "veridon_config.h"

namespace veridon::cd {
namespace {

struct KeyArgs {
  std::vector<std::string> paths;  // Windows-1252, as TFileStream takes them
  std::string passphrase = config::ArchivePassword();
  std::string passphraseFile;  // Windows-1252; empty without --passphrase-file
  bool force = false;          // an existing OUT may be replaced
};

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

KeyArgs ParseArgs(const std::vector<std::string>& args, std::size_t pathCount, bool takesPassphrase,
                  bool takesForce = true) {
  KeyArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--passphrase-file") {
      if (!takesPassphrase) throw UsageError{"this verb takes no passphrase"};
      if (i + 1 == args.size()) throw UsageError{"--passphrase-file needs a file"};
      parsed.passphraseFile = PathArgument(args[++i]);
      parsed.passphrase = FirstLine(ReadWholeFile(parsed.passphraseFile));
      continue;
    }
    if (args[i] == "--force" && takesForce) {
      parsed.force = true;
      continue;
    }
    if (args[i].size() > 1 && args[i][0] == '-') throw UsageError{"unknown option " + args[i]};
    parsed.paths.push_back(PathArgument(args[i]));
  }
  if (parsed.paths.size() != pathCount) throw UsageError{"wrong number of arguments"};
  return parsed;
}

// Writes the private key into a new file that only its owner may read or
// write, set at creation so that the key is never readable by others, not
// even for a moment. An existing file is not replaced: losing the key that
// signed a pressed CD cannot be undone.
// The path is the command line's own (UTF-8, native separators).
void WritePrivateKeyFile(const std::string& native, const std::string& pem) {
  const std::string path = Utf8ToAnsi(native);  // for the message
  const int fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    const int err = errno;
    throw EFileError("Cannot create file \"" + path + "\". " + std::strerror(err));
  }
  std::size_t written = 0;
  bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  while (ok && written < pem.size()) {
    const ssize_t n = ::write(fd, pem.data() + written, pem.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  const int err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(native.c_str());
    throw EFileError("Cannot write file \"" + path + "\". " + std::strerror(err));
  }
}

// The output file, the last path: it may be none of the files the verb reads
// and replaces an existing file only with --force. It is written beside its
// name and renamed into place when complete.
TOutputFile OutputOf(const KeyArgs& a) {
  OutputRules rules;
  for (std::size_t i = 0; i + 1 < a.paths.size(); ++i) rules.inputs.push_back(ResolvePath(a.paths[i]));
  if (!a.passphraseFile.empty()) rules.inputs.push_back(ResolvePath(a.passphraseFile));
  rules.replace = a.force;
  return TOutputFile(ResolvePath(a.paths.back()), std::move(rules));
}

int RunKeygen(const std::vector<std::string>& args) {
  // Never replaces a file, not even when asked: see WritePrivateKeyFile.
  ParseArgs(args, 1, false, false);
  WritePrivateKeyFile(args[0], NewRsaKeyPairPem());
  return 0;
}

int RunKeyfile(const std::vector<std::string>& args) {
  const KeyArgs a = ParseArgs(args, 2, true);
  TLbRSA rsa;
  LoadPemKeyPair(ReadWholeFile(a.paths[0]), rsa);
  rsa.DecryptionKey().Passphrase = a.passphrase;
  const std::string bytes = rsa.DecryptionKey().KeyFileBytes();
  TOutputFile out = OutputOf(a);
  out.Write(bytes.data(), bytes.size());
  out.Commit();
  return 0;
}

int RunEncryptControl(const std::vector<std::string>& args) {
  const KeyArgs a = ParseArgs(args, 3, false);
  TLbRSA rsa;
  LoadPemKeyPair(ReadWholeFile(a.paths[0]), rsa);
  TFileStream in(a.paths[1], TFileStream::Mode::OpenRead);
  TOutputFile out = OutputOf(a);
  rsa.EncryptStream(in, out);
  out.Commit();
  return 0;
}

int RunDecryptControl(const std::vector<std::string>& args) {
  const KeyArgs a = ParseArgs(args, 3, true);
  TLbRSA rsa;
  rsa.DecryptionKey().Passphrase = a.passphrase;
  rsa.DecryptionKey().LoadFromFile(a.paths[0]);
  TFileStream in(a.paths[1], TFileStream::Mode::OpenRead);
  TOutputFile out = OutputOf(a);
  rsa.DecryptStream(in, out);
  out.Commit();
  return 0;
}

const VerbRegistration kKeygen({"keygen", "keygen KEY.pem",
                                "a new 512-bit RSA key pair as a PEM file readable by its owner only", RunKeygen});
const VerbRegistration kKeyfile({"keyfile", "keyfile [--passphrase-file F] [--force] KEY.pem OUT",
                                 "writes the key file: the public key, enciphered under the passphrase",
                                 RunKeyfile});
const VerbRegistration kEncryptControl({"encrypt-control", "encrypt-control [--force] KEY.pem IN OUT",
                                        "encodes an archive into a control file with the private key",
                                        RunEncryptControl});
const VerbRegistration kDecryptControl({"decrypt-control", "decrypt-control [--passphrase-file F] [--force] KEYFILE IN OUT",
                                        "decodes a control file with a key file", RunDecryptControl});

}  // namespace
}  // namespace veridon::cd
