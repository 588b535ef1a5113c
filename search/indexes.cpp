#include "search/indexes.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string.h>  // memmem

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/autorun_resource.h"
#include "formats/ObjStream.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/dialogs.h"
#include "platform/files.h"

namespace veridon {

std::unique_ptr<DMap> WordIndex;
std::unique_ptr<DMap> TitleIndex;
std::unique_ptr<DSet> StopWords;

namespace {

// The scan layout and the index it was built for, and its block filter. The
// filter is built on a thread of its own that only reads the scan; it is
// handed over through `filterReady`. The thread is stopped and joined before
// the scan changes or goes (the member declared last is destroyed first, and
// a jthread asks its thread to stop before joining it).
struct ScanCache {
  WordKeyScan scan;
  const DMap* builtFor = nullptr;
  std::unique_ptr<KeyBlockFilter> filter;  // written by the builder before filterReady
  std::atomic<bool> filterReady{false};
  std::jthread builder;

  void Reset() {
    if (builder.joinable()) {
      builder.request_stop();  // a filter that nobody will use is not finished
      builder.join();
    }
    filterReady.store(false);
    filter.reset();
    scan = WordKeyScan();
    builtFor = nullptr;
  }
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


// ---- the word index read in place ----
//
// The word index is the largest file the program reads (megabytes of number
// lists, of which a search needs those of the few matching keys). Read as
// any object stream it becomes one allocated string per list: most of a
// search process's time goes into allocating and filling them. So the file
// is mapped into memory as it is, WordIndex gets its keys, and the number
// lists stay in the mapping, reached with WordIndexNumberList. The title
// index is read the same way (TitleIndexTitle).
//
// Only a file of the plain layout that mastering writes is read this way: a
// DMap record of String keys and values in strictly ascending key order.
// Anything else (another class, a damaged or cut-off stream, values of other
// kinds, keys out of order) is read by the object stream as before, with the
// same outcome and the same failures.


// The values of an index read in place, and the index they belong to. A
// value is kept as the place of its bytes in the file, whose four bytes before
// it hold its length (a length of 0 or less: the empty string): four bytes a
// key instead of a pointer and a length.
struct PlacedLists {
  std::unique_ptr<TMappedFile> file;
  std::vector<std::uint32_t> starts;  // by place in key order
  const DMap* index = nullptr;

  std::string_view Value(std::size_t position) const {
    const std::string_view bytes = file->Bytes();
    const std::size_t start = starts[position];
    std::uint32_t u = 0;  // little-endian, its last byte the highest
    for (std::size_t i = 1; i <= 4; ++i) u = (u << 8) | static_cast<std::uint8_t>(bytes[start - i]);
    const auto n = static_cast<std::int32_t>(u);
    return n <= 0 ? std::string_view() : bytes.substr(start, static_cast<std::size_t>(n));
  }
};

PlacedLists& WordIndexLists() {
  static PlacedLists lists;
  return lists;
}

PlacedLists& TitleIndexTitles() {
  static PlacedLists titles;
  return titles;
}

// The value at position of index: from the file's bytes when the index was
// read in place, else the entry's value ("" for a value that is no string).
std::string_view PlacedValue(const PlacedLists& placed, const DMap& index, std::size_t position) {
  if (placed.index == &index) return placed.Value(position);
  const StreamValue& value = index.Entries()[position].value;
  return value.Kind() == ValueKind::String ? std::string_view(value.AsString()) : std::string_view();
}

// Reads the plain word index layout from bytes; false for anything else.
class PlainMapReader {
 public:
  explicit PlainMapReader(std::string_view bytes) : bytes_(bytes) {}

  // The keys, and where each value's bytes begin (PlacedLists). Bytes of
  // 4 GiB or more are not read this way.
  bool Read(std::vector<std::string_view>& keys, std::vector<std::uint32_t>& valueStarts) {
    if (bytes_.size() > UINT32_MAX) return false;
    return ReadPairs(
        [&](std::size_t count) {
          keys.reserve(count);
          valueStarts.reserve(count);
        },
        [&](std::string_view key, std::string_view value) {
          keys.push_back(key);
          valueStarts.push_back(static_cast<std::uint32_t>(value.data() - bytes_.data()));
        });
  }

  // Whether bytes hold the layout, keeping nothing.
  bool Check() {
    return ReadPairs([](std::size_t) {}, [](std::string_view, std::string_view) {});
  }

 private:
  // Reads the record: calls counted(count) once the pair count is known to
  // fit, then pair(key, value) for each pair in turn.
  template <class Counted, class Pair>
  bool ReadPairs(Counted&& counted, Pair&& pair) {
    std::string_view name;
    std::int32_t ignored = 0, version = 0, count = 0;
    if (!Byte(nameLength_) || nameLength_ != 4 || !Take(4, name) || name != "DMap") return false;
    if (!Int(ignored) || !Int(version) || version != 1 || !Int(count)) return false;
    if (count <= 0) return true;
    // Every pair needs at least 12 bytes: a count beyond that is a cut-off stream.
    if (static_cast<std::size_t>(count) > (bytes_.size() - pos_) / 12) return false;
    counted(static_cast<std::size_t>(count));
    std::string_view previous;
    for (std::int32_t i = 0; i < count; ++i) {
      std::string_view key, value;
      if (!String(key) || !String(value)) return false;
      if (i > 0 && !(previous < key)) return false;  // byte order, strictly ascending
      pair(key, value);
      previous = key;
    }
    return true;
  }

  bool Byte(std::uint8_t& b) {
    if (pos_ >= bytes_.size()) return false;
    b = static_cast<std::uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool Take(std::size_t n, std::string_view& out) {
    if (bytes_.size() - pos_ < n) return false;
    out = bytes_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool Int(std::int32_t& value) {
    std::string_view b;
    if (!Take(4, b)) return false;
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)]);
    value = static_cast<std::int32_t>(u);
    return true;
  }
  // A value of kind String: the tag word 11, the length, the bytes (a
  // length of 0 or less is the empty string, which still begins right after
  // its length).
  bool String(std::string_view& out) {
    std::string_view tag;
    std::int32_t n = 0;
    if (!Take(2, tag) || tag[0] != 11 || tag[1] != 0 || !Int(n)) return false;
    return Take(n <= 0 ? 0 : static_cast<std::size_t>(n), out);
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::uint8_t nameLength_ = 0;
};

// Whether DMap streams as the reader above expects: DMap registered without a
// payload of its own, DInternalMap the only registered ancestor.
bool DMapHasPlainLayout() {
  const TStreamRegistration* own = FindStreamRegistration("DMap");
  if (own == nullptr || own->cls != &DMap::StaticClass() || own->transfer != nullptr || own->cls->create == nullptr)
    return false;
  int registered = 0;
  for (const TClass* c = own->cls->parent; c != nullptr; c = c->parent) {
    if (FindStreamRegistration(*c) == nullptr) continue;
    if (c != &DInternalMap::StaticClass()) return false;
    ++registered;
  }
  return registered == 1;
}

// An index file read in place into placed; null when it is not of the plain
// layout. With releasePages, the pages read while loading are given back.
std::unique_ptr<DMap> ReadMapInPlace(std::string_view path, PlacedLists& placed, bool releasePages) {
  if (!DMapHasPlainLayout()) return nullptr;
  auto file = std::make_unique<TMappedFile>(ResolvePath(path));
  if (file->Bytes().empty()) return nullptr;
  std::vector<std::string_view> keys;
  std::vector<std::uint32_t> starts;
  if (!PlainMapReader(file->Bytes()).Read(keys, starts)) return nullptr;
  std::vector<DInternalMap::Entry> entries;
  entries.reserve(keys.size());
  for (std::string_view key : keys) entries.push_back({StreamValue::FromString(std::string(key)), StreamValue()});
  auto index = std::make_unique<DMap>();
  index->InsertAscending(std::move(entries));  // the reader has found them strictly ascending
  if (releasePages) file->ReleasePages();
  placed.file = std::move(file);
  placed.starts = std::move(starts);
  placed.index = index.get();
  return index;
}

// Whether an index file is of the plain layout, read in place as
// ReadMapInPlace would read it, keeping nothing.
bool MapInPlaceReadable(std::string_view path) {
  if (!DMapHasPlainLayout()) return false;
  const TMappedFile file(ResolvePath(path));
  return !file.Bytes().empty() && PlainMapReader(file.Bytes()).Check();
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
// full; the tail shorter than a block goes to the standard search (memmem is
// no part of the Windows C runtime).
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
  const std::string_view rest(from, static_cast<std::size_t>(end - from));
  const std::size_t at = rest.find(word);
  return at == std::string_view::npos ? nullptr : from + at;
}

}  // namespace

const char* WordKeyScan::Find(const char* from, const char* end, std::string_view word) const {
  return FindInBuffer(from, end, word);
}

KeyBlockFilter::KeyBlockFilter(const WordKeyScan& scan, std::stop_token stop) {
  const std::size_t keys = scan.KeyCount();
  blocks_ = (keys + kKeys - 1) / kKeys;
  bits_.assign(blocks_ * (kBits / 64), 0);
  const char* const buffer = scan.Buffer().data();
  const auto& starts = scan.Starts();
  for (std::size_t b = 0; b < blocks_; ++b) {
    if (stop.stop_requested()) return;
    std::uint64_t* bits = bits_.data() + b * (kBits / 64);
    const std::size_t from = starts[b * kKeys];
    const std::size_t to = starts[std::min((b + 1) * kKeys, keys)];
    // Pieces across a separator set bits that no word asks for.
    for (std::size_t i = from; i + 3 <= to; ++i) {
      const std::uint32_t h = Hash(buffer + i);
      bits[h / 64] |= std::uint64_t{1} << (h % 64);
    }
  }
  complete_ = true;
}

const WordKeyScan& WordIndexScan() {
  ScanCache& cache = WordIndexScanCache();
  if (cache.builtFor != WordIndex.get()) {
    // Built once per loaded index (the index is never changed after loading).
    cache.Reset();
    if (WordIndex) cache.scan = WordKeyScan(*WordIndex);
    cache.builtFor = WordIndex.get();
  }
  return cache.scan;
}

const KeyBlockFilter* WordIndexFilter() {
  ScanCache& cache = WordIndexScanCache();
  if (cache.builtFor != WordIndex.get() || !cache.filterReady.load(std::memory_order_acquire)) return nullptr;
  return cache.filter.get();
}

namespace {

// Starts building the filter of the scan just laid out, when it is worth it.
void StartWordIndexFilter() {
  ScanCache& cache = WordIndexScanCache();
  if (cache.scan.KeyCount() < KeyBlockFilter::kWorthFromKeys || cache.builder.joinable()) return;
  cache.builder = std::jthread([&cache](std::stop_token stop) {
    auto filter = std::make_unique<KeyBlockFilter>(cache.scan, stop);
    if (!filter->Complete()) return;
    cache.filter = std::move(filter);
    cache.filterReady.store(true, std::memory_order_release);
  });
}

}  // namespace

void InitSearchIndexes() { ReleaseSearchIndexes(); }

std::string_view WordIndexNumberList(std::size_t position) {
  return PlacedValue(WordIndexLists(), *WordIndex, position);
}

std::string_view TitleIndexTitle(const DInternalMap::Entry& entry) {
  const auto position = static_cast<std::size_t>(&entry - TitleIndex->Entries().data());
  return PlacedValue(TitleIndexTitles(), *TitleIndex, position);
}

void ReleaseSearchIndexPages() {
  for (const PlacedLists* placed : {&WordIndexLists(), &TitleIndexTitles()}) {
    if (placed->file) placed->file->ReleasePages();
  }
}

void ReleaseSearchIndexes() {
  WordIndexScanCache().Reset();
  WordIndex.reset();
  TitleIndex.reset();
  StopWords.reset();
  WordIndexLists() = PlacedLists();
  TitleIndexTitles() = PlacedLists();
}

namespace {

// TryLoadSearchIndexes; without keepWords the word index is read and judged
// the same way but not kept.
std::string ReadSearchIndexes(bool keepWords) {
  // Only while all three are unset: a load that failed part way is not repeated.
  if (WordIndex || TitleIndex || StopWords) return {};
  std::string_view reading = kWordIndexPath;
  try {
    if (keepWords) {
      // The keys are copied; of the number lists a search reads only those of
      // the keys it matches, so the pages read while loading are given back.
      WordIndex = ReadMapInPlace(kWordIndexPath, WordIndexLists(), true);
      if (!WordIndex) WordIndex = ReadIndexFile<DMap>(kWordIndexPath, "DMap");
      WordIndexScan();  // lays out the keys for the scan now, while loading
      StartWordIndexFilter();
    } else if (!MapInPlaceReadable(kWordIndexPath)) {
      // What ReadMapInPlace does not read, the object stream reads and judges.
      ReadIndexFile<DMap>(kWordIndexPath, "DMap");
    }
    reading = kTitleIndexPath;
    TitleIndex = ReadMapInPlace(kTitleIndexPath, TitleIndexTitles(), false);
    if (!TitleIndex) TitleIndex = ReadIndexFile<DMap>(kTitleIndexPath, "DMap");
    reading = kStopWordsPath;
    StopWords = ReadIndexFile<DSet>(kStopWordsPath, "DSet");
  } catch (const std::exception& e) {
    std::string text = e.what();
    if (text.empty()) text = "not readable";
    // The object stream's own messages ("Count 60 promises more elements than
    // the 83 bytes left.") do not say which file they are about.
    if (text.find(reading) == std::string::npos) text = std::string(reading) + ": " + text;
    return text;
  }
  return {};
}

}  // namespace

std::string TryLoadSearchIndexes() { return ReadSearchIndexes(true); }

std::string TryLoadBookletIndexes() { return ReadSearchIndexes(false); }

bool LoadSearchIndexes() {
  const std::string failure = TryLoadSearchIndexes();
  if (failure.empty()) return true;
  GetDialogs().ErrorBox("Error", LoadResString(resAccessError));
  GetApplication().Terminate();
  return false;
}

}  // namespace veridon
