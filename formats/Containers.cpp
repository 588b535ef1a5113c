/*
 * Keeps the entries of maps, sets and sequences in flat vectors, and reads and writes them through
 * a TObjStream. Single inserts, batches and lookups of the keyed containers rest on one ascending
 * order by CompareValues; what happens to equal keys is asked of the class through Duplicates().
 * The payload procedures at the end work on the base classes, so one serves the sequences and one
 * the keyed containers. RegisterContainerClasses ties them to the class records, which are built
 * on first use, parents first.
 */
#include "formats/Containers.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <stdexcept>
#include <string>

#include "formats/ObjStream.h"

namespace veridon {

namespace {

// Class records live as long as the process: the registry points at them and
// may be read by a thread that outlives static destruction.
const TClass& MakeClass(const char* name, const TClass* parent, std::unique_ptr<TObject> (*create)() = nullptr) {
  return *new TClass{name, parent, create};
}

// Its address goes into the class record, so that an object can be made from the record alone;
// abstract classes leave that pointer null.
template <typename T>
std::unique_ptr<TObject> Create() {
  return std::make_unique<T>();
}

bool KeyLess(const DInternalMap::Entry& a, const DInternalMap::Entry& b) { return CompareValues(a.key, b.key) < 0; }

// Orders a value against a String key given as text, as CompareValues would
// against StreamValue::FromString(text), without building that value.
int CompareWithString(const StreamValue& v, std::string_view text) {
  // Kinds rank before contents: a key of another kind lies wholly before or behind the String
  // keys. The result must agree with CompareValues, since Find searches by it in an order that
  // CompareValues made.
  constexpr auto kString = static_cast<std::uint8_t>(ValueKind::String);
  if (v.KindByte() != kString) return v.KindByte() < kString ? -1 : 1;
  // Compares bytes as unsigned, so 0xC4 comes after 'Z' even where char is signed.
  const int c = std::string_view(v.AsString()).compare(text);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

constexpr std::size_t kMaxReserve = 4096;  // a count read from a file only hints
constexpr std::int64_t kMinValueBytes = 2;  // a value is at least its tag word

[[noreturn]] void FailVersion(const char* cls, std::int32_t version) {
  throw TObjStreamException(std::string("Unsupported ") + cls + " version (" + std::to_string(version) + ").");
}

// The stored count is a signed 32-bit number: 2147483648 entries would come out negative, and the
// readers below take a negative count for an empty container.
std::int32_t CountOf(std::size_t size) {
  if (size > static_cast<std::size_t>(INT32_MAX)) throw TObjStreamException("Container too large to stream.");
  return static_cast<std::int32_t>(size);
}

}  // namespace

// ---------------------------------------------------------------- class tree

const TClass& DIterHandler::StaticClass() {
  static const TClass& c = MakeClass("DIterHandler", nullptr);
  return c;
}
const TClass& DContainer::StaticClass() {
  // The static is set on the first call, and the parent's StaticClass runs inside it, so the
  // parent's record is there first in whatever order the classes are asked for.
  static const TClass& c = MakeClass("DContainer", &DIterHandler::StaticClass());
  return c;
}
const TClass& DAssociative::StaticClass() {
  static const TClass& c = MakeClass("DAssociative", &DContainer::StaticClass());
  return c;
}
const TClass& DInternalMap::StaticClass() {
  static const TClass& c = MakeClass("DInternalMap", &DAssociative::StaticClass());
  return c;
}
const TClass& DMap::StaticClass() {
  static const TClass& c = MakeClass("DMap", &DInternalMap::StaticClass(), &Create<DMap>);
  return c;
}
const TClass& DMultiMap::StaticClass() {
  static const TClass& c = MakeClass("DMultiMap", &DInternalMap::StaticClass(), &Create<DMultiMap>);
  return c;
}
const TClass& DSet::StaticClass() {
  static const TClass& c = MakeClass("DSet", &DInternalMap::StaticClass(), &Create<DSet>);
  return c;
}
const TClass& DMultiSet::StaticClass() {
  static const TClass& c = MakeClass("DMultiSet", &DSet::StaticClass(), &Create<DMultiSet>);
  return c;
}
const TClass& DSequence::StaticClass() {
  static const TClass& c = MakeClass("DSequence", &DContainer::StaticClass());
  return c;
}
const TClass& DVector::StaticClass() {
  static const TClass& c = MakeClass("DVector", &DSequence::StaticClass());
  return c;
}
const TClass& DArray::StaticClass() {
  static const TClass& c = MakeClass("DArray", &DVector::StaticClass(), &Create<DArray>);
  return c;
}
const TClass& DList::StaticClass() {
  static const TClass& c = MakeClass("DList", &DSequence::StaticClass(), &Create<DList>);
  return c;
}

// Called through a base class, these give the record of the object's real class.
const TClass& DMap::ClassType() const { return StaticClass(); }
const TClass& DMultiMap::ClassType() const { return StaticClass(); }
const TClass& DSet::ClassType() const { return StaticClass(); }
const TClass& DMultiSet::ClassType() const { return StaticClass(); }
const TClass& DArray::ClassType() const { return StaticClass(); }
const TClass& DList::ClassType() const { return StaticClass(); }

// -------------------------------------------------------------- DInternalMap

std::size_t DInternalMap::Size() const { return entries_.size(); }
void DInternalMap::Clear() { entries_.clear(); }
const std::vector<DInternalMap::Entry>& DInternalMap::Entries() const { return entries_; }
std::vector<DInternalMap::Entry>::const_iterator DInternalMap::begin() const { return entries_.begin(); }
std::vector<DInternalMap::Entry>::const_iterator DInternalMap::end() const { return entries_.end(); }

const DInternalMap::Entry& DInternalMap::At(std::size_t position) const {
  if (position >= entries_.size()) throw std::out_of_range("DInternalMap::At: position out of range");
  return entries_[position];
}

void DInternalMap::CheckMappedValue(const StreamValue&) const {}

// The value is checked before anything changes, so a refused pair leaves the container as it was.
void DInternalMap::InsertWithPolicy(StreamValue key, StreamValue value) {
  CheckMappedValue(value);
  const DuplicatePolicy policy = Duplicates();
  // Keys arriving in ascending order append without a search.
  if (entries_.empty() || CompareValues(entries_.back().key, key) < 0) {
    // Apart from the first entry, only a key strictly above the last one gets here; an equal key
    // has to go through the policy below.
    entries_.push_back(Entry{std::move(key), std::move(value)});
    return;
  }
  // Equal keys of the multi-containers go behind the ones already there.
  Entry probe{std::move(key), StreamValue()};
  // With keys 1, 3, 5 and a new 3, upper_bound gives position 2, behind the equal key, and
  // lower_bound position 1, the equal key itself, which the test below then looks at.
  auto it = policy == DuplicatePolicy::KeepAll ? std::upper_bound(entries_.begin(), entries_.end(), probe, KeyLess)
                                               : std::lower_bound(entries_.begin(), entries_.end(), probe, KeyLess);
  if (policy != DuplicatePolicy::KeepAll && it != entries_.end() && CompareValues(it->key, probe.key) == 0) {
    // The entry present keeps its key and place; under KeepFirst the new pair is dropped whole.
    if (policy == DuplicatePolicy::ReplaceValue) it->value = std::move(value);
    return;
  }
  probe.value = std::move(value);
  entries_.insert(it, std::move(probe));
}

// Puts the batch in order, joins it to the entries present, then settles equal keys in one pass.
// The values are checked first, so a refusal leaves the container unchanged.
void DInternalMap::InsertMany(std::vector<Entry> batch) {
  if (batch.empty()) return;
  for (const Entry& e : batch) CheckMappedValue(e.value);
  // A stable sort keeps equal keys in the order given, which is what inserting
  // them one after another would do.
  if (!std::is_sorted(batch.begin(), batch.end(), KeyLess)) std::stable_sort(batch.begin(), batch.end(), KeyLess);

  if (entries_.empty()) {
    entries_ = std::move(batch);
  } else if (!KeyLess(batch.front(), entries_.back())) {
    // A first key equal to the last one present also goes this way, as new entries belong behind
    // old ones.
    entries_.insert(entries_.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
  } else {
    // std::merge puts the entries already present before equal new ones.
    std::vector<Entry> merged;
    merged.reserve(entries_.size() + batch.size());
    // KeyLess takes const references, so comparing through move iterators leaves the entries
    // intact; they are moved only when written to merged.
    std::merge(std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()),
               std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()),
               std::back_inserter(merged), KeyLess);
    entries_ = std::move(merged);
  }

  // One pass applies the duplicate policy to each run of equal keys: the map
  // keeps the first entry with the last value, the set the first entry.
  const DuplicatePolicy policy = Duplicates();
  if (policy == DuplicatePolicy::KeepAll) return;
  // Entries before kept are final. For a map with A=1, A=2, B=3: A stays at 0 and takes the value
  // 2, B moves to 1, and kept ends at 2, so the resize drops the last slot. The pass walks the
  // whole container, not just the batch.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (kept > 0 && CompareValues(entries_[kept - 1].key, entries_[i].key) == 0) {
      if (policy == DuplicatePolicy::ReplaceValue) entries_[kept - 1].value = std::move(entries_[i].value);
      continue;
    }
    if (kept != i) entries_[kept] = std::move(entries_[i]);
    ++kept;
  }
  entries_.resize(kept);
}

// The ascending order is the caller's duty and is not tested: entries out of order could make the
// binary searches of Find miss keys, and equal ones would bypass the duplicate policy.
void DInternalMap::InsertAscending(std::vector<Entry> entries) {
  if (!entries_.empty()) {
    InsertMany(std::move(entries));
    return;
  }
  for (const Entry& e : entries) CheckMappedValue(e.value);
  entries_ = std::move(entries);
}

const DInternalMap::Entry* DInternalMap::Find(const StreamValue& key) const {
  // Gives the first entry whose key is not below the one sought, thus the earliest inserted of
  // several equal keys in a multi-container.
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, const StreamValue& k) { return CompareValues(e.key, k) < 0; });
  if (it == entries_.end() || CompareValues(it->key, key) != 0) return nullptr;
  return &*it;
}

// Only keys of kind String can match; a key of another kind with the same text is not found.
const DInternalMap::Entry* DInternalMap::Find(std::string_view key) const {
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, std::string_view k) { return CompareWithString(e.key, k) < 0; });
  if (it == entries_.end() || CompareWithString(it->key, key) != 0) return nullptr;
  return &*it;
}

void DMap::Insert(StreamValue key, StreamValue value) { InsertWithPolicy(std::move(key), std::move(value)); }

// A null pointer means an absent key, as opposed to a key present with an empty value; the pointer
// lasts until the map is next changed.
const StreamValue* DMap::FindValue(std::string_view key) const {
  const Entry* e = Find(key);
  return e != nullptr ? &e->value : nullptr;
}

void DMultiMap::Insert(StreamValue key, StreamValue value) { InsertWithPolicy(std::move(key), std::move(value)); }

void DSet::Insert(StreamValue key, StreamValue value) { InsertWithPolicy(std::move(key), std::move(value)); }

void DSet::CheckMappedValue(const StreamValue& value) const {
  if (!value.IsEmpty()) throw EAssertionFailed("Assertion failed: a set entry's mapped value must be the empty value.");
}

// DSet::Add calls the virtual Insert and so comes here for a multiset, where Duplicates() keeps
// equal keys.
void DMultiSet::Insert(StreamValue key, StreamValue value) { InsertWithPolicy(std::move(key), std::move(value)); }

// ----------------------------------------------------------------- DSequence

std::size_t DSequence::Size() const { return items_.size(); }
void DSequence::Clear() { items_.clear(); }
void DSequence::Append(StreamValue value) { items_.push_back(std::move(value)); }

void DSequence::Append(std::vector<StreamValue> values) {
  if (items_.empty()) {
    items_ = std::move(values);
    return;
  }
  items_.insert(items_.end(), std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
}

const StreamValue& DSequence::At(std::size_t index) const {
  if (index >= items_.size()) throw std::out_of_range("DSequence::At: index out of range");
  return items_[index];
}

const std::vector<StreamValue>& DSequence::Items() const { return items_; }
std::vector<StreamValue>::const_iterator DSequence::begin() const { return items_.begin(); }
std::vector<StreamValue>::const_iterator DSequence::end() const { return items_.end(); }

// ---------------------------------------------------------------- payloads

void TransferSequence(TObject& object, TObjStream& stream, StreamDirection direction, std::int32_t version, bool&) {
  auto* sequence = dynamic_cast<DSequence*>(&object);
  if (sequence == nullptr) throw TObjStreamException("Sequence payload on an object that is no sequence.");
  if (direction == StreamDirection::Write) {
    stream.WriteInt32(CountOf(sequence->Size()));
    for (const StreamValue& v : *sequence) WriteValue(stream, v);
    return;
  }
  if (version != 1) FailVersion("DSequence", version);
  // The object is emptied before reading and filled only after the last value, so a failure in
  // between leaves it empty rather than half filled.
  sequence->Clear();
  const std::int32_t count = stream.ReadInt32();
  if (count <= 0) return;
  stream.CheckCount(count, kMinValueBytes);
  std::vector<StreamValue> items;
  // A count of 1000000 reserves room for 4096 values; the vector grows beyond that only as values
  // are really read.
  items.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), kMaxReserve));
  for (std::int32_t i = 0; i < count; ++i) items.push_back(ReadValue(stream));
  sequence->Append(std::move(items));
}

void TransferMap(TObject& object, TObjStream& stream, StreamDirection direction, std::int32_t version, bool&) {
  auto* map = dynamic_cast<DInternalMap*>(&object);
  if (map == nullptr) throw TObjStreamException("Map payload on an object that is no map.");
  if (direction == StreamDirection::Write) {
    stream.WriteInt32(CountOf(map->Size()));
    // Pairs go out in key order, so reading them back finds them sorted and InsertMany needs no
    // sort.
    for (const auto& e : *map) {
      WriteValue(stream, e.key);
      WriteValue(stream, e.value);
    }
    return;
  }
  if (version != 1) FailVersion("DInternalMap", version);
  map->Clear();
  const std::int32_t count = stream.ReadInt32();
  if (count <= 0) return;
  stream.CheckCount(count, 2 * kMinValueBytes);
  // Pairs are collected and put in order once: linear for the sorted files the
  // system reads, n log n (not quadratic) for any other.
  std::vector<DInternalMap::Entry> entries;
  entries.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), kMaxReserve));
  for (std::int32_t i = 0; i < count; ++i) {
    StreamValue key = ReadValue(stream);
    StreamValue value = ReadValue(stream);
    map->CheckMappedValue(value);
    entries.push_back(DInternalMap::Entry{std::move(key), std::move(value)});
  }
  // Equal keys are settled by the class's policy, so a map or set may end up with fewer entries
  // than the count read.
  map->InsertMany(std::move(entries));
}

void RegisterContainerClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterStreamClass(DSequence::StaticClass(), &TransferSequence, 1);
    RegisterStreamClass(DInternalMap::StaticClass(), &TransferMap, 1);
    // The concrete classes bring no payload procedure of their own: their contents are those of
    // DSequence or DInternalMap, registered above.
    RegisterStreamClass(DMap::StaticClass(), nullptr, 1);
    RegisterStreamClass(DMultiMap::StaticClass(), nullptr, 1);
    RegisterStreamClass(DList::StaticClass(), nullptr, 1);
    RegisterStreamClass(DArray::StaticClass(), nullptr, 1);
    RegisterStreamClass(DSet::StaticClass(), nullptr, 1);
    RegisterStreamClass(DMultiSet::StaticClass(), nullptr, 1);
  });
}

}  // namespace veridon
