#include "search/indexes.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string.h>  // memmem

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/autorun_resource.h"
#include "formats/ObjStream.h"
#include "platform/application.h"
#include "platform/dialogs.h"

namespace veridon {

std::unique_ptr<DMap> WordIndex;
std::unique_ptr<DMap> TitleIndex;
std::unique_ptr<DSet> StopWords;

namespace {

// The scan layout and the index it was built for.
struct ScanCache {
  WordKeyScan scan;
  const DMap* builtFor = nullptr;
};

ScanCache& WordIndexScanCache() {
  static ScanCache cache;
  return cache;
}

class ELoadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the one object of an index file and checks its class; the caller owns
// the result.
template <class Container>
std::unique_ptr<Container> ReadIndexFile(std::string_view path, std::string_view className) {
  std::unique_ptr<TObject> object = TObjStream::ReadObjectFromFile(path, 0);
  if (!object) throw ELoadFailure(std::string(path) + " holds no object");
  auto* typed = dynamic_cast<Container*>(object.get());
  if (!typed) {
    throw ELoadFailure(std::string(path) + " holds a " + object->ClassType().name + ", not a " +
                       std::string(className));
  }
  object.release();
  return std::unique_ptr<Container>(typed);
}

}  // namespace

WordKeyScan::WordKeyScan(const DMap& index) {
  std::size_t total = 0;
  for (const auto& entry : index) {
    if (entry.key.Kind() == ValueKind::String) total += entry.key.AsString().size();
    ++total;
  }
  buffer_.reserve(total);
  starts_.reserve(index.Size() + 1);
  for (const auto& entry : index) {
    starts_.push_back(buffer_.size());
    // A key of another kind stays empty here and so never matches.
    if (entry.key.Kind() == ValueKind::String) buffer_ += entry.key.AsString();
    buffer_ += kSeparator;
  }
  starts_.push_back(buffer_.size());
}

std::size_t WordKeyScan::KeyAt(std::size_t offset, std::size_t from) const {
  // starts_ ascends; the key is the last one starting at or before offset.
  const auto it = std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(from), starts_.end(), offset);
  return static_cast<std::size_t>(it - starts_.begin()) - 1;
}

namespace {

// The first place in [from, end) where word (at least one byte) begins, or
// nullptr. With SSE2, sixteen places are tested at once against the word's
// first and last byte, and only the places where both agree are compared in
// full; the tail shorter than a block goes to memmem.
const char* FindInBuffer(const char* from, const char* end, std::string_view word) {
  const std::size_t n = word.size();
  if (static_cast<std::size_t>(end - from) < n) return nullptr;
  if (n == 1) return static_cast<const char*>(std::memchr(from, word[0], static_cast<std::size_t>(end - from)));
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(word[0]);
  const __m128i last = _mm_set1_epi8(word[n - 1]);
  while (end - from >= static_cast<std::ptrdiff_t>(n - 1 + 16)) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      const int bit = __builtin_ctz(mask);
      if (std::memcmp(from + bit + 1, word.data() + 1, n - 2) == 0) return from + bit;
      mask &= mask - 1;
    }
    from += 16;
  }
  if (static_cast<std::size_t>(end - from) < n) return nullptr;
#endif
  return static_cast<const char*>(memmem(from, static_cast<std::size_t>(end - from), word.data(), n));
}

}  // namespace

const char* WordKeyScan::Find(const char* from, std::string_view word) const {
  return FindInBuffer(from, buffer_.data() + buffer_.size(), word);
}

const WordKeyScan& WordIndexScan() {
  ScanCache& cache = WordIndexScanCache();
  if (cache.builtFor != WordIndex.get()) {
    // Built once per loaded index (the index is never changed after loading).
    cache.scan = WordIndex ? WordKeyScan(*WordIndex) : WordKeyScan();
    cache.builtFor = WordIndex.get();
  }
  return cache.scan;
}

void InitSearchIndexes() { ReleaseSearchIndexes(); }

void ReleaseSearchIndexes() {
  WordIndexScanCache() = ScanCache();
  WordIndex.reset();
  TitleIndex.reset();
  StopWords.reset();
}

std::string TryLoadSearchIndexes() {
  // Only while all three are unset: a load that failed part way is not repeated.
  if (WordIndex || TitleIndex || StopWords) return {};
  try {
    WordIndex = ReadIndexFile<DMap>(kWordIndexPath, "DMap");
    WordIndexScan();  // lays out the keys for the scan now, while loading
    TitleIndex = ReadIndexFile<DMap>(kTitleIndexPath, "DMap");
    StopWords = ReadIndexFile<DSet>(kStopWordsPath, "DSet");
  } catch (const std::exception& e) {
    std::string text = e.what();
    return text.empty() ? std::string("search index not readable") : text;
  }
  return {};
}

bool LoadSearchIndexes() {
  const std::string failure = TryLoadSearchIndexes();
  if (failure.empty()) return true;
  GetDialogs().ErrorBox("Error", LoadResString(resAccessError));
  GetApplication().Terminate();
  return false;
}

}  // namespace veridon
