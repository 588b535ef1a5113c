// The RSA component: the key file ("keyspace.pub") and the control file
// ("registry.sig").
//
// Every big integer here is held least significant byte first: the INTEGER
// contents of the key record, the control file's 64-byte cipher blocks, and
// the message bytes inside a decoded block. All arithmetic is OpenSSL's.
//
// Reading (the verification):
//   TLbRSA rsa;
//   rsa.DecryptionKey().Passphrase = passphrase;
//   rsa.DecryptionKey().LoadFromFile("keyspace.pub");
//   rsa.DecryptFile("registry.sig", tempDir + "registry.zip");
//
// Writing (the mastering; see formats/LbRSAPem.h for the publisher's PEM key):
//   TLbRSA rsa;
//   LoadPemKeyPair(ReadWholeFile(pemPath), rsa);
//   rsa.DecryptionKey().Passphrase = passphrase;
//   rsa.DecryptionKey().SaveToFile(cdRoot + "keyspace.pub");
//   rsa.EncryptFile(archivePath, cdRoot + "registry.sig");
// A throwaway key (a sample edition) is LoadPemKeyPair(NewRsaKeyPairPem(), rsa);
// EncryptStream and DecryptStream do the same on TMemoryStreams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "formats/LbCipher.h"
#include "platform/stream.h"

namespace veridon {

// The plain errors of the component, each carrying its one message
// ("Invalid Asymmetric Key", "RSA decoding error: Block too small", ...).
class ELbException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TLbAsymKeySize { aks128, aks256, aks512, aks768, aks1024 };

// Sizes under aks512, the only key size the component supports.
inline constexpr std::size_t kRsaBlockBytes = 64;    // number capacity and cipher block
inline constexpr std::size_t kRsaMessageBytes = 53;  // message bytes per block (64 - 11)
inline constexpr std::size_t kMaxKeyRecordBytes = 4097;

class TLbAsymmetricKey {
 public:
  explicit TLbAsymmetricKey(TLbAsymKeySize keySize) : keySize_(keySize) {}
  virtual ~TLbAsymmetricKey() = default;
  TLbAsymKeySize KeySize() const { return keySize_; }

  std::string Passphrase;  // 8-bit text; empty: the key file is not enciphered

 private:
  TLbAsymKeySize keySize_;
};

class TLbRSAKey : public TLbAsymmetricKey {
 public:
  using TLbAsymmetricKey::TLbAsymmetricKey;

  // Significant bytes, least significant first (high zero bytes dropped).
  const std::string& Modulus() const { return modulus_; }
  const std::string& Exponent() const { return exponent_; }
  void SetModulus(std::string_view lsbFirst);
  void SetExponent(std::string_view lsbFirst);

  // Reads, deciphers under Passphrase (when it is not empty) and parses a key
  // file. The file errors of TFileStream propagate; ECipherException for a
  // file cut short or a tail count above 7; ELbException for a bad record and
  // for a modulus that is not 64 significant bytes.
  void LoadFromFile(std::string_view path);
  // The same for the file's bytes in memory.
  void LoadFromBytes(std::string_view fileBytes);

  // The key file of this key: the key record enciphered under Passphrase
  // (the record as it stands when Passphrase is empty).
  std::string KeyFileBytes() const;
  void SaveToFile(std::string_view path) const;

 private:
  std::string modulus_;
  std::string exponent_;
};

// The key record: SEQUENCE { modulus INTEGER, exponent INTEGER } in X.690
// layout, INTEGER contents least significant byte first.
struct TKeyRecord {
  std::string modulus;   // content octets as read (leading 0x00 rule applied)
  std::string exponent;
};
TKeyRecord ParseKeyRecord(std::string_view record);
// Writes 0x30, 0x02, 0x02 identifiers, minimal definite lengths, and a 0x00
// in front of a content whose least significant byte is above 0x80.
// ELbException for a number the reader would not read back (least
// significant byte 0x00 followed by a byte above 0x80; never an RSA modulus or
// exponent, which are odd).
std::string WriteKeyRecord(std::string_view modulus, std::string_view exponent);

class TLbRSA {
 public:
  // ELbException for any key size but aks512.
  explicit TLbRSA(TLbAsymKeySize keySize = aks512);

  TLbAsymKeySize KeySize() const { return keySize_; }
  TLbRSAKey& DecryptionKey() { return decryptionKey_; }  // modulus and public exponent
  TLbRSAKey& EncryptionKey() { return encryptionKey_; }  // modulus and private exponent
  const TLbRSAKey& DecryptionKey() const { return decryptionKey_; }
  const TLbRSAKey& EncryptionKey() const { return encryptionKey_; }

  // Decodes a control file with the decryption key into the output, which is
  // created or overwritten. After a failure the output holds the messages of
  // the blocks decoded before it.
  void DecryptFile(std::string_view inPath, std::string_view outPath) const;
  void DecryptStream(TStream& in, TStream& out) const;

  // Produces a control file from an archive with the encryption key: 53-byte
  // pieces, each padded (block type 2, random non-zero padding) and raised to
  // the encryption key's exponent.
  void EncryptFile(std::string_view inPath, std::string_view outPath) const;
  void EncryptStream(TStream& in, TStream& out) const;

  // One block each way: 64 cipher bytes to the message (0 to 53 bytes), and a
  // piece of 0 to 53 bytes to 64 cipher bytes.
  std::string DecryptBlock(const std::uint8_t block[kRsaBlockBytes]) const;
  std::string EncryptBlock(std::string_view piece) const;
  // As EncryptBlock, the padding derived from `seed` and the block's place in
  // the control file instead of drawn at random, so that the same seed gives
  // the same control file. Anyone with the key file reads the padding back;
  // all the format asks of it is that its bytes are not zero.
  std::string EncryptBlock(std::string_view piece, std::string_view seed, std::uint64_t place) const;
  // A seed for that from the encryption key and the bytes to encode.
  std::string PaddingSeed(std::string_view content) const;

 private:
  TLbAsymKeySize keySize_;
  TLbRSAKey decryptionKey_;
  TLbRSAKey encryptionKey_;
};

}  // namespace veridon
