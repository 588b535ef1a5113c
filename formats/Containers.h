// The container classes of the object stream: maps and sets ordered by their
// keys, and sequences. The class tree mirrors the stored class chains:
//   DIterHandler <- DContainer <- DAssociative <- DInternalMap <- DMap, DMultiMap, DSet <- DMultiSet
//   DIterHandler <- DContainer <- DSequence <- DVector <- DArray;  DSequence <- DList
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/StreamValue.h"
#include "formats/TObject.h"

namespace veridon {

class TObjStream;
enum class StreamDirection;

class DIterHandler : public TObject {
 public:
  static const TClass& StaticClass();
};

class DContainer : public DIterHandler {
 public:
  static const TClass& StaticClass();
  virtual std::size_t Size() const = 0;
  virtual void Clear() = 0;
};

class DAssociative : public DContainer {
 public:
  static const TClass& StaticClass();
};

// Key/value entries kept in ascending key order (CompareValues); equal keys of
// the multi-containers stay in the order inserted.
class DInternalMap : public DAssociative {
 public:
  struct Entry {
    StreamValue key;
    StreamValue value;
  };
  static const TClass& StaticClass();

  std::size_t Size() const override;
  void Clear() override;

  // Ordered iteration.
  const std::vector<Entry>& Entries() const;
  std::vector<Entry>::const_iterator begin() const;
  std::vector<Entry>::const_iterator end() const;
  const Entry& At(std::size_t position) const;  // position in key order, from 0

  // Inserts by the class's duplicate policy (see each class). An insert whose
  // key is not below the last key appends without a search; any other insert
  // moves the entries behind it (for many unsorted pairs use InsertMany).
  virtual void Insert(StreamValue key, StreamValue value) = 0;

  // Inserts a batch as if each pair were inserted in turn, in O(n log n) for
  // unsorted and O(n) for sorted pairs.
  void InsertMany(std::vector<Entry> entries);
  // InsertMany for entries whose keys the caller has found strictly
  // ascending: into an empty map they are taken as they are, without
  // comparing them again (a map that holds entries already gets them by
  // InsertMany).
  void InsertAscending(std::vector<Entry> entries);

  // Raises EAssertionFailed when the class cannot hold this mapped value
  // (sets hold only the empty value). Called for each pair before it is kept.
  virtual void CheckMappedValue(const StreamValue& value) const;

  // Exact lookup; nullptr when absent. The string forms build a String key.
  const Entry* Find(const StreamValue& key) const;
  const Entry* Find(std::string_view key) const;
  bool Contains(std::string_view key) const { return Find(key) != nullptr; }

 protected:
  // What an insert does with a key equal to one already present.
  enum class DuplicatePolicy { ReplaceValue, KeepFirst, KeepAll };
  virtual DuplicatePolicy Duplicates() const = 0;
  void InsertWithPolicy(StreamValue key, StreamValue value);

 private:
  std::vector<Entry> entries_;  // ascending keys
};

// Unique keys; a later equal key replaces the mapped value.
class DMap : public DInternalMap {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override;
  void Insert(StreamValue key, StreamValue value) override;
  // The mapped value of a String key, nullptr when absent.
  const StreamValue* FindValue(std::string_view key) const;

 protected:
  DuplicatePolicy Duplicates() const override { return DuplicatePolicy::ReplaceValue; }
};

// Equal keys kept beside each other in the order inserted.
class DMultiMap : public DInternalMap {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override;
  void Insert(StreamValue key, StreamValue value) override;

 protected:
  DuplicatePolicy Duplicates() const override { return DuplicatePolicy::KeepAll; }
};

// Unique keys, each with the empty value; a later equal key changes nothing.
class DSet : public DInternalMap {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override;
  // value must be the empty value: EAssertionFailed otherwise.
  void Insert(StreamValue key, StreamValue value) override;
  void Add(StreamValue key) { Insert(std::move(key), StreamValue()); }
  void Add(std::string_view key) { Add(StreamValue::FromString(std::string(key))); }
  void CheckMappedValue(const StreamValue& value) const override;

 protected:
  DuplicatePolicy Duplicates() const override { return DuplicatePolicy::KeepFirst; }
};

// As DSet, but equal keys are kept in the order inserted.
class DMultiSet : public DSet {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override;
  void Insert(StreamValue key, StreamValue value) override;

 protected:
  DuplicatePolicy Duplicates() const override { return DuplicatePolicy::KeepAll; }
};

class DSequence : public DContainer {
 public:
  static const TClass& StaticClass();
  std::size_t Size() const override;
  void Clear() override;
  void Append(StreamValue value);
  void Append(std::vector<StreamValue> values);  // all at the end, in list order, in one call
  const StreamValue& At(std::size_t index) const;
  const std::vector<StreamValue>& Items() const;
  std::vector<StreamValue>::const_iterator begin() const;
  std::vector<StreamValue>::const_iterator end() const;

 private:
  std::vector<StreamValue> items_;
};

class DVector : public DSequence {
 public:
  static const TClass& StaticClass();
};

class DArray : public DVector {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override;
};

class DList : public DSequence {
 public:
  static const TClass& StaticClass();
  const TClass& ClassType() const override;
};

// Registers the eight streamable container classes, in their fixed order:
// DSequence, DInternalMap, DMap, DMultiMap, DList, DArray, DSet, DMultiSet,
// each with version 1. Idempotent; called at start-up before any stream is read.
void RegisterContainerClasses();

// The payload procedures registered for DSequence and DInternalMap (version 1
// only: another version fails with TObjStreamException).
void TransferSequence(TObject& object, TObjStream& stream, StreamDirection direction, std::int32_t version,
                      bool& continueChain);
void TransferMap(TObject& object, TObjStream& stream, StreamDirection direction, std::int32_t version,
                 bool& continueChain);

}  // namespace veridon
