// The three search indexes of the CD: the word index, the title index and the
// stop words. They are read on first use, each file at most once per process,
// and stay in memory until shutdown.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <stop_token>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/Containers.h"

namespace veridon {

class WordKeyScan;

// An index read in place whose file can no longer be read where a search
// needs it: it has become shorter or changed since it was loaded, or the disc
// cannot be read there. The message names the file.
class ESearchIndexRead : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A search index: text keys in ascending byte order, each with a text. Set
// as a DMap (the object stream's reading of a file not of the plain layout
// that mastering writes, or an index made in memory), it answers from the
// map; read from its file in place, it keeps only the places of the keys and
// values in the file (the word index: its keys once, in the layout of its
// scan), and the texts are read from the file when asked for. Both forms
// answer the same, except that reading the file can fail.
class SearchIndex {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  SearchIndex();
  ~SearchIndex();
  SearchIndex(const SearchIndex&) = delete;
  SearchIndex& operator=(const SearchIndex&) = delete;

  // Sets the index to map (nullptr: none).
  SearchIndex& operator=(std::unique_ptr<DMap> map);
  SearchIndex& operator=(std::nullptr_t) {
    reset();
    return *this;
  }
  // Back to none.
  void reset();

  // Whether the index is set.
  explicit operator bool() const { return map_ != nullptr || placed_ != nullptr; }

  std::size_t Size() const;
  // The key and the value at position (the place in key order, below
  // Size()); a key or value that is no string reads as "". Read in place,
  // the text stays valid until ReleaseSearchIndexPages, and a file that can no
  // longer be read raises ESearchIndexRead (here and in Find).
  std::string_view Key(std::size_t position) const;
  std::string_view Value(std::size_t position) const;
  // The position of the entry whose key is key (compared as a DMap compares
  // keys: a String key byte by byte, unsigned), or npos.
  std::size_t Find(std::string_view key) const;
  std::size_t Find(const StreamValue& key) const;

  // The map when the index was set as one, else nullptr.
  const DMap* Map() const { return map_.get(); }

  // The keys laid out for the substring scan: built with the index when it
  // is read in place, else on first use (empty while the index is none).
  const WordKeyScan& Scan() const;

 private:
  friend struct IndexLoading;
  struct Placed;
  struct ScanState;

  std::unique_ptr<DMap> map_;
  std::unique_ptr<Placed> placed_;
  // Declared last, so that it goes first: its filter thread reads the keys.
  mutable std::unique_ptr<ScanState> scan_;
};

// "09_data\kw.od": index word -> number list.
extern SearchIndex WordIndex;
// "09_data\kwt.od": proclamation number -> title.
extern SearchIndex TitleIndex;
// "09_data\kws.od": the words refused as search words.
extern std::unique_ptr<DSet> StopWords;

inline constexpr std::string_view kWordIndexPath = "09_data\\kw.od";
inline constexpr std::string_view kTitleIndexPath = "09_data\\kwt.od";
inline constexpr std::string_view kStopWordsPath = "09_data\\kws.od";

// The keys of WordIndex laid out for the substring scan: all keys one after
// another in key order, each followed by kSeparator, in one buffer, with the
// offset where each key starts (and one more offset behind the last key),
// four bytes each: keys of 4 GiB or more in all are not laid out.
// A normalised word never contains the separator, so a match never spans two
// keys.
class KeyBlockFilter;

class WordKeyScan {
 public:
  static constexpr char kSeparator = '\n';

  WordKeyScan() = default;
  explicit WordKeyScan(const DMap& index);
  // A layout made elsewhere: buffer and starts as described above.
  WordKeyScan(std::string buffer, std::vector<std::uint32_t> starts)
      : buffer_(std::move(buffer)), starts_(std::move(starts)) {}

  std::size_t KeyCount() const { return starts_.empty() ? 0 : starts_.size() - 1; }
  const std::string& Buffer() const { return buffer_; }

  // Calls onKey(position) once for every key, in ascending key order, that
  // contains word as a contiguous substring; position is the key's place in
  // the index. The empty word matches nothing. With a filter built for this
  // scan, only the blocks of keys that may hold the word are searched; the
  // keys found are the same.
  template <class OnKey>
  void ForEachMatchingKey(std::string_view word, OnKey&& onKey, const KeyBlockFilter* filter = nullptr) const;

  const std::vector<std::uint32_t>& Starts() const { return starts_; }
  // The key at position k (below KeyCount()), without its separator.
  std::string_view Key(std::size_t k) const {
    return std::string_view(buffer_.data() + starts_[k], starts_[k + 1] - starts_[k] - 1);
  }

 private:
  template <class OnKey>
  void ScanRange(std::size_t firstKey, const char* from, const char* end, std::string_view word, OnKey& onKey) const;

  // The place of the key whose text holds buffer offset `offset`.
  std::size_t KeyAt(std::size_t offset, std::size_t from) const;
  const char* Find(const char* from, const char* end, std::string_view word) const;

  std::string buffer_;
  std::vector<std::uint32_t> starts_;
};

// For each block of kKeys consecutive keys of a scan, the set of the
// three-byte pieces that occur in them, hashed into a bitmap. A word of three
// or more bytes can only stand in a block that has all its pieces; the
// blocks without are skipped. At a few hundred thousand keys most blocks are.
class KeyBlockFilter {
 public:
  static constexpr std::size_t kKeys = 128;
  static constexpr std::size_t kBits = 8192;  // per block
  // Below this many keys the whole scan takes microseconds and a filter is
  // not worth its building.
  static constexpr std::size_t kWorthFromKeys = 20000;

  // Builds the filter of scan; stops part way (Complete() false) once stop
  // is requested.
  explicit KeyBlockFilter(const WordKeyScan& scan, std::stop_token stop = {});

  bool Complete() const { return complete_; }

  std::size_t BlockCount() const { return blocks_; }
  // Whether block b may hold a word whose pieces' hashes are pieces.
  bool MayHold(std::size_t b, const std::vector<std::uint32_t>& pieces) const {
    const std::uint64_t* bits = bits_.data() + b * (kBits / 64);
    for (std::uint32_t h : pieces)
      if ((bits[h / 64] >> (h % 64) & 1) == 0) return false;
    return true;
  }
  static std::uint32_t Hash(const char* piece) {
    const auto byte = [piece](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(piece[i])); };
    const std::uint32_t v = byte(0) | byte(1) << 8 | byte(2) << 16;
    return (v * 0x9E3779B1u) >> (32 - 13);  // 13 bits: kBits
  }

 private:
  std::size_t blocks_ = 0;
  std::vector<std::uint64_t> bits_;
  bool complete_ = false;
};

// The scan layout of WordIndex: built when WordIndex is loaded (or first
// asked for after WordIndex was set otherwise); empty while WordIndex is none.
const WordKeyScan& WordIndexScan();

// The block filter of WordIndexScan(), or nullptr while there is none. For an
// index of kWorthFromKeys keys or more, loading the indexes starts building
// it on a thread of its own, so that the first search does not wait for it;
// searches use it once it is complete.
const KeyBlockFilter* WordIndexFilter();

// Gives back what has been read of the index files read in place: the blocks
// that searches read (the number lists, the titles). A long-running program calls it once a search's result is made, so
// that none of it stays counted as the program's memory; later searches read
// the blocks they need from the files again. The texts that Key and Value gave
// are no longer valid afterwards.
void ReleaseSearchIndexPages();

// Runs a search over the loaded indexes for the windows. When an index file
// can no longer be read (ESearchIndexRead: a file shortened or changed since
// loading, a read error on the disc), shows message 64759 in an error box as
// a failed load does, but the program goes on: the indexes stay loaded, and a
// later search reads again. Returns false then. Either way, what the search
// read of the files is given back afterwards (ReleaseSearchIndexPages).
bool RunIndexSearch(const std::function<void()>& search);

// Unit initialisation: all three indexes none.
void InitSearchIndexes();
// Shutdown: releases the indexes that are set (afterwards they are none again).
void ReleaseSearchIndexes();

// Reads the three index files unless one of them is already set. Returns an
// empty text on success (also when nothing needed reading); otherwise the
// text of the failure. Stops at the first failure: a missing or damaged file,
// a file that holds a null object, or an object of the wrong class; what was
// stored before the failure stays stored, and once any index is stored no
// later call reads anything again (so after a failure part way some indexes
// stay none: every user of them treats none as empty).
std::string TryLoadSearchIndexes();

// Each index file is opened as a regular file only (never waiting on a FIFO
// or a device) and read from start to end with large reads; the word and
// title index of the plain layout are read in place (SearchIndex).

// TryLoadSearchIndexes for what needs only the titles (the lines of a theme
// booklet): reads the title index and the stop words in the same way, and the
// word index too, with the same verdict and the same text of a failure, but
// does not keep it: WordIndex stays none, and once the other indexes are
// stored no later call of either function reads it.
std::string TryLoadBookletIndexes();

// TryLoadSearchIndexes for the windows: on failure shows message 64759 in an
// error box and asks the application to end; returns false then, and the
// calling command does nothing further.
bool LoadSearchIndexes();

// ---- implementation of the template ----

template <class OnKey>
void WordKeyScan::ScanRange(std::size_t firstKey, const char* from, const char* end, std::string_view word,
                            OnKey& onKey) const {
  const char* const begin = buffer_.data();
  std::size_t key = firstKey;
  while (const char* hit = Find(from, end, word)) {
    key = KeyAt(static_cast<std::size_t>(hit - begin), key);
    onKey(key);
    // Go on behind this key: one key is reported once however often it holds the word.
    from = begin + starts_[key + 1];
  }
}

template <class OnKey>
void WordKeyScan::ForEachMatchingKey(std::string_view word, OnKey&& onKey, const KeyBlockFilter* filter) const {
  if (word.empty() || KeyCount() == 0) return;
  if (word.find(kSeparator) != std::string_view::npos) {
    // Not a normalised word; a match could span keys in the buffer, so test
    // the keys one by one.
    for (std::size_t k = 0; k < KeyCount(); ++k) {
      if (Key(k).find(word) != std::string_view::npos) onKey(k);
    }
    return;
  }
  const char* const begin = buffer_.data();
  if (filter == nullptr || word.size() < 3) {
    ScanRange(0, begin, begin + buffer_.size(), word, onKey);
    return;
  }
  std::vector<std::uint32_t> pieces;
  for (std::size_t i = 0; i + 3 <= word.size(); ++i) pieces.push_back(KeyBlockFilter::Hash(word.data() + i));
  for (std::size_t b = 0; b < filter->BlockCount(); ++b) {
    if (!filter->MayHold(b, pieces)) continue;
    const std::size_t first = b * KeyBlockFilter::kKeys;
    const std::size_t last = std::min(first + KeyBlockFilter::kKeys, KeyCount());
    ScanRange(first, begin + starts_[first], begin + starts_[last], word, onKey);
  }
}

}  // namespace veridon
