/*
 * Checks the map, set and sequence containers, both in memory and through their stream records.
 * Helpers build a record byte by byte, and the container read from it is flattened into keys or
 * string pairs for comparison. The expected results rest on two rules: maps and sets keep their
 * entries sorted by key while sequences keep the order of appending, and each map class has its
 * own policy for equal keys. The fixture registers the classes first, because reading and creation
 * by name both look them up in the registry.
 */
#include "formats/Containers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/ObjStream.h"
#include "test_classes.h"
#include "wire.h"

namespace veridon {
namespace {

using test::Int;
using test::MapHead;
using test::MessageOf;
using test::ReadBytes;
using test::Str;

StreamValue S(const std::string& text) { return StreamValue::FromString(text); }

std::vector<std::string> KeysOf(const DInternalMap& map) {
  std::vector<std::string> keys;
  for (const auto& e : map) keys.push_back(e.key.AsString());
  return keys;
}

// Flattens the map in iteration order, so a comparison checks order as well as content. The empty
// value comes out as "", which makes it look the same as an empty string here; AsString is called
// only on values that are not empty.
std::vector<std::pair<std::string, std::string>> PairsOf(const DInternalMap& map) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const auto& e : map) pairs.emplace_back(e.key.AsString(), e.value.IsEmpty() ? "" : e.value.AsString());
  return pairs;
}

// A map record with the given String pairs, in the order given; a value of ""
// stands for the empty value in sets.
std::string MapRecord(const std::string& cls, const std::vector<std::pair<std::string, std::string>>& pairs) {
  const bool set = cls == "DSet" || cls == "DMultiSet";
  std::string bytes = MapHead(cls, static_cast<std::int32_t>(pairs.size()));
  for (const auto& [k, v] : pairs) bytes += Str(k) + (set ? test::kEmptyValue : Str(v));
  return bytes;
}

class ContainersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterTestClasses(); }
};

TEST_F(ContainersTest, SetKeysComeOutInByteOrder) {
  // The uppercase keys precede "abc" because 'A' is 0x41 and 'a' is 0x61, and "AB" precedes "ABC"
  // because it is a prefix of it.
  auto object = ReadBytes(MapRecord("DSet", {{"ABC", ""}, {"ABE", ""}, {"AB", ""}, {"abc", ""}}));
  auto& set = dynamic_cast<DSet&>(*object);
  EXPECT_EQ(KeysOf(set), (std::vector<std::string>{"AB", "ABC", "ABE", "abc"}));
  EXPECT_TRUE(set.Contains("ABE"));
  EXPECT_FALSE(set.Contains("abe"));
  EXPECT_FALSE(set.Contains("A"));
  EXPECT_EQ(set.Find(S("AB")), &set.At(0));
}

TEST_F(ContainersTest, DuplicatePoliciesOnReading) {
  // The two K entries differ in value, so the result shows which one survives: DMap keeps the last
  // one read, DMultiMap keeps both in reading order. A set shows only how many keys remain.
  const std::vector<std::pair<std::string, std::string>> pairs = {{"K", "first"}, {"A", "a"}, {"K", "second"}};
  const struct {
    const char* cls;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"DMap", {{"A", "a"}, {"K", "second"}}},
      {"DMultiMap", {{"A", "a"}, {"K", "first"}, {"K", "second"}}},
      {"DSet", {{"A", ""}, {"K", ""}}},
      {"DMultiSet", {{"A", ""}, {"K", ""}, {"K", ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    auto object = ReadBytes(MapRecord(c.cls, pairs));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->ClassType().name, c.cls);
    EXPECT_EQ(PairsOf(dynamic_cast<DInternalMap&>(*object)), c.expected);
    // Sorted input takes the other path through the reader: same result.
    std::vector<std::pair<std::string, std::string>> sorted = {pairs[1], pairs[0], pairs[2]};
    // The object read here is a temporary that lives until the end of the full expression; PairsOf
    // copies the strings out before that.
    EXPECT_EQ(PairsOf(dynamic_cast<DInternalMap&>(*ReadBytes(MapRecord(c.cls, sorted)))), c.expected);
  }
}

TEST_F(ContainersTest, SetEntryWithAValueFails) {
  for (const char* cls : {"DSet", "DMultiSet"}) {
    SCOPED_TRACE(cls);
    // A value is a 2-byte kind followed by its data, so two zero bytes and Int(1) form the Int32
    // value 1. It differs from the empty value only in its number, which is zero there.
    const std::string bytes = MapHead(cls, 1) + Str("A") + Int(0).substr(0, 2) + Int(1);  // Int32 1
    EXPECT_EQ(MessageOf<EAssertionFailed>([&] { ReadBytes(bytes); }),
              "Assertion failed: a set entry's mapped value must be the empty value.");
  }
  DSet set;
  EXPECT_THROW(set.Insert(S("A"), S("x")), EAssertionFailed);
  EXPECT_EQ(set.Size(), 0u);
}

TEST_F(ContainersTest, EmptyAndNegativeCountsReadNothingMore) {
  for (const std::int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    TMemoryStream source(MapHead("DMap", count) + "rest");
    TObjStream stream(&source, false, 0);
    auto object = stream.ReadObject();
    EXPECT_EQ(dynamic_cast<DMap&>(*object).Size(), 0u);
    // The position must be just past the count. The head has the same length for each count, as an
    // Int takes 4 bytes: 1 + 4 for the name and 3 * 4 for the two versions and the count, 17 in
    // all.
    EXPECT_EQ(source.Seek(0, SeekOrigin::Current), static_cast<std::int64_t>(MapHead("DMap", 0).size()));

    auto sequence = ReadBytes(test::SequenceHead("DArray", count));
    EXPECT_EQ(dynamic_cast<DArray&>(*sequence).Size(), 0u);
  }
}

TEST_F(ContainersTest, OtherPayloadVersionsFail) {
  // After the name come the class's own version, the version of the base class's payload, and the
  // count. Only the second Int is wrong here.
  EXPECT_EQ(MessageOf<TObjStreamException>(
                [] { ReadBytes(test::Name("DMap") + Int(1) + Int(2) + Int(0)); }),
            "Unsupported DInternalMap version (2).");
  EXPECT_EQ(MessageOf<TObjStreamException>(
                [] { ReadBytes(test::Name("DList") + Int(1) + Int(0) + Int(0)); }),
            "Unsupported DSequence version (0).");
  // The class's own version is not checked: it has no payload.
  EXPECT_NE(ReadBytes(test::Name("DMap") + Int(9) + Int(1) + Int(0)), nullptr);
}

TEST_F(ContainersTest, RoundTripsEveryClass) {
  DMap map;
  map.Insert(S("b"), S("2"));
  map.Insert(S("a"), S("1"));
  DMultiMap multiMap;
  multiMap.Insert(S("k"), S("1"));
  multiMap.Insert(S("k"), S("2"));
  DSet set;
  set.Add("x");
  DMultiSet multiSet;
  multiSet.Add("x");
  multiSet.Add("x");
  DArray array;
  array.Append(std::vector<StreamValue>{S("one"), StreamValue::FromInt32(2), StreamValue::FromBoolean(true)});
  DList list;
  list.Append(S("only"));
  const TObject* objects[] = {&map, &multiMap, &set, &multiSet, &array, &list};
  for (const TObject* original : objects) {
    SCOPED_TRACE(original->ClassType().name);
    const std::string bytes = test::WriteBytes(original);
    auto read = ReadBytes(bytes);
    ASSERT_NE(read, nullptr);
    // Class descriptors are compared by address, so the object read must be of exactly the
    // original's class and not of a base.
    EXPECT_EQ(&read->ClassType(), &original->ClassType());
    EXPECT_EQ(test::WriteBytes(read.get()), bytes);
  }
  EXPECT_EQ(test::WriteBytes(&multiSet),
            MapHead("DMultiSet", 2) + Str("x") + test::kEmptyValue + Str("x") + test::kEmptyValue);
}

TEST_F(ContainersTest, InsertKeepsOrderAndPolicy) {
  DMap map;
  for (const char* k : {"m", "c", "x", "c", "a", "x"}) map.Insert(S(k), S(std::string(k) + "!"));
  map.Insert(S("c"), S("again"));
  EXPECT_EQ(KeysOf(map), (std::vector<std::string>{"a", "c", "m", "x"}));
  EXPECT_EQ(map.FindValue("c")->AsString(), "again");
  EXPECT_EQ(map.FindValue("q"), nullptr);

  DMultiMap multi;
  multi.Insert(S("b"), S("1"));
  multi.Insert(S("a"), S("2"));
  multi.Insert(S("b"), S("3"));
  multi.Insert(S("a"), S("4"));
  EXPECT_EQ(PairsOf(multi), (std::vector<std::pair<std::string, std::string>>{
                                {"a", "2"}, {"a", "4"}, {"b", "1"}, {"b", "3"}}));
  EXPECT_EQ(multi.Find("b")->value.AsString(), "1");  // the first of equal keys
  EXPECT_THROW((void)multi.At(4), std::out_of_range);

  multi.Clear();
  EXPECT_EQ(multi.Size(), 0u);
}

// Reading unsorted pairs must give what inserting them one by one gives.
TEST_F(ContainersTest, UnsortedInputMatchesOneByOneInsertion) {
  // The fixed seed gives the same key sequence on every run. With 5000 draws from 1500 possible
  // keys, at least 3500 repeat an earlier key, and the running number in the value tells the
  // duplicates apart.
  std::mt19937 random(12345);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (int i = 0; i < 5000; ++i) {
    pairs.emplace_back("k" + std::to_string(random() % 1500), "v" + std::to_string(i));
  }
  for (const char* cls : {"DMap", "DMultiMap", "DSet", "DMultiSet"}) {
    SCOPED_TRACE(cls);
    const bool isSet = std::string(cls).find("Set") != std::string::npos;
    auto read = ReadBytes(MapRecord(cls, pairs));
    auto expected = FindStreamRegistration(cls)->cls->create();
    auto& map = dynamic_cast<DInternalMap&>(*expected);
    for (const auto& [k, v] : pairs) map.Insert(S(k), isSet ? StreamValue() : S(v));
    EXPECT_EQ(PairsOf(dynamic_cast<DInternalMap&>(*read)), PairsOf(map));

    // And a batch into a container that already holds entries.
    auto batched = FindStreamRegistration(cls)->cls->create();
    auto& batchMap = dynamic_cast<DInternalMap&>(*batched);
    std::vector<DInternalMap::Entry> first, second;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      (i < 2000 ? first : second).push_back({S(pairs[i].first), isSet ? StreamValue() : S(pairs[i].second)});
    }
    // The first 2000 entries go into an empty map and the other 3000 are merged into a filled one,
    // where a key may equal an entry already held, one in the same batch, or both.
    batchMap.InsertMany(std::move(first));
    batchMap.InsertMany(std::move(second));
    EXPECT_EQ(PairsOf(batchMap), PairsOf(map));
  }
}

// Ascending entries are taken as they are into an empty map, merged as by
// InsertMany into one that holds entries; a set still refuses a mapped value.
TEST_F(ContainersTest, InsertAscending) {
  const auto entries = [](std::vector<std::pair<std::string, std::string>> pairs) {
    std::vector<DInternalMap::Entry> out;
    for (auto& [k, v] : pairs) out.push_back({S(k), S(v)});
    return out;
  };
  DMap map;
  map.InsertAscending(entries({{"A", "1"}, {"B", "2"}, {"C", "3"}}));
  EXPECT_EQ(PairsOf(map), (std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", "2"}, {"C", "3"}}));
  EXPECT_EQ(map.FindValue("B")->AsString(), "2");
  // AA belongs between A and B, and B is already present, so this call needs a real merge: the
  // result is A=1, AA=4, B=5, C=3.
  map.InsertAscending(entries({{"AA", "4"}, {"B", "5"}}));
  DMap expected;
  for (auto& [k, v] : std::vector<std::pair<std::string, std::string>>{{"A", "1"}, {"B", "2"}, {"C", "3"}, {"AA", "4"},
                                                                       {"B", "5"}})
    expected.Insert(S(k), S(v));
  EXPECT_EQ(PairsOf(map), PairsOf(expected));

  DSet set;
  EXPECT_THROW(set.InsertAscending(entries({{"A", "1"}})), EAssertionFailed);
}

TEST_F(ContainersTest, SequencesKeepTheirOrder) {
  DArray array;
  array.Append(S("z"));
  array.Append(std::vector<StreamValue>{S("a"), S("m")});
  ASSERT_EQ(array.Size(), 3u);
  EXPECT_EQ(array.At(0).AsString(), "z");
  EXPECT_EQ(array.At(2).AsString(), "m");
  EXPECT_THROW((void)array.At(3), std::out_of_range);
  EXPECT_TRUE(InheritsFrom(DArray::StaticClass(), DSequence::StaticClass()));
  // DMultiSet counts as a DSet, so code that tests for a set must tell the two apart by the exact
  // class.
  EXPECT_TRUE(InheritsFrom(DMultiSet::StaticClass(), DSet::StaticClass()));
  EXPECT_FALSE(InheritsFrom(DList::StaticClass(), DVector::StaticClass()));
}

}  // namespace
}  // namespace veridon
