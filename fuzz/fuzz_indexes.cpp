// The three search indexes as the menu loads them from the CD ("09_data\kw.od"
// and "09_data\kwt.od" read in place where they have the plain layout,
// "09_data\kws.od" through the object stream), then searched, from the bytes
// read while loading and again from the files once those are given back. The first byte
// chooses which of the three files the rest replaces; the other two are small
// good ones.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "fuzz/scratch.h"
#include "platform/stream.h"
#include "search/indexes.h"
#include "search/query.h"

namespace {

// The position in this array is the number used throughout: GoodFile, the seeds and the selector
// byte must agree on it. The paths are relative, so they need the CD folder to be current.
const char* const kFiles[] = {"09_data/kw.od", "09_data/kwt.od", "09_data/kws.od"};

std::string Bytes(const veridon::TObject& object) {
  veridon::TMemoryStream sink;
  veridon::TObjStream stream(&sink, false, 0);
  stream.WriteObject(&object);
  return sink.Data();
}

// Position 2 is a set, the others are maps. The numbers 0001 and 0182 inside the first map's
// values are also keys of the second, so the two good files fit together.
std::string GoodFile(std::size_t which) {
  using veridon::StreamValue;
  if (which == 2) {
    veridon::DSet stopWords;
    stopWords.Add("und");
    stopWords.Add("der");
    return Bytes(stopWords);
  }
  veridon::DMap map;
  if (which == 0) {
    map.Insert(StreamValue::FromString("frieden"), StreamValue::FromString("0182"));
    map.Insert(StreamValue::FromString("wort"), StreamValue::FromString("00010182a"));
  } else {
    map.Insert(StreamValue::FromString("0001"), StreamValue::FromString("Das Wort"));
    map.Insert(StreamValue::FromString("0182"), StreamValue::FromString("Vom Frieden"));
  }
  return Bytes(map);
}

std::filesystem::path cdRoot;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Registration comes first because the later runs read container objects back from streams.
  veridon::RegisterContainerClasses();
  if (const char* folder = std::getenv("VERIDON_FUZZ_SEEDS")) {
    std::filesystem::create_directories(folder);
    for (std::size_t which = 0; which < 3; ++which) {
      const std::string name = std::filesystem::path(kFiles[which]).filename().string();
      // A seed has the shape of a fuzz input: the selector byte, then the file. Seed 1 starts with
      // byte 1, and 1 % 3 picks kwt.od again.
      veridon::WriteWholeFile((std::filesystem::path(folder) / name).string(),
                              std::string(1, static_cast<char>(which)) + GoodFile(which));
    }
    std::exit(0);
  }
  cdRoot = veridon::fuzz::Scratch("fuzz_indexes");
  std::filesystem::create_directories(cdRoot / "09_data");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const veridon::fuzz::InFolder inCd(cdRoot);
  const std::size_t replaced = data[0] % 3;
  for (std::size_t which = 0; which < 3; ++which) {
    std::ofstream file(kFiles[which], std::ios::binary | std::ios::trunc);
    if (which == replaced) {
      file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    } else {
      file << GoodFile(which);
    }
  }
  veridon::ReleaseSearchIndexes();
  if (veridon::TryLoadSearchIndexes().empty()) {
    for (int round = 0; round < 2; ++round) {
      for (const char* text : {"frieden", "wort und", "o", "\xC4gypten"}) (void)veridon::RunFulltextSearch(text);
      if (veridon::WordIndex) {
        for (std::size_t i = 0; i < veridon::WordIndex.Size(); ++i) {
          (void)veridon::WordIndex.Key(i);
          (void)veridon::WordIndex.Value(i);
        }
      }
      (void)veridon::BookletResultLines("000101820182a");
      veridon::ReleaseSearchIndexPages();
    }
  }
  veridon::ReleaseSearchIndexes();
  return 0;
}
