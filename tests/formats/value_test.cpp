/*
 * Checks single stream values against their exact bytes, in memory and in both directions. Two
 * helpers wrap a TObjStream around a TMemoryStream, one returning the bytes written and the other
 * the value read along with the number of bytes taken. The tests use them for round trips, nested
 * objects, kinds that cannot be streamed and odd lengths or tags, then turn to the value type
 * itself: accessors, copying, moving and ordering. The test classes are registered once before the
 * first test, because some values hold objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "formats/StreamValue.h"
#include "test_classes.h"
#include "wire.h"

namespace veridon {
namespace {

using test::Hex;
using test::Int;
using test::MessageOf;

// Returns the bytes of one value alone, with no record head or other framing around it.
std::string WriteValueBytes(const StreamValue& v) {
  TMemoryStream sink;
  TObjStream stream(&sink, false, 0);
  WriteValue(stream, v);
  return sink.Data();
}

// Reads one value and reports how many bytes it took.
StreamValue ReadValueBytes(const std::string& bytes, std::size_t* consumed = nullptr) {
  TMemoryStream source(bytes);
  TObjStream stream(&source, false, 0);
  StreamValue v;
  TransferValue(stream, v, StreamDirection::Read);
  // Seeking by zero from the current place moves nothing and returns the position. The source
  // starts at 0, so that position is the number of bytes read.
  if (consumed != nullptr) *consumed = static_cast<std::size_t>(source.Seek(0, SeekOrigin::Current));
  return v;
}

class ValueTest : public ::testing::Test {
 protected:
  // Registration is needed once per process, so it is done for the whole suite and not before each
  // test.
  static void SetUpTestSuite() { test::RegisterTestClasses(); }
};

// Each row gives a value and its full wire form: a two-byte kind tag, lowest byte first, then the
// datum. The Int32 -2 is tag 00 00 followed by FE FF FF FF, and the String "\xC4rger" is tag 0B
// 00, length 5 as four bytes, then the five characters.
TEST_F(ValueTest, EveryTransferableKindRoundTripsInItsWireForm) {
  // An 80-bit extended, lowest byte first. The last two bytes give 0x4000, an exponent of 1 after
  // the bias of 16383 is taken off; the mantissa begins with 0xC9, about 1.57, and doubled that is
  // pi.
  const std::array<std::uint8_t, 10> pi = {0x35, 0xC2, 0x68, 0x21, 0xA2, 0xDA, 0x0F, 0xC9, 0x00, 0x40};
  struct Case {
    const char* what;
    StreamValue value;
    std::string wire;
  } cases[] = {
      {"Int32", StreamValue::FromInt32(-2), Hex("00 00 FE FF FF FF")},
      {"empty value", StreamValue(), Hex("00 00 00 00 00 00")},
      {"Boolean true", StreamValue::FromBoolean(true), Hex("01 00 01")},
      {"Boolean false", StreamValue::FromBoolean(false), Hex("01 00 00")},
      {"Char", StreamValue::FromChar('\xC4'), Hex("02 00 C4")},
      {"Extended", StreamValue::FromExtended(pi), Hex("03 00 35 C2 68 21 A2 DA 0F C9 00 40")},
      {"ShortString", StreamValue::FromShortString("ab"), Hex("04 00 02 61 62")},
      {"ShortString of 255", StreamValue::FromShortString(std::string(255, 'z')), Hex("04 00 FF") + std::string(255, 'z')},
      {"CString", StreamValue::FromCString("abc"), Hex("06 00 03 00 00 00 61 62 63")},
      {"empty CString", StreamValue::FromCString(""), Hex("06 00 00 00 00 00")},
      {"null Object", StreamValue::FromObject(nullptr), Hex("07 00 00")},
      {"WideChar", StreamValue::FromWideChar(u'\u20AC'), Hex("09 00 AC 20")},
      {"String", StreamValue::FromString("\xC4rger"), Hex("0B 00 05 00 00 00 C4 72 67 65 72")},
      {"empty String", StreamValue::FromString(""), Hex("0B 00 00 00 00 00")},
      {"Currency", StreamValue::FromCurrency(-12345678), Hex("0C 00 B2 9E 43 FF FF FF FF FF")},
      {"WideString", StreamValue::FromWideString(u"A\u20AC"), Hex("0F 00 04 00 00 00 41 00 AC 20")},
      {"empty WideString", StreamValue::FromWideString(u""), Hex("0F 00 00 00 00 00")},
      {"Int64 carries no datum", StreamValue::OfKind(16), Hex("10 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WriteValueBytes(c.value), c.wire);
    std::size_t consumed = 0;
    // The added "tail" must stay unread. Without it, a reader that takes too many bytes would only
    // meet the end of the data.
    EXPECT_EQ(ReadValueBytes(c.wire + "tail", &consumed), c.value);
    EXPECT_EQ(consumed, c.wire.size());
  }
}

// An object value is its tag followed by the complete record of the object. The set is stored like
// a map: head with count 1, the key "k", and an empty value in the place where a map has its
// datum.
TEST_F(ValueTest, ObjectValuesNestRecords) {
  auto inner = std::make_shared<DSet>();
  inner->Add("k");
  const std::string wire = Hex("07 00") + test::MapHead("DSet", 1) + test::Str("k") + test::kEmptyValue;
  EXPECT_EQ(WriteValueBytes(StreamValue::FromObject(inner)), wire);
  const StreamValue read = ReadValueBytes(wire);
  auto* set = dynamic_cast<DSet*>(read.AsObject().get());
  ASSERT_NE(set, nullptr);
  EXPECT_TRUE(set->Contains("k"));

  // Objects that are not containers sit in sequences too.
  DArray array;
  // TTestLeaf has an unregistered parent, so this round trip also passes over a gap in the class
  // chain while the object sits inside an array.
  auto leaf = std::make_shared<test::TTestLeaf>();
  leaf->leafText = "book";
  array.Append(StreamValue::FromObject(leaf));
  auto back = test::ReadBytes(test::WriteBytes(&array));
  auto* readLeaf = dynamic_cast<test::TTestLeaf*>(dynamic_cast<DArray&>(*back).At(0).AsObject().get());
  ASSERT_NE(readLeaf, nullptr);
  EXPECT_EQ(readLeaf->leafText, "book");
}

// These kinds have a tag but no wire form, and reading and writing must fail with the same
// message.
TEST_F(ValueTest, NotTransferableKindsFailBothWays) {
  const struct {
    std::uint8_t tag;
    const char* message;
  } cases[] = {
      {5, "Can't stream raw pointers."},
      {8, "Can't write class objects."},
      {10, "Pointers to wide char not supported yet."},
      {13, "Variant not supported yet."},
      {14, "Interface not supported yet."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // The braces build a string of two characters, the tag byte and a zero byte, which is the
    // little-endian tag word. The zero is counted as part of the string.
    const std::string tag{static_cast<char>(c.tag), '\0'};
    // Bytes follow the tag, so the exception comes from the kind and not from running out of data.
    EXPECT_EQ(MessageOf<TObjStreamException>([&] { ReadValueBytes(tag + "more"); }), c.message);
    // The tag word is written before the failure.
    TMemoryStream sink;
    TObjStream stream(&sink, false, 0);
    EXPECT_EQ(MessageOf<TObjStreamException>([&] { WriteValue(stream, StreamValue::OfKind(c.tag)); }), c.message);
    EXPECT_EQ(sink.Data(), tag);
  }
}

// Covers input the writer does not normally produce. A tag word above 255 or below 0 yields only
// the kind given by its low byte: 0B 01 is 0x010B, so the result is an empty String after two
// bytes, with no length read. An odd WideString length is rounded down to whole code units, but
// all its bytes are taken: 5 bytes give 2 units, and 2 + 4 + 5 = 11 are consumed.
TEST_F(ValueTest, LengthsAndTagsOutsideTheirRange) {
  const struct {
    const char* what;
    std::string wire;
    StreamValue expected;
    std::size_t consumed;
  } cases[] = {
      {"String length -5 is empty", Hex("0B 00") + Int(-5), StreamValue::FromString(""), 6},
      {"String length 0 is empty", Hex("0B 00") + Int(0), StreamValue::FromString(""), 6},
      {"WideString of 5 bytes has 2 code units", Hex("0F 00") + Int(5) + std::string("a\0b\0c", 5), StreamValue::FromWideString(u"ab"), 11},
      {"WideString length -1 is empty", Hex("0F 00") + Int(-1), StreamValue::FromWideString(u""), 6},
      {"negative tag word: kind byte only", Hex("FF FF"), StreamValue::OfKind(0xFF), 2},
      {"tag word 256 is the empty value", Hex("00 01"), StreamValue(), 2},
      {"tag word 0x010B is an empty String", Hex("0B 01"), StreamValue::FromString(""), 2},
      {"tag word 0x0107 is a null Object", Hex("07 01"), StreamValue::FromObject(nullptr), 2},
      {"tag 16 is an Int64 without datum", Hex("10 00"), StreamValue::OfKind(16), 2},
      {"tag 200 carries nothing", Hex("C8 00"), StreamValue::OfKind(200), 2},
      {"CString reads no terminator", Hex("06 00") + Int(2) + "hi", StreamValue::FromCString("hi"), 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t consumed = 0;
    // The padding of 01 bytes would be read as a huge length or as extra data if the reader went
    // past the expected end, so the value or the count would differ.
    EXPECT_EQ(ReadValueBytes(c.wire + std::string(8, '\x01'), &consumed), c.expected);
    EXPECT_EQ(consumed, c.consumed);
  }
  // A negative CString length is an error, unlike String and WideString, where it means empty.
  EXPECT_EQ(MessageOf<TObjStreamException>([] { ReadValueBytes(Hex("06 00") + Int(-1) + "x"); }),
            "Invalid CString length (-1).");
  // A length far beyond the data is a short read, not an allocation of it.
  EXPECT_EQ(MessageOf<TObjStreamException>([] { ReadValueBytes(Hex("0B 00") + Int(INT32_MAX) + "abc"); }),
            "Fixed read failed -- incorrect number of bytes read.");
}

// An accessor does not convert: asking for another kind raises EAssertionFailed. Text is wider
// than AsString and also accepts a ShortString.
TEST_F(ValueTest, AccessorsRequireTheirKind) {
  const StreamValue text = StreamValue::FromString("x");
  EXPECT_EQ(text.AsString(), "x");
  EXPECT_EQ(text.Text(), "x");
  EXPECT_EQ(StreamValue::FromShortString("s").Text(), "s");
  EXPECT_EQ(MessageOf<EAssertionFailed>([] { (void)StreamValue::FromShortString("s").AsString(); }),
            "Assertion failed: value of kind ShortString where String is required.");
  // An empty value reports itself as kind Int32, which is why the message names that kind.
  EXPECT_EQ(MessageOf<EAssertionFailed>([] { (void)StreamValue().AsString(); }),
            "Assertion failed: value of kind Int32 where String is required.");
  EXPECT_THROW((void)text.AsInt32(), EAssertionFailed);
  EXPECT_THROW((void)StreamValue().AsObject(), EAssertionFailed);
  EXPECT_THROW((void)StreamValue::OfKind(200).Text(), EAssertionFailed);
  EXPECT_TRUE(StreamValue().IsEmpty());
  EXPECT_FALSE(StreamValue::FromInt32(1).IsEmpty());
  // Empty refers to the value and not to its content, so a String of length 0 still counts as
  // filled.
  EXPECT_FALSE(StreamValue::FromString("").IsEmpty());
}

// Runs through all 16 pairs of four storage kinds: long string, number, wide string and object.
// Replacing one kind by another has to release the old content and set up the new one, and each
// pair takes a different path through that.
TEST_F(ValueTest, CopiesAndMovesKeepTheirOwnData) {
  std::vector<StreamValue> values = {StreamValue::FromString(std::string(100, 'L')), StreamValue::FromInt32(5),
                                     StreamValue::FromWideString(u"w"), StreamValue::FromObject(std::make_shared<DMap>())};
  const std::vector<StreamValue> copies = values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    for (std::size_t j = 0; j < values.size(); ++j) {
      // The target starts with kind i, so the assignment below really changes what is stored.
      StreamValue target = copies[i];
      target = values[j];  // copy across storage kinds
      EXPECT_EQ(target, copies[j]);
      StreamValue moved = std::move(target);
      EXPECT_EQ(moved, copies[j]);
      EXPECT_TRUE(target.IsEmpty());  // NOLINT(bugprone-use-after-move): a moved-from value is empty
      StreamValue& alias = moved;
      moved = alias;  // self-assignment keeps the value
      EXPECT_EQ(moved, copies[j]);
    }
  }
  // Only the local targets were moved from, so the source values must still equal the copies taken
  // at the start.
  EXPECT_EQ(values, copies);
}

// The list is in strictly ascending order and each neighbouring pair is compared both ways. A
// prefix comes before its extension, and bytes from 0x80 up come after ASCII: with signed
// characters 0xC4 would be -60 and sort before "Z".
TEST_F(ValueTest, StringKeysCompareAsUnsignedBytes) {
  const char* const ascending[] = {"", "AB", "ABC", "ABE", "Z", "abc", "\x7F", "\xC4", "\xC4\x01", "\xFF"};
  for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
    const StreamValue a = StreamValue::FromString(ascending[i]);
    const StreamValue b = StreamValue::FromString(ascending[i + 1]);
    EXPECT_LT(CompareValues(a, b), 0) << i;
    EXPECT_GT(CompareValues(b, a), 0) << i;
    EXPECT_EQ(CompareValues(a, a), 0) << i;
  }
  // Other kinds order by kind byte, then datum.
  EXPECT_LT(CompareValues(StreamValue::FromInt32(5), StreamValue::FromString("")), 0);
  // Numbers compare by value with their sign. Compared as raw unsigned words, -5 would be larger
  // than 3.
  EXPECT_LT(CompareValues(StreamValue::FromInt32(-5), StreamValue::FromInt32(3)), 0);
  EXPECT_LT(CompareValues(StreamValue::FromCurrency(-1), StreamValue::FromCurrency(0)), 0);
  // Extended numbers, lowest byte first, with sign and exponent in the last two bytes: 0xC000 with
  // mantissa 1.0 is -2, 0xBFFF is -1 and 0x3FFF is +1. Byte order alone would not sort them
  // correctly.
  const std::array<std::uint8_t, 10> minusTwo = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0};
  const std::array<std::uint8_t, 10> minusOne = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0xBF};
  const std::array<std::uint8_t, 10> plusOne = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  const std::array<std::uint8_t, 10> minusZero = {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x80};
  EXPECT_LT(CompareValues(StreamValue::FromExtended(minusTwo), StreamValue::FromExtended(minusOne)), 0);
  EXPECT_LT(CompareValues(StreamValue::FromExtended(minusOne), StreamValue::FromExtended(minusZero)), 0);
  // The two zeros differ in their sign bit but must compare as equal.
  EXPECT_EQ(CompareValues(StreamValue::FromExtended(minusZero), StreamValue::FromExtended({})), 0);
  EXPECT_LT(CompareValues(StreamValue::FromExtended({}), StreamValue::FromExtended(plusOne)), 0);
}

}  // namespace
}  // namespace veridon
