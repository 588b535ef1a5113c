/*
 * Checks the JSON text that ObjectToJson and ValueToJson produce, character by character,
 * including line breaks and indentation. The first test covers whole objects, where the class
 * decides between entries, keys and items. The second runs a table of single values: strings,
 * integers, booleans and null become bare JSON, while the other kinds become an object that names
 * the kind.
 */
#include "formats/JsonDump.h"

#include <gtest/gtest.h>

#include "formats/Containers.h"
#include "test_classes.h"
#include "wire.h"

namespace veridon {
namespace {

StreamValue S(const std::string& text) { return StreamValue::FromString(text); }

TEST(JsonDumpTest, ContainersByClass) {
  test::RegisterTestClasses();
  EXPECT_EQ(ObjectToJson(nullptr), "null");

  auto map = test::ReadBytes(test::MapHead("DMap", 2) + test::Str("A") + test::Str("x") + test::Str("B") +
                             test::Str(""));
  EXPECT_EQ(ObjectToJson(map.get()), "{\"class\": \"DMap\", \"entries\": [\n  [\"A\", \"x\"],\n  [\"B\", \"\"]\n]}");

  DMultiSet multiSet;
  multiSet.Add("k");
  multiSet.Add("k");
  EXPECT_EQ(ObjectToJson(&multiSet), "{\"class\": \"DMultiSet\", \"keys\": [\n  \"k\",\n  \"k\"\n]}");

  auto inner = std::make_shared<DSet>();
  DList list;
  list.Append(StreamValue::FromObject(inner));
  list.Append(StreamValue::FromObject(std::make_shared<test::TTestLeaf>()));
  EXPECT_EQ(ObjectToJson(&list),
            "{\"class\": \"DList\", \"items\": [\n"
            "  {\"class\": \"DSet\", \"keys\": []},\n"
            "  {\"class\": \"TTestLeaf\"}\n"
            "]}");

  DArray nested;
  auto innerMap = std::make_shared<DMultiMap>();
  innerMap->Insert(S("k"), StreamValue::FromInt32(7));
  // The map is written by the same rules as at the top level, with each of its lines moved two
  // spaces to the right by the enclosing array.
  nested.Append(StreamValue::FromObject(innerMap));
  EXPECT_EQ(ObjectToJson(&nested),
            "{\"class\": \"DArray\", \"items\": [\n"
            "  {\"class\": \"DMultiMap\", \"entries\": [\n"
            "    [\"k\", 7]\n"
            "  ]}\n"
            "]}");
}

TEST(JsonDumpTest, ValuesOfEveryKind) {
  // Ten bytes, lowest first: an 8-byte significand whose top bit is the integer bit, then the sign
  // and a 15-bit exponent. The last two bytes read 0x3FFF, the exponent bias, so the value is 1.0.
  const std::array<std::uint8_t, 10> one = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  const std::array<std::uint8_t, 10> minusInfinity = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xFF};
  const std::array<std::uint8_t, 10> nan = {1, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  // Single-byte text is converted to UTF-8: 0xC4 becomes C3 84. In wide text a surrogate pair
  // becomes one 4-byte character, while a lone surrogate is written as an escape. Currency counts
  // ten-thousandths, so 123456 gives 12.3456; INT64_MIN is an edge case because its magnitude does
  // not fit a signed 64-bit integer. Infinity and NaN have no JSON number and are written as
  // strings.
  const struct {
    StreamValue value;
    const char* json;
  } cases[] = {
      {S("\xC4rger \"quoted\" back\\slash\n\x01"), "\"\xC3\x84rger \\\"quoted\\\" back\\\\slash\\n\\u0001\""},
      {S("\x80\x81"), "\"\xE2\x82\xAC\xC2\x81\""},
      {StreamValue::FromInt32(-7), "-7"},
      {StreamValue(), "0"},
      {StreamValue::FromBoolean(false), "false"},
      {StreamValue::FromObject(nullptr), "null"},
      {StreamValue::FromChar('\xE9'), "{\"kind\": \"Char\", \"value\": \"\xC3\xA9\"}"},
      {StreamValue::FromShortString("s"), "{\"kind\": \"ShortString\", \"value\": \"s\"}"},
      {StreamValue::FromCString("c"), "{\"kind\": \"CString\", \"value\": \"c\"}"},
      {StreamValue::FromWideChar(u'\u20AC'), "{\"kind\": \"WideChar\", \"value\": \"\xE2\x82\xAC\"}"},
      {StreamValue::FromWideString(u"a\U0001F600\xD800\"z"),
       "{\"kind\": \"WideString\", \"value\": \"a\xF0\x9F\x98\x80\\uD800\\\"z\"}"},
      {StreamValue::FromCurrency(123456), "{\"kind\": \"Currency\", \"value\": 12.3456}"},
      {StreamValue::FromCurrency(-5), "{\"kind\": \"Currency\", \"value\": -0.0005}"},
      {StreamValue::FromCurrency(INT64_MIN), "{\"kind\": \"Currency\", \"value\": -922337203685477.5808}"},
      {StreamValue::FromExtended(one), "{\"kind\": \"Extended\", \"value\": 1, \"bytes\": \"0000000000000080FF3F\"}"},
      {StreamValue::FromExtended(minusInfinity),
       "{\"kind\": \"Extended\", \"value\": \"-Infinity\", \"bytes\": \"0000000000000080FFFF\"}"},
      {StreamValue::FromExtended(nan), "{\"kind\": \"Extended\", \"value\": \"NaN\", \"bytes\": \"01000000000000C0FF7F\"}"},
      {StreamValue::OfKind(16), "{\"kind\": \"Int64\"}"},
      {StreamValue::OfKind(13), "{\"kind\": \"Variant\"}"},
      {StreamValue::OfKind(200), "{\"kind\": 200}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueToJson(c.value), c.json);
  }
}

}  // namespace
}  // namespace veridon
