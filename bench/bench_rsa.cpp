// The control file both ways and the key file load: the verification decodes
// one block per 53 archive bytes, the mastering encodes them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "formats/LbRSA.h"
#include "formats/LbRSAPem.h"

namespace {

// The key pair is generated on the first call and then shared by the benchmarks, so what one
// encrypts another call can decrypt.
const veridon::TLbRSA& Rsa() {
  static const std::unique_ptr<veridon::TLbRSA> rsa = [] {
    auto r = std::make_unique<veridon::TLbRSA>();
    veridon::LoadPemKeyPair(veridon::NewRsaKeyPairPem(), *r);
    r->DecryptionKey().Passphrase = "pexin-marvol";
    return r;
  }();
  return *rsa;
}

std::string Archive(std::size_t size) {
  std::string a(size, '\0');
  // A repeatable pattern: the bytes start 7, 138, 13 (269 modulo 256). As 131 is odd, each full
  // run of 256 bytes holds every value once.
  for (std::size_t i = 0; i < size; ++i) a[i] = static_cast<char>(i * 131 + 7);
  return a;
}

void BM_DecryptControl(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  veridon::TMemoryStream archive(Archive(size)), control;
  // Encrypted once before the loop, so that only decryption is timed.
  Rsa().EncryptStream(archive, control);
  for (auto _ : state) {
    veridon::TMemoryStream in(control.Data()), out;
    Rsa().DecryptStream(in, out);
    benchmark::DoNotOptimize(out.Data().data());
  }
  // Throughput counts archive bytes, not the control file's, so both directions compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_DecryptControl)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_EncryptControl(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string archive = Archive(size);
  for (auto _ : state) {
    veridon::TMemoryStream in(archive), out;
    Rsa().EncryptStream(in, out);
    benchmark::DoNotOptimize(out.Data().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_EncryptControl)->Arg(64 << 10)->Unit(benchmark::kMillisecond);

void BM_LoadKeyFile(benchmark::State& state) {
  const std::string file = Rsa().DecryptionKey().KeyFileBytes();
  for (auto _ : state) {
    veridon::TLbRSAKey key(veridon::aks512);
    // Must equal the passphrase Rsa() sets on the key that wrote the file, and is set before
    // loading. A new key object per pass keeps earlier loads out of the measurement.
    key.Passphrase = "pexin-marvol";
    key.LoadFromBytes(file);
    benchmark::DoNotOptimize(key.Modulus().data());
  }
}
BENCHMARK(BM_LoadKeyFile);

}  // namespace

BENCHMARK_MAIN();
