#include "formats/LbRSA.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/LbRSAPem.h"
#include "support/temp_folder.h"

namespace veridon {
namespace {

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += static_cast<char>(b);
  return s;
}

std::string Reversed(std::string s) {
  std::reverse(s.begin(), s.end());
  return s;
}

// Runs f and returns the message of the exception of type E it throws.
template <typename E>
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const E& e) {
    return e.what();
  }
  return "(no error)";
}

// ------------------------------------------------------------ key record

TEST(KeyRecord, Parsing) {
  const std::string n3 = Bytes({0x11, 0x22, 0x33});
  struct Case {
    const char* name;
    std::string record;
    std::string modulus;  // expected content, or
    std::string error;    // the expected message
  } const cases[] = {
      {"plain", Bytes({0x30, 0x0A, 0x02, 0x03, 0x11, 0x22, 0x33, 0x02, 0x03, 0x01, 0x00, 0x01}), n3, ""},
      {"only low five bits of the outer tag count",
       Bytes({0x10, 0x0A, 0x02, 0x03, 0x11, 0x22, 0x33, 0x02, 0x03, 0x01, 0x00, 0x01}), n3, ""},
      {"outer tag 17", Bytes({0x31, 0x0A, 0x02, 0x03, 0x11, 0x22, 0x33, 0x02, 0x03, 0x01, 0x00, 0x01}), "",
       "Invalid RSA Key"},
      {"outer length not checked", Bytes({0x30, 0x7F, 0x02, 0x03, 0x11, 0x22, 0x33, 0x02, 0x01, 0x03}), n3, ""},
      {"long-form lengths", Bytes({0x30, 0x82, 0x00, 0x0A, 0x02, 0x81, 0x03, 0x11, 0x22, 0x33, 0x02, 0x01, 0x03}),
       n3, ""},
      {"INTEGER tag by its low five bits", Bytes({0x30, 0x08, 0x22, 0x03, 0x11, 0x22, 0x33, 0x02, 0x01, 0x03}), n3,
       ""},
      {"trailing bytes ignored", Bytes({0x30, 0x08, 0x02, 0x03, 0x11, 0x22, 0x33, 0x02, 0x01, 0x03, 0xEE, 0x31}),
       n3, ""},
      {"leading 00 before C3 dropped", Bytes({0x30, 0x08, 0x02, 0x03, 0x00, 0xC3, 0x01, 0x02, 0x01, 0x03}),
       Bytes({0xC3, 0x01}), ""},
      {"leading 00 before 80 kept", Bytes({0x30, 0x08, 0x02, 0x03, 0x00, 0x80, 0x01, 0x02, 0x01, 0x03}),
       Bytes({0x00, 0x80, 0x01}), ""},
      {"lone 00 kept", Bytes({0x30, 0x06, 0x02, 0x01, 0x00, 0x02, 0x01, 0x03}), Bytes({0x00}), ""},
      {"outer tag checked after its length", Bytes({0x31}), "", "Invalid Asymmetric Key"},
      {"empty record", "", "", "Invalid Asymmetric Key"},
      {"modulus longer than the bytes left", Bytes({0x30, 0x08, 0x02, 0x09, 0x11, 0x22, 0x33, 0x02, 0x01, 0x03}),
       "", "Invalid Asymmetric Key"},
      {"huge long-form length",
       Bytes({0x30, 0x08, 0x02, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x11}), "",
       "Invalid Asymmetric Key"},
      {"length octets cut short", Bytes({0x30, 0x08, 0x02, 0x82, 0x00}), "", "Invalid Asymmetric Key"},
      {"INTEGER tag 3", Bytes({0x30, 0x08, 0x03, 0x03, 0x11, 0x22, 0x33, 0x02, 0x01, 0x03}), "",
       "Invalid Asymmetric Key"},
      {"exponent missing", Bytes({0x30, 0x05, 0x02, 0x03, 0x11, 0x22, 0x33}), "", "Invalid Asymmetric Key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.error.empty()) {
      EXPECT_EQ(MessageOf<ELbException>([&] { ParseKeyRecord(c.record); }), c.error);
      continue;
    }
    const TKeyRecord key = ParseKeyRecord(c.record);
    EXPECT_EQ(key.modulus, c.modulus);
    EXPECT_FALSE(key.exponent.empty());
  }
}

TEST(KeyRecord, WriterLayoutAndRoundTrip) {
  // 0xC3 is above 0x80: a 0x00 goes in front; 65537 is 01 00 01.
  EXPECT_EQ(WriteKeyRecord(Bytes({0xC3, 0x01}), Bytes({0x01, 0x00, 0x01})),
            Bytes({0x30, 0x0A, 0x02, 0x03, 0x00, 0xC3, 0x01, 0x02, 0x03, 0x01, 0x00, 0x01}));
  // 0x80 gets no 0x00; high zero bytes are not significant.
  EXPECT_EQ(WriteKeyRecord(Bytes({0x80, 0x05, 0x00}), Bytes({0x03})),
            Bytes({0x30, 0x07, 0x02, 0x02, 0x80, 0x05, 0x02, 0x01, 0x03}));
  for (std::size_t size : {1u, 64u, 127u, 128u, 300u}) {
    std::string modulus(size, '\x9D');  // above 0x80 everywhere
    const std::string record = WriteKeyRecord(modulus, Bytes({0x01, 0x00, 0x01}));
    const TKeyRecord key = ParseKeyRecord(record);
    EXPECT_EQ(key.modulus, modulus) << size;
    EXPECT_EQ(key.exponent, Bytes({0x01, 0x00, 0x01})) << size;
  }
  // A number that would come back without its low zero byte is refused.
  EXPECT_THROW(WriteKeyRecord(Bytes({0x00, 0xC3}), Bytes({0x03})), ELbException);
}

// ------------------------------------------------------------ test keys

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

// One OpenSSL-generated key for the whole test program.
const std::string& TestPem() {
  static const std::string pem = NewRsaKeyPairPem();
  return pem;
}

Pkey OpenSslKey() {
  BIO* bio = BIO_new_mem_buf(TestPem().data(), static_cast<int>(TestPem().size()));
  Pkey key(PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return key;
}

std::string OpenSslParamLsbFirst(const char* name) {
  const Pkey key = OpenSslKey();
  BIGNUM* b = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key.get(), name, &b), 1);
  std::string out(static_cast<std::size_t>(BN_num_bytes(b)), '\0');
  BN_bn2lebinpad(b, reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(out.size()));
  BN_free(b);
  return out;
}

// An OpenSSL operation on the test key with the given padding, big-endian in and out.
std::string OpenSslOp(int (*init)(EVP_PKEY_CTX*),
                      int (*op)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t), int padding,
                      const std::string& in) {
  const Pkey key = OpenSslKey();
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key.get(), nullptr);
  std::string out(64, '\0');
  size_t outLen = out.size();
  EXPECT_EQ(init(ctx), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set_rsa_padding(ctx, padding), 1);
  EXPECT_EQ(op(ctx, reinterpret_cast<unsigned char*>(out.data()), &outLen,
               reinterpret_cast<const unsigned char*>(in.data()), in.size()),
            1);
  EVP_PKEY_CTX_free(ctx);
  out.resize(outLen);
  return out;
}

class RsaTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadPemKeyPair(TestPem(), rsa_); }

  // c = m^d mod n for a block given most significant byte first, as the
  // 64 bytes of the control file (least significant first).
  std::string BlockOf(const std::string& mBigEndian) {
    const std::string c =
        OpenSslOp(EVP_PKEY_sign_init, EVP_PKEY_sign, RSA_NO_PADDING, std::string(64 - mBigEndian.size(), '\0') + mBigEndian);
    return Reversed(std::string(64 - c.size(), '\0') + c);
  }

  std::string Decode(const std::string& block) {
    return rsa_.DecryptBlock(reinterpret_cast<const std::uint8_t*>(block.data()));
  }

  TLbRSA rsa_;
};

TEST_F(RsaTest, PemKeyPairGivesOpenSslsNumbers) {
  EXPECT_EQ(rsa_.DecryptionKey().Modulus(), OpenSslParamLsbFirst(OSSL_PKEY_PARAM_RSA_N));
  EXPECT_EQ(rsa_.DecryptionKey().Modulus().size(), 64u);
  EXPECT_EQ(rsa_.DecryptionKey().Exponent(), Bytes({0x01, 0x00, 0x01}));
  EXPECT_EQ(rsa_.EncryptionKey().Modulus(), rsa_.DecryptionKey().Modulus());
  EXPECT_EQ(rsa_.EncryptionKey().Exponent(), OpenSslParamLsbFirst(OSSL_PKEY_PARAM_RSA_D));
}

TEST_F(RsaTest, BlockDecoding) {
  const std::string msg9 = "ABCDEFGHI";
  const std::string msg53(53, 'm');
  struct Case {
    const char* name;
    std::string m;  // most significant byte first
    std::string message;
    std::string error;
  } const cases[] = {
      {"type 1", "\x01" + std::string(20, '\xFF') + '\0' + Reversed("hello, world"), "hello, world", ""},
      {"type 2", "\x02" + std::string(8, '\x17') + '\0' + Reversed(msg53), msg53, ""},
      {"empty message", "\x02" + std::string(61, '\x05') + '\0', "", ""},
      {"empty padding", std::string("\x02\0", 2) + Reversed(msg9), msg9, ""},
      {"type 1 padding not checked", "\x01" + std::string(10, '\x42') + '\0' + "x", "x", ""},
      {"zeros inside the message", "\x02" + std::string(10, '\x42') + '\0' + std::string(5, '\0') + "ab",
       std::string("ba\0\0\0\0\0", 7), ""},
      {"10 significant bytes", std::string("\x02\0", 2) + "12345678", "", "RSA decoding error: Block too small"},
      {"zero", "", "", "RSA decoding error: Block too small"},
      {"type 3", "\x03" + std::string(20, '\xFF') + '\0' + "abc", "", "RSA decoding error: Invalid block type"},
      {"type 0xFF", "\xFF" + std::string(20, '\x01') + '\0' + "abc", "", "RSA decoding error: Invalid block type"},
      {"no separator", "\x02" + std::string(40, '\x01'), "", "RSA decoding error: Invalid block format"},
      {"message of 54 bytes", std::string("\x02\0", 2) + std::string(54, 'x'), "", "OutBlock size too small"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string block = BlockOf(c.m);
    if (!c.error.empty()) {
      EXPECT_EQ(MessageOf<ELbException>([&] { Decode(block); }), c.error);
      continue;
    }
    EXPECT_EQ(Decode(block), c.message);
  }
}

// OpenSSL pads as PKCS #1 v1.5 does, with D most significant first and the
// number most significant first; turned around both ways the decoder reads it.
TEST_F(RsaTest, DecodesBlocksPaddedByOpenSsl) {
  for (const std::string& message : {std::string("a"), std::string("Veridon control archive"), std::string(53, 'z')}) {
    const std::string d = Reversed(message);
    // Type 1 with the private key (RSA_private_encrypt); decoded with e.
    const std::string type1 = OpenSslOp(EVP_PKEY_sign_init, EVP_PKEY_sign, RSA_PKCS1_PADDING, d);
    EXPECT_EQ(Decode(Reversed(type1)), message);
    // Type 2 with the public key; decoded with d, which the decoder accepts too.
    const std::string type2 = OpenSslOp(EVP_PKEY_encrypt_init, EVP_PKEY_encrypt, RSA_PKCS1_PADDING, d);
    TLbRSA withPrivate;
    withPrivate.DecryptionKey().SetModulus(rsa_.EncryptionKey().Modulus());
    withPrivate.DecryptionKey().SetExponent(rsa_.EncryptionKey().Exponent());
    const std::string block = Reversed(type2);
    EXPECT_EQ(withPrivate.DecryptBlock(reinterpret_cast<const std::uint8_t*>(block.data())), message);
  }
}

// The encoding direction, checked with OpenSSL's raw public operation.
TEST_F(RsaTest, EncodedBlockLayout) {
  for (std::size_t d : {0u, 1u, 20u, 53u}) {
    const std::string piece(d, '\xA5');
    const std::string block = rsa_.EncryptBlock(piece);
    ASSERT_EQ(block.size(), 64u);
    const std::string m = OpenSslOp(EVP_PKEY_verify_recover_init, EVP_PKEY_verify_recover, RSA_NO_PADDING,
                                    Reversed(block));
    ASSERT_EQ(m.size(), 64u);
    EXPECT_EQ(m[0], '\0');
    EXPECT_EQ(m[1], '\x02');
    for (std::size_t i = 2; i < 63 - d; ++i) {
      const auto b = static_cast<std::uint8_t>(m[i]);
      EXPECT_TRUE(b >= 1 && b <= 253) << i;
    }
    EXPECT_EQ(m[63 - d], '\0');
    EXPECT_EQ(m.substr(64 - d), Reversed(piece));
    EXPECT_EQ(Decode(block), piece);
  }
  EXPECT_EQ(MessageOf<ELbException>([&] { rsa_.EncryptBlock(std::string(54, 'x')); }),
            "RSA encoding error: too much data for block");
  // Random padding: the same piece never gives the same block twice.
  EXPECT_NE(rsa_.EncryptBlock("same"), rsa_.EncryptBlock("same"));
}

TEST_F(RsaTest, ControlFileRoundTrip) {
  for (std::size_t size : {0u, 1u, 52u, 53u, 54u, 106u, 1000u, 53u * 1024u + 1u}) {  // the last: more than one read
    std::string archive(size, '\0');
    for (std::size_t i = 0; i < size; ++i) archive[i] = static_cast<char>(i * 7 + size);
    TMemoryStream in(archive), control;
    rsa_.EncryptStream(in, control);
    EXPECT_EQ(control.Data().size(), 64 * std::max<std::size_t>(1, (size + 52) / 53)) << size;
    TMemoryStream encoded(control.Data()), decoded;
    rsa_.DecryptStream(encoded, decoded);
    EXPECT_EQ(decoded.Data(), archive) << size;
  }
}

TEST_F(RsaTest, ControlFileShapes) {
  auto block = [&](const std::string& message) {
    return BlockOf("\x02" + std::string(8, '\x33') + '\0' + Reversed(message));
  };
  const std::string full(53, 'F');
  auto decrypt = [&](const std::string& control) {
    TMemoryStream in(control), out;
    std::string error;
    try {
      rsa_.DecryptStream(in, out);
    } catch (const ELbException& e) {
      error = e.what();
    }
    return std::make_pair(out.Data(), error);
  };
  // One 64-byte block is the final block: only its message is written.
  EXPECT_EQ(decrypt(block("short")), std::make_pair(std::string("short"), std::string()));
  // Two blocks: 53 bytes from the first, then the second's message.
  EXPECT_EQ(decrypt(block(full) + block("tail")), std::make_pair(full + "tail", std::string()));
  // A failing block leaves the messages decoded before it.
  EXPECT_EQ(decrypt(block(full) + BlockOf("\x03" + std::string(20, '\x01'))),
            std::make_pair(full, std::string("RSA decoding error: Invalid block type")));
  // Also in a file of thousands of blocks (read in pieces, decoded on
  // several threads), wherever the failing block stands: the first one counts.
  const std::string good = block(full);
  const std::string bad = BlockOf("\x03" + std::string(20, '\x01'));
  for (std::size_t at : {300u, 4095u, 4097u, 5000u}) {
    std::string many;
    for (std::size_t i = 0; i < 5001; ++i) many += (i == at || i == at + 700) ? bad : good;
    const auto failed = decrypt(many);
    EXPECT_EQ(failed.first, std::string(at * 53, 'F')) << at;
    EXPECT_EQ(failed.second, "RSA decoding error: Invalid block type") << at;
  }
  // Damaged files: empty, cut off, an inner block short of 53 bytes.
  EXPECT_FALSE(decrypt("").second.empty());
  EXPECT_EQ(decrypt(block(full) + block("x").substr(0, 30)).first, "");
  EXPECT_FALSE(decrypt(block(full) + block("x").substr(0, 30)).second.empty());
  const auto shortInner = decrypt(block("only 20 bytes here..") + block("x"));
  EXPECT_EQ(shortInner.first, "");
  EXPECT_FALSE(shortInner.second.empty());
}

// ------------------------------------------------------------- key file

TEST_F(RsaTest, OpenSslKeySurvivesTheKeyFile) {
  for (const std::string& passphrase : {std::string("pexin-marvol"), std::string()}) {
    rsa_.DecryptionKey().Passphrase = passphrase;
    const std::string file = rsa_.DecryptionKey().KeyFileBytes();
    TLbRSAKey loaded(aks512);
    loaded.Passphrase = passphrase;
    loaded.LoadFromBytes(file);
    EXPECT_EQ(loaded.Modulus(), OpenSslParamLsbFirst(OSSL_PKEY_PARAM_RSA_N));
    EXPECT_EQ(loaded.Exponent(), OpenSslParamLsbFirst(OSSL_PKEY_PARAM_RSA_E));
  }
  // Under another passphrase the file does not load.
  rsa_.DecryptionKey().Passphrase = "pexin-marvol";
  TLbRSAKey other(aks512);
  other.Passphrase = "pexin-marvoL";
  EXPECT_THROW(other.LoadFromBytes(rsa_.DecryptionKey().KeyFileBytes()), std::runtime_error);
}

TEST(KeyFile, LoadFailures) {
  const std::string passphrase = "pexin-marvol";
  const Md5Digest key = Md5Of(passphrase);
  const std::string n64 = std::string(63, '\x9D') + '\x01';
  const std::string good = WriteKeyRecord(n64, Bytes({0x01, 0x00, 0x01}));
  auto load = [&](const std::string& file, const std::string& pass) {
    TLbRSAKey k(aks512);
    k.Passphrase = pass;
    try {
      k.LoadFromBytes(file);
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(load(EncipherKeyFile(good, key), passphrase), "");
  EXPECT_EQ(load(good, ""), "");
  EXPECT_EQ(load("1234567", passphrase), "Invalid file format");
  // An 8-byte file is its tail block alone: 0 to 7 record bytes, never a key.
  for (std::size_t t = 0; t < 8; ++t) EXPECT_NE(load(EncipherKeyFile(good.substr(0, t), key), passphrase), "") << t;
  // Records above 4097 bytes, enciphered or not; trailing bytes up to that are ignored.
  const std::string padded = good + std::string(kMaxKeyRecordBytes - good.size(), 'p');
  EXPECT_EQ(load(EncipherKeyFile(padded, key), passphrase), "");
  EXPECT_EQ(load(EncipherKeyFile(padded + "p", key), passphrase), "Invalid Asymmetric Key");
  EXPECT_EQ(load(padded, ""), "");
  EXPECT_EQ(load(padded + "p", ""), "Invalid Asymmetric Key");
  // Moduli that are not 64 significant bytes.
  for (std::size_t size : {1u, 63u, 65u}) {
    const std::string n = std::string(size - 1, '\x9D') + '\x01';
    EXPECT_NE(load(WriteKeyRecord(n, Bytes({0x03})), ""), "") << size;
  }
  // 64 bytes with high zero bytes after them is still a 64-byte modulus.
  const std::string withZeros = Bytes({0x30, 0x49, 0x02, 0x44}) + n64 + std::string(4, '\0') + Bytes({0x02, 0x01, 0x03});
  EXPECT_EQ(load(withZeros, ""), "");
}

TEST(PemKeyPair, RefusesOtherSizesAndNonKeys) {
  EVP_PKEY* big = EVP_RSA_gen(1024);
  ASSERT_NE(big, nullptr);
  BIO* bio = BIO_new(BIO_s_mem());
  ASSERT_EQ(PEM_write_bio_PrivateKey(bio, big, nullptr, nullptr, 0, nullptr, nullptr), 1);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  const std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  EVP_PKEY_free(big);
  TLbRSA rsa;
  EXPECT_EQ(MessageOf<ELbException>([&] { LoadPemKeyPair(pem, rsa); }),
            "The PEM key has 1024 bits; a 512-bit RSA key is needed");
  EXPECT_THROW(LoadPemKeyPair("not a key", rsa), ELbException);
  EXPECT_TRUE(rsa.DecryptionKey().Modulus().empty());
}

// A key that no key pair has, an even modulus, still decodes blocks: the
// failure is the block's own, not the key's.
TEST(LbRSA, EvenModulusFailsOnTheBlock) {
  TLbRSA rsa;
  std::string modulus(64, '\x11');
  modulus[0] = '\x10';  // least significant byte: even
  rsa.DecryptionKey().SetModulus(modulus);
  rsa.DecryptionKey().SetExponent(std::string(1, '\x03'));
  std::uint8_t block[kRsaBlockBytes] = {5};  // c = 5, m = 125: one significant byte
  try {
    rsa.DecryptBlock(block);
    ADD_FAILURE() << "decoded";
  } catch (const ELbException& e) {
    EXPECT_STREQ(e.what(), "RSA decoding error: Block too small");
  }
}

TEST(LbRSA, OnlyAks512) {
  EXPECT_EQ(TLbRSA().KeySize(), aks512);
  EXPECT_EQ(TLbRSA().DecryptionKey().KeySize(), aks512);
  EXPECT_TRUE(TLbRSA().DecryptionKey().Passphrase.empty());
  for (auto size : {aks128, aks256, aks768, aks1024}) EXPECT_THROW(TLbRSA{size}, ELbException);
}

}  // namespace
}  // namespace veridon

namespace veridon {
namespace {

class RsaFileTest : public RsaTest {
 protected:
  std::string P(const char* name) const { return (dir_ / name).string(); }
  test::TempFolder folder_;
  const std::filesystem::path dir_ = folder_.path();
};

TEST_F(RsaFileTest, FilesBothWays) {
  rsa_.DecryptionKey().Passphrase = "pexin-marvol";
  rsa_.DecryptionKey().SaveToFile(P("keyspace.pub"));
  const std::string archive(500, 'Z');
  WriteWholeFile(P("registry.zip"), archive);
  rsa_.EncryptFile(P("registry.zip"), P("registry.sig"));

  TLbRSA reader;
  reader.DecryptionKey().Passphrase = "pexin-marvol";
  reader.DecryptionKey().LoadFromFile(P("keyspace.pub"));
  WriteWholeFile(P("out.zip"), std::string(5000, 'o'));  // overwritten
  reader.DecryptFile(P("registry.sig"), P("out.zip"));
  EXPECT_EQ(ReadWholeFile(P("out.zip")), archive);

  EXPECT_THROW(reader.DecryptionKey().LoadFromFile(P("missing.pub")), EFileError);
  EXPECT_THROW(reader.DecryptFile(P("missing.sig"), P("out.zip")), EFileError);
  // A key file far beyond any record is refused without deciphering it.
  WriteWholeFile(P("huge.pub"), std::string(1 << 20, '\0'));
  EXPECT_EQ(MessageOf<ELbException>([&] { reader.DecryptionKey().LoadFromFile(P("huge.pub")); }),
            "Invalid Asymmetric Key");
}

// The output never replaces the input it is made from, also when spelt with
// another letter case.
TEST_F(RsaFileTest, OutputOverTheInputIsRefusedAndTheInputKept) {
  const std::string archive(300, 'A');
  WriteWholeFile(P("same.bin"), archive);
  EXPECT_THROW(rsa_.EncryptFile(P("same.bin"), P("SAME.bin")), EFileError);
  EXPECT_EQ(ReadWholeFile(P("same.bin")), archive);
  rsa_.EncryptFile(P("same.bin"), P("same.sig"));
  const std::string sig = ReadWholeFile(P("same.sig"));
  EXPECT_THROW(rsa_.DecryptFile(P("same.sig"), P("same.sig")), EFileError);
  EXPECT_EQ(ReadWholeFile(P("same.sig")), sig);
}

}  // namespace
}  // namespace veridon
