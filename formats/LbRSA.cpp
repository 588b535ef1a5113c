#include "formats/LbRSA.h"

#include <openssl/bn.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "formats/LbRSAModExp.h"
#include "platform/cdpath.h"
#include "platform/digest.h"

namespace veridon {

// ---------------------------------------------------------------- numbers

namespace lbrsa {

std::string Significant(std::string_view lsbFirst) {
  std::size_t n = lsbFirst.size();
  while (n > 0 && lsbFirst[n - 1] == '\0') --n;
  return std::string(lsbFirst.substr(0, n));
}

void CheckModulus(const std::string& modulus) {
  if (modulus.size() != kRsaBlockBytes)
    throw ELbException("Invalid RSA Key: the modulus is " + std::to_string(modulus.size()) +
                       " bytes long, a 512-bit key needs 64");
}

std::size_t ReadFull(TStream& in, void* buffer, std::size_t count) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = in.Read(p + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// The input is open denying others write access: the output cannot be the
// input file, whose content creating the output would destroy.
void RefuseOutputOverInput(std::string_view inPath, std::string_view outPath) {
  if (SameFile(inPath, outPath)) {
    throw EFileError("Cannot create file \"" + std::string(outPath) + "\". It is the input file, open for reading");
  }
}

void BnFree::operator()(BIGNUM* b) const { BN_clear_free(b); }
void BnCtxFree::operator()(BN_CTX* c) const { BN_CTX_free(c); }
void MontFree::operator()(BN_MONT_CTX* m) const { BN_MONT_CTX_free(m); }

namespace {

Bn BnFromLsbFirst(std::string_view bytes) {
  BIGNUM* b = BN_lebin2bn(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()),
                          nullptr);
  if (b == nullptr) throw std::bad_alloc();
  return Bn(b);
}

}  // namespace

ModExp::ModExp(const TLbRSAKey& key, bool secretExponent) {
  CheckModulus(key.Modulus());
  n_ = BnFromLsbFirst(key.Modulus());
  e_ = BnFromLsbFirst(key.Exponent());
  if (secretExponent) BN_set_flags(e_.get(), BN_FLG_CONSTTIME);
  ctx_.reset(BN_CTX_new());
  mont_.reset(BN_MONT_CTX_new());
  result_.reset(BN_new());
  if (!ctx_ || !mont_ || !result_) throw std::bad_alloc();
  // The modulus has 64 significant bytes. An even one has no Montgomery
  // form: decoding then takes the plain exponentiation, so that such a key
  // fails on its blocks like any other wrong key. No key pair has one, so
  // the secret (constant-time) direction refuses it.
  odd_ = BN_is_odd(n_.get()) == 1;
  if (!odd_) {
    if (secretExponent) throw ELbException("Invalid RSA Key: the modulus is even");
    return;
  }
  if (BN_MONT_CTX_set(mont_.get(), n_.get(), ctx_.get()) != 1) throw std::bad_alloc();
}

std::string ModExp::PowerBigEndian(std::string_view baseLsbFirst) const {
  const Bn base = BnFromLsbFirst(baseLsbFirst);
  int ok = 0;
  if (!odd_)
    ok = BN_mod_exp(result_.get(), base.get(), e_.get(), n_.get(), ctx_.get());
  else if (BN_get_flags(e_.get(), BN_FLG_CONSTTIME) != 0)
    ok = BN_mod_exp_mont_consttime(result_.get(), base.get(), e_.get(), n_.get(), ctx_.get(), mont_.get());
  else
    ok = BN_mod_exp_mont(result_.get(), base.get(), e_.get(), n_.get(), ctx_.get(), mont_.get());
  if (ok != 1) throw ELbException("RSA error: modular exponentiation failed");
  std::string out(static_cast<std::size_t>(BN_num_bytes(result_.get())), '\0');
  BN_bn2bin(result_.get(), reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string ModExp::PowerBlock(std::string_view baseLsbFirst) const {
  const std::string be = PowerBigEndian(baseLsbFirst);
  std::string out(kRsaBlockBytes, '\0');
  std::reverse_copy(be.begin(), be.end(), out.begin());
  return out;
}

}  // namespace lbrsa

using lbrsa::CheckModulus;
using lbrsa::ModExp;
using lbrsa::ReadFull;
using lbrsa::RefuseOutputOverInput;
using lbrsa::Significant;

namespace {

// Decoding one block: m = c^e mod n read from its most significant byte down
// is the block type (1 or 2), padding without 0x00, one 0x00, and the message
// with its first byte lowest.
std::string DecodeBlock(const ModExp& key, const std::uint8_t* block) {
  const std::string m = key.PowerBigEndian(std::string_view(reinterpret_cast<const char*>(block), kRsaBlockBytes));
  if (m.size() <= 10) throw ELbException("RSA decoding error: Block too small");
  if (m.size() > 128) throw ELbException("RSA decoding error: Block too large");
  if (m[0] != '\x01' && m[0] != '\x02') throw ELbException("RSA decoding error: Invalid block type");
  const std::size_t zero = m.find('\0', 1);
  if (zero == std::string::npos) throw ELbException("RSA decoding error: Invalid block format");
  std::string message(m.rbegin(), m.rbegin() + static_cast<std::ptrdiff_t>(m.size() - zero - 1));
  if (message.size() > kRsaMessageBytes) throw ELbException("OutBlock size too small");
  return message;
}

// ------------------------------------------------------------- key record

class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t Octet() {
    if (pos_ >= bytes_.size()) throw ELbException("Invalid Asymmetric Key");
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }

  // Short form below 128, else 0x80 + k and k octets, most significant first.
  // A length beyond any record is kept as the largest size_t, so that it
  // fails every comparison with the bytes left.
  std::size_t Length() {
    const std::uint8_t first = Octet();
    if (first < 0x80) return first;
    std::size_t length = 0;
    bool huge = false;
    for (int k = first - 0x80; k > 0; --k) {
      const std::uint8_t b = Octet();
      if (length > (std::numeric_limits<std::size_t>::max() >> 8)) huge = true;
      length = length << 8 | b;
    }
    return huge ? std::numeric_limits<std::size_t>::max() : length;
  }

  std::string Integer() {
    const std::uint8_t tag = Octet() & 0x1F;
    const std::size_t length = Length();
    if (length > bytes_.size() - pos_) throw ELbException("Invalid Asymmetric Key");
    if (tag != 2) throw ELbException("Invalid Asymmetric Key");
    std::string_view content = bytes_.substr(pos_, length);
    pos_ += length;
    if (content.size() >= 2 && content[0] == '\0' && static_cast<std::uint8_t>(content[1]) > 0x80)
      content.remove_prefix(1);
    return std::string(content);
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

void AppendLength(std::string& out, std::size_t length) {
  if (length < 0x80) {
    out += static_cast<char>(length);
    return;
  }
  std::string be;
  for (std::size_t v = length; v != 0; v >>= 8) be.insert(be.begin(), static_cast<char>(v & 0xFF));
  out += static_cast<char>(0x80 + be.size());
  out += be;
}

void AppendInteger(std::string& out, std::string_view number) {
  std::string content = Significant(number);
  if (content.empty()) content.assign(1, '\0');
  const auto low = static_cast<std::uint8_t>(content[0]);
  if (content.size() >= 2 && low == 0 && static_cast<std::uint8_t>(content[1]) > 0x80)
    throw ELbException("Invalid Asymmetric Key: the number cannot be written in the key record");
  if (low > 0x80) content.insert(content.begin(), '\0');
  out += '\x02';
  AppendLength(out, content.size());
  out += content;
}

}  // namespace

// ------------------------------------------------------------------ keys

TKeyRecord ParseKeyRecord(std::string_view record) {
  RecordReader reader(record);
  const std::uint8_t outer = reader.Octet() & 0x1F;
  reader.Length();  // parsed, not checked
  if (outer != 16) throw ELbException("Invalid RSA Key");
  TKeyRecord key;
  key.modulus = reader.Integer();
  key.exponent = reader.Integer();
  return key;
}

std::string WriteKeyRecord(std::string_view modulus, std::string_view exponent) {
  std::string body;
  AppendInteger(body, modulus);
  AppendInteger(body, exponent);
  std::string record(1, '\x30');
  AppendLength(record, body.size());
  record += body;
  if (record.size() > kMaxKeyRecordBytes) throw ELbException("Invalid Asymmetric Key");
  return record;
}

void TLbRSAKey::SetModulus(std::string_view lsbFirst) { modulus_ = Significant(lsbFirst); }
void TLbRSAKey::SetExponent(std::string_view lsbFirst) { exponent_ = Significant(lsbFirst); }

void TLbRSAKey::LoadFromBytes(std::string_view fileBytes) {
  std::string deciphered;
  std::string_view record = fileBytes;
  if (!Passphrase.empty()) {
    deciphered = DecipherKeyFile(fileBytes, Md5Of(Passphrase));
    record = deciphered;
  }
  if (record.size() > kMaxKeyRecordBytes) throw ELbException("Invalid Asymmetric Key");
  const TKeyRecord key = ParseKeyRecord(record);
  const std::string modulus = Significant(key.modulus);
  CheckModulus(modulus);
  modulus_ = modulus;
  exponent_ = Significant(key.exponent);
}

void TLbRSAKey::LoadFromFile(std::string_view path) {
  TFileStream file(path, TFileStream::Mode::OpenRead);
  const std::int64_t size = file.Seek(0, SeekOrigin::End);
  file.Seek(0, SeekOrigin::Begin);
  // Deciphering keeps all but the last 8 of every 8 bytes, so a file this long
  // can only give a record above the limit.
  const std::int64_t limit = Passphrase.empty() ? kMaxKeyRecordBytes : 8 * (kMaxKeyRecordBytes / 8 + 2) - 1;
  if (size > limit) throw ELbException("Invalid Asymmetric Key");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  bytes.resize(ReadFull(file, bytes.data(), bytes.size()));
  LoadFromBytes(bytes);
}

std::string TLbRSAKey::KeyFileBytes() const {
  const std::string record = WriteKeyRecord(modulus_, exponent_);
  if (Passphrase.empty()) return record;
  return EncipherKeyFile(record, Md5Of(Passphrase));
}

void TLbRSAKey::SaveToFile(std::string_view path) const {
  const std::string bytes = KeyFileBytes();
  TFileStream file(path, TFileStream::Mode::Create);
  file.Write(bytes.data(), bytes.size());
}

// ------------------------------------------------------------- component

TLbRSA::TLbRSA(TLbAsymKeySize keySize) : keySize_(keySize), decryptionKey_(keySize), encryptionKey_(keySize) {
  if (keySize != aks512) throw ELbException("RSA error: only 512-bit keys (aks512) are supported");
}

std::string TLbRSA::DecryptBlock(const std::uint8_t block[kRsaBlockBytes]) const {
  return DecodeBlock(ModExp(decryptionKey_, false), block);
}

namespace {

// Decodes a run of blocks, each one independent of the others. On the first
// block that fails, stops and keeps its place and its exception; the
// messages of the blocks before it are in messages.
struct DecodedRun {
  std::vector<std::string> messages;
  std::int64_t failedAt = -1;  // place in the file of the failing block
  std::exception_ptr error;
};

void DecodeRun(const TLbRSAKey& keyData, const std::uint8_t* blocks, std::int64_t first, std::int64_t count,
               std::int64_t total, DecodedRun& run) {
  try {
    const ModExp key(keyData, false);
    run.messages.reserve(static_cast<std::size_t>(count));
    for (std::int64_t b = 0; b < count; ++b) {
      const std::int64_t place = first + b;
      run.failedAt = place;  // until the block has passed
      std::string message = DecodeBlock(key, blocks + b * static_cast<std::int64_t>(kRsaBlockBytes));
      if (place + 1 < total && message.size() != kRsaMessageBytes)
        throw ELbException("RSA decoding error: Block carries fewer than 53 bytes");
      run.messages.push_back(std::move(message));
    }
    run.failedAt = -1;
  } catch (...) {
    run.error = std::current_exception();
  }
}

}  // namespace

// A control file is whole 64-byte blocks, every one but the last carrying 53
// message bytes. An empty file, a size that is not a multiple of 64 and a
// short inner block are all signs of a damaged file and fail.
void TLbRSA::DecryptStream(TStream& in, TStream& out) const {
  const std::int64_t size = in.Seek(0, SeekOrigin::End);
  in.Seek(0, SeekOrigin::Begin);
  if (size == 0) throw ELbException("RSA decoding error: Control file is empty");
  if (size % static_cast<std::int64_t>(kRsaBlockBytes) != 0)
    throw ELbException("RSA decoding error: Control file size is not a multiple of 64");
  const std::int64_t blocks = size / static_cast<std::int64_t>(kRsaBlockBytes);
  // The file is read and written a few thousand blocks at a time, not a
  // system call per block, and the blocks of a piece are decoded on several
  // threads at once. The outcome is that of decoding block after block: the
  // messages before the first failing block are written, then its failure
  // is raised.
  constexpr std::int64_t kChunkBlocks = 4096;
  constexpr std::int64_t kBlocksPerThread = 256;  // below this a thread costs more than it saves
  const std::int64_t hardware = std::max<std::int64_t>(1, std::thread::hardware_concurrency());
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min(blocks, kChunkBlocks)) * kRsaBlockBytes);
  for (std::int64_t i = 0; i < blocks;) {
    const std::int64_t want = std::min(blocks - i, kChunkBlocks);
    const std::size_t got = ReadFull(in, chunk.data(), static_cast<std::size_t>(want) * kRsaBlockBytes);
    const std::int64_t whole = static_cast<std::int64_t>(got / kRsaBlockBytes);
    const std::int64_t threads =
        std::clamp<std::int64_t>(whole / kBlocksPerThread, 1, std::min<std::int64_t>(hardware, 8));
    std::vector<DecodedRun> runs(static_cast<std::size_t>(threads));
    {
      std::vector<std::jthread> helpers;
      for (std::int64_t t = 0; t < threads; ++t) {
        const std::int64_t from = whole * t / threads;
        const std::int64_t count = whole * (t + 1) / threads - from;
        auto work = [&, t, from, count] {
          DecodeRun(decryptionKey_, chunk.data() + from * static_cast<std::int64_t>(kRsaBlockBytes), i + from,
                    count, blocks, runs[static_cast<std::size_t>(t)]);
        };
        if (t + 1 == threads) {
          work();
        } else {
          helpers.emplace_back(work);
        }
      }
    }
    std::string decoded;
    decoded.reserve(static_cast<std::size_t>(whole) * kRsaMessageBytes);
    for (const DecodedRun& run : runs) {
      for (const std::string& message : run.messages) decoded += message;
      if (run.error) {
        if (!decoded.empty()) out.Write(decoded.data(), decoded.size());
        std::rethrow_exception(run.error);
      }
    }
    if (!decoded.empty()) out.Write(decoded.data(), decoded.size());
    i += whole;
    if (whole < want) throw EFileError("Control file read error");
  }
}

void TLbRSA::DecryptFile(std::string_view inPath, std::string_view outPath) const {
  TFileStream in(inPath, TFileStream::Mode::OpenRead);
  RefuseOutputOverInput(inPath, outPath);
  TFileStream out(outPath, TFileStream::Mode::Create);
  DecryptStream(in, out);
}

}  // namespace veridon
