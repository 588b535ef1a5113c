#include "search/indexes.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <stdexcept>
#include <string.h>  // memmem

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/autorun_resource.h"
#include "formats/ObjStream.h"
#include "platform/application.h"
#include "platform/cdpath.h"
#include "platform/debuglog.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/stream.h"

namespace veridon {

SearchIndex WordIndex;
SearchIndex TitleIndex;
std::unique_ptr<DSet> StopWords;

// The scan layout of an index, and its block filter. The filter is built on
// a thread of its own that only reads the scan; it is handed over through
// `filterReady`. The thread is stopped and joined before the scan goes (the
// member declared last is destroyed first, and a jthread asks its thread to
// stop before joining it).
struct SearchIndex::ScanState {
  WordKeyScan scan;
  std::unique_ptr<KeyBlockFilter> filter;  // written by the builder before filterReady
  std::atomic<bool> filterReady{false};
  std::jthread builder;
};

// An index file as the indexes read it. It is opened once, as a regular file
// only (opening never waits on a FIFO or a device), read from start to end
// with large reads through one buffer while the index is loaded, and checked
// in that reading; afterwards it is read again, in small blocks, only where a
// search needs its texts. Every read is an ordinary one that delivers the
// bytes or fails with ESearchIndexRead (a file that has become shorter or
// changed since it was loaded, a read error on the disc). Nothing of it is
// mapped, so no read can end the program with a signal, as the pages of a
// mapped file do when the file shrinks or the disc cannot be read there
// (SIGBUS; on Windows an in-page error).
class IndexFile {
 public:
  // The pieces in which loading reads the file, and in which a search reads
  // it again.
  static constexpr std::size_t kWindow = 256 * 1024;
  static constexpr std::size_t kBlock = 16 * 1024;

  // Opens the file (EFileError).
  explicit IndexFile(std::string_view path) : path_(path), file_(path, TFileStream::Mode::OpenRegular) {
    size_ = static_cast<std::uint64_t>(file_.Seek(0, SeekOrigin::End));
  }

  const std::string& Path() const { return path_; }
  std::uint64_t Size() const { return size_; }
  // The open file, for the object stream (which seeks it where it needs).
  TFileStream& Stream() { return file_; }

  // Reads count bytes at pos into out, all of them or ESearchIndexRead.
  void ReadAt(std::uint64_t pos, char* out, std::size_t count) {
    std::size_t got = 0;
    try {
      file_.Seek(static_cast<std::int64_t>(pos), SeekOrigin::Begin);
      got = file_.Read(out, count);
    } catch (const EFileError& e) {
      throw ESearchIndexRead(e.what());
    }
    if (got < count) throw ESearchIndexRead(path_ + ": the file is shorter than when it was loaded");
  }

  // The count bytes at pos, from the blocks read now, valid until Release.
  std::string_view View(std::uint64_t pos, std::size_t count) {
    CheckRange(pos, count);
    if (count == 0) return {};
    const std::size_t first = static_cast<std::size_t>(pos / kBlock);
    if (first == (pos + count - 1) / kBlock) return {Block(first).Data() + (pos - first * std::uint64_t{kBlock}), count};
    // A text across blocks is joined once, and kept as the blocks are.
    auto joined = joined_.find(pos);
    if (joined == joined_.end() || joined->second.Size() < count) {
      TPages bytes(count);
      Copy(pos, count, bytes.Data());
      joined = joined_.insert_or_assign(pos, std::move(bytes)).first;
    }
    return {joined->second.Data(), count};
  }

  void Copy(std::uint64_t pos, std::size_t count, char* out) {
    CheckRange(pos, count);
    while (count > 0) {
      const std::size_t b = static_cast<std::size_t>(pos / kBlock);
      const std::size_t at = static_cast<std::size_t>(pos - b * std::uint64_t{kBlock});
      const TPages& block = Block(b);
      const std::size_t n = std::min(count, block.Size() - at);
      std::memcpy(out, block.Data() + at, n);
      out += n;
      pos += n;
      count -= n;
    }
  }

  // Gives back every block read so far; later reads read the file again.
  void Release() {
    blocks_.clear();
    joined_.clear();
  }

 private:
  const TPages& Block(std::size_t b) {
    if (blocks_.empty()) blocks_.resize(static_cast<std::size_t>((size_ + kBlock - 1) / kBlock));
    TPages& block = blocks_[b];
    if (block.Size() == 0) {
      const std::uint64_t start = b * std::uint64_t{kBlock};
      TPages bytes(static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, size_ - start)));
      ReadAt(start, bytes.Data(), bytes.Size());
      block = std::move(bytes);
    }
    return block;
  }

  // A place beyond the file as it was loaded: read from a file that has
  // changed since.
  void CheckRange(std::uint64_t pos, std::size_t count) const {
    if (pos > size_ || count > size_ - pos) throw ESearchIndexRead(path_ + ": the file has changed since it was loaded");
  }

  std::string path_;
  TFileStream file_;
  std::uint64_t size_ = 0;
  std::vector<TPages> blocks_;             // by number; empty: not read
  std::map<std::uint64_t, TPages> joined_;  // texts across blocks, by their place
};

// An index read in place: its file, and for each entry, by place in key
// order, where the bytes of its key begin in the file, or, when the keys are
// those of the index's scan layout (the word index, whose scan needs them
// laid out anyway), where the bytes of its value begin. The four bytes before
// a text hold its length (a length of 0 or less: the empty string), and a
// value's tag word and length follow its key's bytes: four bytes an entry
// instead of pointers and lengths. Keys, values and lengths are read from the
// file when asked for.
struct SearchIndex::Placed {
  std::unique_ptr<IndexFile> file;
  std::vector<std::uint32_t> starts;
  bool keysInScan = false;

  std::size_t LengthAt(std::uint32_t start) const {
    unsigned char b[4];
    file->Copy(start - 4, 4, reinterpret_cast<char*>(b));
    const std::uint32_t u = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    const auto n = static_cast<std::int32_t>(u);  // little-endian, signed
    return n <= 0 ? 0 : static_cast<std::size_t>(n);
  }
  std::string_view TextAt(std::uint32_t start) const { return file->View(start, LengthAt(start)); }
  std::uint32_t ValueStart(std::size_t position) const {
    const std::uint32_t start = starts[position];
    if (keysInScan) return start;
    // Within a file below 4 GiB, the only ones read in place (TextAt checks the rest).
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{start} + LengthAt(start) + 6, UINT32_MAX));
  }
};

namespace {

std::string_view TextOf(const StreamValue& value) {
  return value.Kind() == ValueKind::String ? std::string_view(value.AsString()) : std::string_view();
}

}  // namespace

SearchIndex::SearchIndex() = default;

SearchIndex::~SearchIndex() { reset(); }

void SearchIndex::reset() {
  if (scan_ && scan_->builder.joinable()) scan_->builder.request_stop();  // a filter nobody will use
  scan_.reset();
  placed_.reset();
  map_.reset();
}

SearchIndex& SearchIndex::operator=(std::unique_ptr<DMap> map) {
  reset();
  map_ = std::move(map);
  return *this;
}

std::size_t SearchIndex::Size() const {
  if (map_) return map_->Size();
  return placed_ ? placed_->starts.size() : 0;
}

std::string_view SearchIndex::Key(std::size_t position) const {
  if (map_) return TextOf(map_->Entries()[position].key);
  if (placed_->keysInScan) return scan_->scan.Key(position);
  return placed_->TextAt(placed_->starts[position]);
}

std::string_view SearchIndex::Value(std::size_t position) const {
  if (map_) return TextOf(map_->Entries()[position].value);
  return placed_->TextAt(placed_->ValueStart(position));
}

std::size_t SearchIndex::Find(std::string_view key) const {
  if (map_) {
    const DInternalMap::Entry* entry = map_->Find(key);
    return entry ? static_cast<std::size_t>(entry - map_->Entries().data()) : npos;
  }
  // The keys of an index read in place are strings, strictly ascending in
  // byte order (string_view compares bytes as unsigned, as the map does).
  std::size_t low = 0, high = Size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (Key(middle) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < Size() && Key(low) == key ? low : npos;
}

std::size_t SearchIndex::Find(const StreamValue& key) const {
  if (map_) {
    const DInternalMap::Entry* entry = map_->Find(key);
    return entry ? static_cast<std::size_t>(entry - map_->Entries().data()) : npos;
  }
  // Only a String key equals one of the keys read in place.
  return key.Kind() == ValueKind::String ? Find(std::string_view(key.AsString())) : npos;
}

const WordKeyScan& SearchIndex::Scan() const {
  if (!scan_) {
    // Laid out once per index (an index is never changed once set).
    scan_ = std::make_unique<ScanState>();
    if (map_) {
      scan_->scan = WordKeyScan(*map_);
    } else if (placed_) {
      std::size_t total = 0;
      for (std::size_t k = 0; k < Size(); ++k) total += Key(k).size() + 1;
      std::string buffer;
      std::vector<std::uint32_t> starts;
      buffer.reserve(total);
      starts.reserve(Size() + 1);
      for (std::size_t k = 0; k < Size(); ++k) {
        starts.push_back(static_cast<std::uint32_t>(buffer.size()));  // within the file's size
        buffer.append(Key(k)).push_back(WordKeyScan::kSeparator);
      }
      starts.push_back(static_cast<std::uint32_t>(buffer.size()));
      scan_->scan = WordKeyScan(std::move(buffer), std::move(starts));
    }
  }
  return scan_->scan;
}

namespace {

class ELoadFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the one object of an index file through the object stream, in large
// pieces, and checks its class; the caller owns the result.
template <class Container>
std::unique_ptr<Container> ReadIndexObject(IndexFile& file, std::string_view className) {
  TFileStream& stream = file.Stream();
  stream.Seek(0, SeekOrigin::Begin);
  std::unique_ptr<TObject> object;
  {
    TBufferedInputStream buffered(&stream, false, IndexFile::kWindow);
    TObjStream objects(&buffered, false, 0);
    objects.LimitReadTo(static_cast<std::int64_t>(file.Size()));
    object = objects.ReadOwnedObject();
  }
  if (!object) throw ELoadFailure(file.Path() + " holds no object");
  auto* typed = dynamic_cast<Container*>(object.get());
  if (!typed) {
    throw ELoadFailure(file.Path() + " holds a " + object->ClassType().name + ", not a " + std::string(className));
  }
  object.release();
  return std::unique_ptr<Container>(typed);
}

// ---- the indexes read in place ----
//
// The word index is the largest file the program reads (megabytes of number
// lists, of which a search needs those of the few matching keys). Read as
// any object stream it becomes one allocated string per list: most of a
// search process's time goes into allocating and filling them, and all of
// them stay in memory. So WordIndex keeps its keys once, laid out for the
// scan, and the places of the number lists in the file (IndexFile), which a
// search reads there. The title index is read the same way, its keys too left
// in the file (it is searched by bisection).
//
// Only a file of the plain layout that mastering writes is read this way: a
// DMap record of String keys and values in strictly ascending key order.
// Anything else (another class, a damaged or cut-off stream, values of other
// kinds, keys out of order) is read by the object stream as before, with the
// same outcome and the same failures.

// Reads the plain word index layout from an index file, start to end, through
// one buffer of its own (IndexFile::kWindow, more for a longer key); false for
// anything else. Of the values only the places are taken: their bytes are
// passed over.
class PlainMapReader {
 public:
  explicit PlainMapReader(IndexFile& file) : file_(file), size_(file.Size()) {}

  // Where each key's bytes begin (SearchIndex::Placed). Files of 4 GiB or
  // more are not read this way.
  bool Read(std::vector<std::uint32_t>& keyStarts) {
    if (size_ > UINT32_MAX) return false;
    return ReadPairs([&](std::size_t count) { keyStarts.reserve(count); },
                     [&](std::string_view, std::uint32_t key, std::uint32_t) { keyStarts.push_back(key); });
  }

  // The keys laid out for the scan (WordKeyScan), and where each value's
  // bytes begin, in one pass over the file. The keys are gathered in pages of
  // their own as large as the file (which they cannot outgrow; only the pages
  // written are made) and then copied into a buffer of their final size, so
  // that nothing is left behind to free.
  bool ReadLaidOut(std::string& keys, std::vector<std::uint32_t>& keyOffsets,
                   std::vector<std::uint32_t>& valueStarts) {
    if (size_ > UINT32_MAX) return false;
    const TPages gathered(static_cast<std::size_t>(size_), true);
    std::size_t used = 0;
    const bool plain = ReadPairs(
        [&](std::size_t count) {
          keyOffsets.reserve(count + 1);
          valueStarts.reserve(count);
        },
        [&](std::string_view key, std::uint32_t, std::uint32_t value) {
          // Each key takes its bytes plus a separator, less than its six
          // bytes of tag and length in the file.
          keyOffsets.push_back(static_cast<std::uint32_t>(used));
          std::memcpy(gathered.Data() + used, key.data(), key.size());
          used += key.size();
          gathered.Data()[used++] = WordKeyScan::kSeparator;
          valueStarts.push_back(value);
        });
    if (!plain) return false;
    keyOffsets.push_back(static_cast<std::uint32_t>(used));
    keys.assign(gathered.Data(), used);
    return true;
  }

  // Whether the file holds the layout, keeping nothing.
  bool Check() {
    return ReadPairs([](std::size_t) {}, [](std::string_view, std::uint32_t, std::uint32_t) {});
  }

 private:
  // Reads the record: calls counted(count) once the pair count is known to
  // fit, then pair(key, key's place, value's place) for each pair in turn.
  template <class Counted, class Pair>
  bool ReadPairs(Counted&& counted, Pair&& pair) {
    std::string_view name;
    std::uint8_t nameLength = 0;
    std::int32_t ignored = 0, version = 0, count = 0;
    if (!Byte(nameLength) || nameLength != 4 || !Take(4, name) || name != "DMap") return false;
    if (!Int(ignored) || !Int(version) || version != 1 || !Int(count)) return false;
    if (count <= 0) return true;
    // Every pair needs at least 12 bytes: a count beyond that is a cut-off stream.
    if (static_cast<std::uint64_t>(count) > (size_ - pos_) / 12) return false;
    counted(static_cast<std::size_t>(count));
    std::string previous;
    for (std::int32_t i = 0; i < count; ++i) {
      std::string_view key;
      std::uint32_t keyPlace = 0, valuePlace = 0;
      if (!String(&key, keyPlace) || !String(nullptr, valuePlace)) return false;
      if (i > 0 && !(std::string_view(previous) < key)) return false;  // byte order, strictly ascending
      pair(key, keyPlace, valuePlace);
      previous.assign(key);
    }
    return true;
  }

  bool Byte(std::uint8_t& b) {
    std::string_view one;
    if (!Take(1, one)) return false;
    b = static_cast<std::uint8_t>(one[0]);
    return true;
  }
  // The next n bytes, valid until the next Take.
  bool Take(std::size_t n, std::string_view& out) {
    if (size_ - pos_ < n) return false;
    if (pos_ < windowPos_ || pos_ + n > windowPos_ + windowLength_) Fill(n);
    out = std::string_view(window_.Data() + (pos_ - windowPos_), n);
    pos_ += n;
    return true;
  }
  void Fill(std::size_t atLeast) {
    if (window_.Size() < atLeast || window_.Size() == 0) window_ = TPages(std::max(IndexFile::kWindow, atLeast));
    windowPos_ = pos_;
    windowLength_ = static_cast<std::size_t>(std::min<std::uint64_t>(window_.Size(), size_ - pos_));
    file_.ReadAt(pos_, window_.Data(), windowLength_);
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
  // its length). place: where the bytes begin; with out, also the bytes.
  bool String(std::string_view* out, std::uint32_t& place) {
    std::string_view tag;
    std::int32_t n = 0;
    if (!Take(2, tag) || tag[0] != 11 || tag[1] != 0 || !Int(n)) return false;
    const std::size_t length = n <= 0 ? 0 : static_cast<std::size_t>(n);
    place = static_cast<std::uint32_t>(pos_);  // below 4 GiB (Read, ReadLaidOut)
    if (out != nullptr) return Take(length, *out);
    if (size_ - pos_ < length) return false;
    pos_ += length;
    return true;
  }

  IndexFile& file_;
  std::uint64_t size_;
  std::uint64_t pos_ = 0;
  TPages window_;
  std::uint64_t windowPos_ = 0;
  std::size_t windowLength_ = 0;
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

// Whether an index file is of the plain layout that IndexLoading::ReadInPlace
// reads, keeping nothing.
bool MapInPlaceReadable(IndexFile& file) { return DMapHasPlainLayout() && PlainMapReader(file).Check(); }

}  // namespace

WordKeyScan::WordKeyScan(const DMap& index) {
  std::size_t total = 0;
  for (const auto& entry : index) {
    if (entry.key.Kind() == ValueKind::String) total += entry.key.AsString().size();
    ++total;
  }
  if (total > UINT32_MAX) throw std::length_error("The index's keys are too long to be searched.");
  buffer_.reserve(total);
  starts_.reserve(index.Size() + 1);
  for (const auto& entry : index) {
    starts_.push_back(static_cast<std::uint32_t>(buffer_.size()));
    // A key of another kind stays empty here and so never matches.
    if (entry.key.Kind() == ValueKind::String) buffer_ += entry.key.AsString();
    buffer_ += kSeparator;
  }
  starts_.push_back(static_cast<std::uint32_t>(buffer_.size()));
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

// What loading does with the inside of a SearchIndex.
struct IndexLoading {
  // Reads an index file in place into index (none), taking the file; false,
  // leaving index none and the file with the caller, when the file is not of
  // the plain layout. With laidOut, the keys are kept in the layout of the
  // scan, and the scan is ready.
  static bool ReadInPlace(SearchIndex& index, std::unique_ptr<IndexFile>& file, bool laidOut) {
    if (!DMapHasPlainLayout() || file->Size() == 0) return false;
    auto placed = std::make_unique<SearchIndex::Placed>();
    std::unique_ptr<SearchIndex::ScanState> scan;
    {
      PlainMapReader reader(*file);
      if (laidOut) {
        std::string keys;
        std::vector<std::uint32_t> offsets;
        if (!reader.ReadLaidOut(keys, offsets, placed->starts)) return false;
        placed->keysInScan = true;
        scan = std::make_unique<SearchIndex::ScanState>();
        scan->scan = WordKeyScan(std::move(keys), std::move(offsets));
      } else if (!reader.Read(placed->starts)) {
        return false;
      }
    }
    placed->file = std::move(file);
    index.reset();
    index.placed_ = std::move(placed);
    index.scan_ = std::move(scan);
    return true;
  }

  // Starts building the filter of the index's scan, when it is worth it.
  static void StartFilter(const SearchIndex& index) {
    index.Scan();
    SearchIndex::ScanState& state = *index.scan_;
    if (state.scan.KeyCount() < KeyBlockFilter::kWorthFromKeys || state.builder.joinable()) return;
    state.builder = std::jthread([&state](std::stop_token stop) {
      auto filter = std::make_unique<KeyBlockFilter>(state.scan, stop);
      if (!filter->Complete()) return;
      state.filter = std::move(filter);
      state.filterReady.store(true, std::memory_order_release);
    });
  }

  static const KeyBlockFilter* Filter(const SearchIndex& index) {
    if (!index.scan_ || !index.scan_->filterReady.load(std::memory_order_acquire)) return nullptr;
    return index.scan_->filter.get();
  }

  static void ReleasePages(const SearchIndex& index) {
    if (index.placed_) index.placed_->file->Release();
  }
};

const WordKeyScan& WordIndexScan() { return WordIndex.Scan(); }

const KeyBlockFilter* WordIndexFilter() { return IndexLoading::Filter(WordIndex); }

void InitSearchIndexes() { ReleaseSearchIndexes(); }

void ReleaseSearchIndexPages() {
  IndexLoading::ReleasePages(WordIndex);
  IndexLoading::ReleasePages(TitleIndex);
}

void ReleaseSearchIndexes() {
  WordIndex.reset();
  TitleIndex.reset();
  StopWords.reset();
}

namespace {

// TryLoadSearchIndexes; without keepWords the word index is read and judged
// the same way but not kept.
std::string ReadSearchIndexes(bool keepWords) {
  // Only while all three are unset: a load that failed part way is not repeated.
  if (WordIndex || TitleIndex || StopWords) return {};
  std::string_view reading = kWordIndexPath;
  try {
    // Each file is read from start to end in large pieces; the plain layout
    // is read in place, anything else by the object stream.
    auto words = std::make_unique<IndexFile>(kWordIndexPath);
    if (keepWords) {
      // The keys are copied into the scan's layout; of the number lists a
      // search reads only those of the keys it matches.
      if (!IndexLoading::ReadInPlace(WordIndex, words, true)) WordIndex = ReadIndexObject<DMap>(*words, "DMap");
      IndexLoading::StartFilter(WordIndex);  // lays out the keys now, while loading, if not yet
    } else if (!MapInPlaceReadable(*words)) {
      // What IndexLoading::ReadInPlace does not read, the object stream reads and judges.
      ReadIndexObject<DMap>(*words, "DMap");
    }
    words.reset();
    reading = kTitleIndexPath;
    auto titles = std::make_unique<IndexFile>(kTitleIndexPath);
    if (!IndexLoading::ReadInPlace(TitleIndex, titles, false)) TitleIndex = ReadIndexObject<DMap>(*titles, "DMap");
    titles.reset();
    reading = kStopWordsPath;
    IndexFile stopWords(kStopWordsPath);
    StopWords = ReadIndexObject<DSet>(stopWords, "DSet");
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

bool RunIndexSearch(const std::function<void()>& search) {
  try {
    search();
  } catch (const ESearchIndexRead& e) {
    ReleaseSearchIndexPages();
    DebugLog.MessageWithData("Search index unreadable", e.what());
    GetDialogs().ErrorBox("Error", LoadResString(resAccessError));
    return false;
  }
  ReleaseSearchIndexPages();
  return true;
}

bool LoadSearchIndexes() {
  const std::string failure = TryLoadSearchIndexes();
  if (failure.empty()) return true;
  GetDialogs().ErrorBox("Error", LoadResString(resAccessError));
  GetApplication().Terminate();
  return false;
}

}  // namespace veridon
