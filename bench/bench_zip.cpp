// The archive reader and writer against libzip, on a data archive of 9,999
// proclamations (the largest edition): opening it (what the menu does at
// start and then holds for printing; the counter heap_KiB is the heap the
// open archive keeps), finding and extracting the last entry, and writing the
// archive from entries compressed ahead (heap_KiB: the heap in use just
// before the directory is written, what the writer holds for the entries).
//   build-bench/bench/bench_zip --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/stream.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "tests/support/libzip_source.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 9999;
constexpr std::int64_t kTime = 1220270400;

std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

std::string Number(int i) {
  std::string s = std::to_string(i + 1);
  return std::string(4 - s.size(), '0') + s;
}

// The entries, compressed ahead: PDF-like text of about 18 KiB each, which
// deflates to a few KiB, as the sample edition's do.
const std::vector<veridon::TZipDeflated>& Entries() {
  static const std::vector<veridon::TZipDeflated> entries = [] {
    std::vector<veridon::TZipDeflated> all;
    std::mt19937 random(3);
    for (int i = 0; i < kEntries; ++i) {
      std::string pdf = "%PDF-1.4 proclamation " + Number(i) + "\n";
      while (pdf.size() < 18 * 1024) pdf += "BT /F1 11 Tf " + std::to_string(random() % 100000) + " Td (grace) Tj ET\n";
      all.push_back(veridon::TZipWriter::Deflate(pdf));
    }
    return all;
  }();
  return entries;
}

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("bench_zip." + std::to_string(::getpid()));
    fs::create_directories(f / "out");
    return f;
  }();
  return folder;
}

// Writes the archive of every entry to path with our writer; returns the heap
// the writer holds just before it writes the directory.
std::size_t WriteArchive(const std::string& path) {
  const std::size_t before = HeapInUse();
  veridon::TZipWriter zip(path);
  zip.SetEntryTime(kTime);
  for (int i = 0; i < kEntries; ++i) zip.AddDeflated(Number(i), Entries()[static_cast<std::size_t>(i)]);
  const std::size_t held = HeapInUse() - before;
  zip.Close();
  return held;
}

const fs::path& Archive() {
  static const fs::path archive = [] {
    const fs::path a = Folder() / "data.zip";
    WriteArchive(a.string());
    return a;
  }();
  return archive;
}

void OpenOurs(benchmark::State& state) {
  const std::string path = Archive().string();
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    veridon::TAbUnZipper unzip;
    unzip.SetFileName(path);
    held = HeapInUse() - before;
    benchmark::DoNotOptimize(unzip.FindFile("9999"));
  }
  state.counters["heap_KiB"] = static_cast<double>(held) / 1024;
}
BENCHMARK(OpenOurs)->Unit(benchmark::kMillisecond);

void OpenLibzip(benchmark::State& state) {
  const std::string path = Archive().string();
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
    held = HeapInUse() - before;
    benchmark::DoNotOptimize(zip_name_locate(z, "9999", ZIP_FL_NOCASE));
    zip_discard(z);
  }
  state.counters["heap_KiB"] = static_cast<double>(held) / 1024;
}
BENCHMARK(OpenLibzip)->Unit(benchmark::kMillisecond);

void ExtractOurs(benchmark::State& state) {
  veridon::TAbUnZipper unzip;
  unzip.SetBaseDirectory(Folder() / "out");
  unzip.SetFileName(Archive().string());
  for (auto _ : state) unzip.ExtractFile("9999");
}
BENCHMARK(ExtractOurs)->Unit(benchmark::kMicrosecond);

void ExtractLibzip(benchmark::State& state) {
  int error = 0;
  zip_t* z = zip_open(Archive().string().c_str(), ZIP_RDONLY, &error);
  const std::string out = (Folder() / "out" / "9999").string();
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    const zip_int64_t i = zip_name_locate(z, "9999", ZIP_FL_NOCASE);
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    FILE* file = std::fopen(out.c_str(), "wb");
    for (zip_int64_t n; (n = zip_fread(f, buffer.data(), buffer.size())) > 0;) {
      std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), file);
    }
    std::fclose(file);
    zip_fclose(f);
  }
  zip_discard(z);
}
BENCHMARK(ExtractLibzip)->Unit(benchmark::kMicrosecond);

void WriteOurs(benchmark::State& state) {
  const std::string path = (Folder() / "ours.zip").string();
  std::size_t held = 0;
  for (auto _ : state) held = WriteArchive(path);
  state.counters["heap_KiB"] = static_cast<double>(held) / 1024;
}
BENCHMARK(WriteOurs)->Unit(benchmark::kMillisecond);

// The same entries through libzip, which holds a copy of each until
// zip_close (the test support's source copies the bytes, as mastering hands
// them over: 184 MB for the real edition), counted in heap_KiB.
void WriteLibzip(benchmark::State& state) {
  const std::string path = (Folder() / "libzip.zip").string();
  const std::uint32_t dos = veridon::DosTimeUtc(kTime);
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (int i = 0; i < kEntries; ++i) {
      zip_source_t* s = veridon::test::CompressedAheadSource(z, Entries()[static_cast<std::size_t>(i)]);
      const auto index = static_cast<zip_uint64_t>(zip_file_add(z, Number(i).c_str(), s, 0));
      zip_set_file_compression(z, index, ZIP_CM_DEFLATE, 0);
      zip_file_set_dostime(z, index, static_cast<zip_uint16_t>(dos & 0xFFFF), static_cast<zip_uint16_t>(dos >> 16), 0);
    }
    held = HeapInUse() - before;
    zip_close(z);
  }
  state.counters["heap_KiB"] = static_cast<double>(held) / 1024;
}
BENCHMARK(WriteLibzip)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Archive();  // the entries and the archive made before any benchmark times anything
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  return 0;
}
