#include "search/indexes.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string.h>  // memmem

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

const char* WordKeyScan::Find(const char* from, std::string_view word) const {
  const char* const end = buffer_.data() + buffer_.size();
  if (static_cast<std::size_t>(end - from) < word.size()) return nullptr;
  return static_cast<const char*>(memmem(from, static_cast<std::size_t>(end - from), word.data(), word.size()));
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
