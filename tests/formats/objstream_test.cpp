/*
 * Tests the object stream format against byte strings written out by hand. A record is a class
 * name, then a version and payload for the registered classes up the inheritance chain; a name of
 * length 0 stands for the null object. In identity mode an Int comes first that marks a new
 * object, refers to an earlier one by number, or stands for null. The tests also cover the
 * registry, damaged or excessive input, the buffered and adapter streams beneath, and whole files.
 * Those that check the position or read repeatedly build their own TObjStream over a memory
 * stream.
 */
#include "formats/ObjStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "formats/Containers.h"
#include "platform/ansi.h"
#include "support/FailingStream.h"
#include "support/temp_folder.h"
#include "test_classes.h"
#include "wire.h"

namespace veridon {
namespace {

using test::Hex;
using test::Int;
using test::MessageOf;
using test::Name;
using test::ReadBytes;
using test::Str;
using test::WriteBytes;

constexpr char kFixedReadFailed[] = "Fixed read failed -- incorrect number of bytes read.";

// The two example files of the format.
const std::string kSetAbc =
    Hex("04 44 53 65 74, 01 00 00 00, 01 00 00 00, 01 00 00 00, 0B 00 03 00 00 00 41 42 43, 00 00 00 00 00 00");
// Each string value is the kind 0B 00, a 4-byte length and the characters. The last value has
// length 0, so it is an empty string and not the empty value, whose kind is 00 00.
const std::string kMapAxB = Hex(
    "04 44 4D 61 70, 01 00 00 00, 01 00 00 00, 02 00 00 00, 0B 00 01 00 00 00 41, 0B 00 01 00 00 00 78,"
    "0B 00 01 00 00 00 42, 0B 00 00 00 00 00");

class ObjStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterTestClasses(); }
};

TEST_F(ObjStreamTest, ReadsAndWritesTheExampleFiles) {
  // 17 bytes of head, 9 for the key (6 + 3 characters) and 6 for the empty value.
  ASSERT_EQ(kSetAbc.size(), 32u);
  auto set = ReadBytes(kSetAbc);
  auto* s = dynamic_cast<DSet*>(set.get());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->Size(), 1u);
  EXPECT_EQ(s->At(0).key.AsString(), "ABC");
  EXPECT_TRUE(s->At(0).value.IsEmpty());
  EXPECT_EQ(WriteBytes(s), kSetAbc);

  auto map = ReadBytes(kMapAxB);
  auto* m = dynamic_cast<DMap*>(map.get());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->Size(), 2u);
  EXPECT_EQ(m->FindValue("A")->AsString(), "x");
  EXPECT_EQ(m->FindValue("B")->AsString(), "");
  EXPECT_EQ(WriteBytes(m), kMapAxB);
}

TEST_F(ObjStreamTest, NullObjectAndTrailingBytes) {
  EXPECT_EQ(ReadBytes(Hex("00")), nullptr);
  EXPECT_EQ(ReadBytes(Hex("00 FF FF")), nullptr);
  EXPECT_EQ(WriteBytes(nullptr), Hex("00"));
  // Bytes after the record are never read.
  TMemoryStream source(kSetAbc + "garbage");
  TObjStream stream(&source, false, 0);
  EXPECT_NE(stream.ReadObject(), nullptr);
  EXPECT_EQ(source.Seek(0, SeekOrigin::Current), 32);
}

TEST_F(ObjStreamTest, EveryTruncationFailsAsAFixedRead) {
  // Cuts the 44-byte record at each possible length, 0 to 43. A cut right after the count must
  // also give this message, not the one about a count that promises too much.
  for (std::size_t n = 0; n < kMapAxB.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(MessageOf<TObjStreamException>([&] { ReadBytes(kMapAxB.substr(0, n)); }), kFixedReadFailed);
  }
}

TEST_F(ObjStreamTest, UnregisteredClassIsAPlainError) {
  // Letter case matters; the message carries the name as read.
  const std::string bytes = Hex("04") + "dmap" + Int(1) + Int(1) + Int(0);
  // The clause for TObjStreamException stands first, so an error of that type cannot end up in the
  // EStreamError clause and pass.
  try {
    ReadBytes(bytes);
    FAIL() << "read an unregistered class";
  } catch (const TObjStreamException&) {
    FAIL() << "the unregistered-class error is no framing error";
  } catch (const EStreamError& e) {
    EXPECT_STREQ(e.what(), "Cannot read - unregistered class (dmap).");
  }
  // Abstract bases are registered but have no objects.
  EXPECT_EQ(MessageOf<TObjStreamException>([] { ReadBytes(Name("DSequence") + Int(1) + Int(0)); }),
            "Cannot read - abstract class (DSequence).");
}

TEST_F(ObjStreamTest, WritingAnUnregisteredClassFails) {
  test::TTestUnregistered object;
  EXPECT_EQ(MessageOf<TObjStreamException>([&] { WriteBytes(&object); }),
            "Trying to write unregistered class (TTestUnregistered).");
}

TEST_F(ObjStreamTest, RegistryHoldsTheContainersInOrder) {
  const char* const names[] = {"DSequence", "DInternalMap", "DMap",    "DMultiMap",
                               "DList",     "DArray",       "DSet",    "DMultiSet"};
  const auto& registry = StreamRegistrations();
  ASSERT_GE(registry.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(registry[i].cls->name, names[i]);
    EXPECT_EQ(registry[i].version, 1);
    // Only the two abstract bases at the front carry a transfer procedure; the six concrete
    // classes add nothing but their version to a record.
    EXPECT_EQ(registry[i].transfer != nullptr, i < 2) << names[i];
  }
  EXPECT_EQ(FindStreamRegistration("DMap")->cls, &DMap::StaticClass());
  EXPECT_EQ(FindStreamRegistration(DSet::StaticClass())->cls->name, "DSet");
  EXPECT_EQ(FindStreamRegistration("DMa"), nullptr);
  EXPECT_EQ(FindStreamRegistration("dmap"), nullptr);
  EXPECT_EQ(FindStreamRegistration(DVector::StaticClass()), nullptr);
  RegisterContainerClasses();  // idempotent
  EXPECT_EQ(FindStreamRegistration("DMultiSet"), &registry[7]);
}

TEST_F(ObjStreamTest, VersionChainSkipsUnregisteredAncestors) {
  // TTestLeaf (7) <- TTestMiddle (not registered) <- TTestBase (3).
  test::TTestLeaf leaf;
  leaf.leafText = "hi";
  leaf.baseValue = -2;
  // The leaf's version and text come first, then those of its base: the chain runs from the most
  // derived class upwards, and TTestMiddle leaves no bytes.
  const std::string expected = Name("TTestLeaf") + Int(7) + Str("hi") + Int(3) + Int(-2);
  EXPECT_EQ(WriteBytes(&leaf), expected);

  // Reading hands each procedure the version read, not the registered one.
  const std::string stored = Name("TTestLeaf") + Int(41) + Str("yo") + Int(42) + Int(5);
  // 41 and 42 differ from the registered 7 and 3 and from each other, so a swapped or substituted
  // version would show.
  auto object = ReadBytes(stored);
  auto* read = dynamic_cast<test::TTestLeaf*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->leafText, "yo");
  EXPECT_EQ(read->leafVersionRead, 41);
  EXPECT_EQ(read->baseVersionRead, 42);
  EXPECT_EQ(read->baseValue, 5);
}

TEST_F(ObjStreamTest, ClearedContinueFlagEndsTheChain) {
  test::TTestStopper stopper;
  stopper.baseValue = 9;
  // The class's own version still appears, but nothing of the base follows it, so the value 9 is
  // not in the record.
  EXPECT_EQ(WriteBytes(&stopper), Name("TTestStopper") + Int(2));
  TMemoryStream source(Name("TTestStopper") + Int(2) + "rest");
  TObjStream stream(&source, false, 0);
  auto object = stream.ReadObject();
  ASSERT_NE(dynamic_cast<test::TTestStopper*>(object.get()), nullptr);
  EXPECT_EQ(source.Seek(0, SeekOrigin::Current), 1 + 12 + 4);
}

TEST_F(ObjStreamTest, ReadFixedAndReadPrimitives) {
  TMemoryStream source("abcde");
  TObjStream stream(&source, false, 0);
  char buf[8];
  stream.ReadFixed(buf, 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(stream.Read(buf, 8), 2u);  // fewer only at the end
  EXPECT_EQ(MessageOf<TObjStreamException>([&] { stream.ReadFixed(buf, 1); }), kFixedReadFailed);
  // A device that fails mid-read is a short read too.
  test::FailingStream failing(kMapAxB, 10);
  TObjStream failingStream(&failing, false, 0);
  EXPECT_EQ(MessageOf<TObjStreamException>([&] { failingStream.ReadObject(); }), kFixedReadFailed);
}

// ------------------------------------------------------------ identity mode

TEST_F(ObjStreamTest, IdentityModeSharesObjects) {
  auto inner = std::make_shared<DMap>();
  inner->Insert(StreamValue::FromString("k"), StreamValue::FromString("v"));
  DArray outer;
  outer.Append(StreamValue::FromObject(inner));
  outer.Append(StreamValue::FromObject(inner));
  outer.Append(StreamValue::FromObject(nullptr));

  // Objects are numbered as they begin: the array is 0 and the map 1. The first use of the map is
  // therefore written in full after Int(-1), the second as Int(1), and the null object as
  // 0x7FFFFFFF.
  const std::string innerRecord = Int(-1) + Name("DMap") + Int(1) + Int(1) + Int(1) + Str("k") + Str("v");
  const std::string expected = Int(-1) + test::SequenceHead("DArray", 3) + Hex("07 00") + innerRecord +
                               Hex("07 00") + Int(1) + Hex("07 00") + Int(0x7FFFFFFF);
  const std::string bytes = WriteBytes(&outer, TObjStream::kIdentityMode);
  EXPECT_EQ(bytes, expected);

  auto object = ReadBytes(bytes, TObjStream::kIdentityMode);
  auto* array = dynamic_cast<DArray*>(object.get());
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->Size(), 3u);
  EXPECT_NE(array->At(0).AsObject(), nullptr);
  EXPECT_EQ(array->At(0).AsObject(), array->At(1).AsObject());
  EXPECT_EQ(array->At(2).AsObject(), nullptr);
  EXPECT_EQ(WriteBytes(array, TObjStream::kIdentityMode), bytes);
}

TEST_F(ObjStreamTest, IdentityModeReferences) {
  const std::string set = Name("DSet") + Int(1) + Int(1) + Int(0);
  // No object has been read when a case starts, so the count is 0 and even a reference of 0 points
  // to nothing yet; it is then taken as the start of a new object.
  struct Case {
    const char* what;
    std::string bytes;
    bool null;
  } cases[] = {
      {"null reference", Int(0x7FFFFFFF), true},
      {"new object with a name length of 0", Int(-1) + Hex("00"), true},
      {"reference equal to the count is a new object", Int(0) + set, false},
      {"negative reference is a new object", Int(-7) + set, false},
      {"minimum Int is a new object", Int(INT32_MIN) + set, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadBytes(c.bytes, TObjStream::kIdentityMode) == nullptr, c.null);
  }
  // Without identity mode the same bytes are no record of a set.
  EXPECT_THROW(ReadBytes(Int(-1) + set, 0), std::exception);
}

// The array has its number before its items are read, so a reference inside it can find an object
// that exists but is not complete. Such a cycle is refused; sharing a completed object is not.
TEST_F(ObjStreamTest, IdentityModeRefusesAReferenceToAnObjectStillBeingRead) {
  // The array (object 0) holds a reference to itself.
  const std::string cycle = Int(-1) + test::SequenceHead("DArray", 1) + Hex("07 00") + Int(0);
  EXPECT_EQ(MessageOf<TObjStreamException>([&] { ReadBytes(cycle, TObjStream::kIdentityMode); }),
            "Invalid object reference (0): the object is still being read.");
  // A reference to a finished object further down the same record is fine.
  const std::string innerSet = Int(-1) + Name("DSet") + Int(1) + Int(1) + Int(0);
  const std::string shared = Int(-1) + test::SequenceHead("DArray", 2) + Hex("07 00") + innerSet + Hex("07 00") + Int(1);
  auto object = ReadBytes(shared, TObjStream::kIdentityMode);
  ASSERT_NE(object, nullptr);
}

TEST_F(ObjStreamTest, OwnedReadRefusesAnEarlierObject) {
  const std::string set = Int(-1) + Name("DSet") + Int(1) + Int(1) + Int(0);
  TMemoryStream source(set + Int(0));
  // Both reads use one stream because object numbers run on from one call to the next. The first
  // set is object 0 and already belongs to the caller, so the reference to it cannot give out a
  // second owner.
  TObjStream stream(&source, false, TObjStream::kIdentityMode);
  auto first = stream.ReadOwnedObject();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(MessageOf<TObjStreamException>([&] { stream.ReadObject(); }),
            "Invalid object reference (0): the object belongs to its caller alone.");
}

// ---------------------------------------------------------------- nesting

std::string NestedArrays(int depth) {
  std::string bytes;
  // Wraps depth - 1 arrays of one item around an empty one; 07 00 is the kind of an object value.
  // NestedArrays(3) yields two heads with count 1, each followed by 07 00, then a head with count
  // 0.
  for (int i = 1; i < depth; ++i) bytes += test::SequenceHead("DArray", 1) + Hex("07 00");
  return bytes + test::SequenceHead("DArray", 0);
}

TEST_F(ObjStreamTest, DeepNestingEndsWithAClearError) {
  EXPECT_NE(ReadBytes(NestedArrays(TObjStream::kMaxNesting)), nullptr);
  const std::string message = "Objects nested too deeply (more than 200 levels).";
  EXPECT_EQ(MessageOf<TObjStreamException>([] { ReadBytes(NestedArrays(TObjStream::kMaxNesting + 1)); }), message);
  // Far deeper than the limit: the reader must stop at level 201 and not recurse on until the
  // stack runs out.
  EXPECT_EQ(MessageOf<TObjStreamException>([] { ReadBytes(NestedArrays(100000)); }), message);

  // The writer refuses the same depth.
  auto root = std::make_shared<DArray>();
  auto* innermost = root.get();
  // Adds 200 arrays below the root, 201 levels in all, one over the limit. The raw pointer is
  // taken before the move, which leaves next empty.
  for (int i = 0; i < TObjStream::kMaxNesting; ++i) {
    auto next = std::make_shared<DArray>();
    auto* raw = next.get();
    innermost->Append(StreamValue::FromObject(std::move(next)));
    innermost = raw;
  }
  EXPECT_EQ(MessageOf<TObjStreamException>([&] { WriteBytes(root.get()); }), message);
}

// ----------------------------------------------------------- buffered input

TEST(BufferedInputStreamTest, DeliversEveryByteAcrossRefills) {
  std::string bytes(10000, '\0');
  // i * 31 alone repeats every 256 bytes, and 4096 is a multiple of that, so refills would look
  // alike. Adding i / 256 shifts each block by one, which makes a repeated or skipped refill
  // visible.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 256);
  test::FailingStream source(bytes, bytes.size());
  TBufferedInputStream buffered(&source, false);
  std::string got;
  char piece[777];
  // 777 does not divide 4096, so some reads take bytes from two refills. Twelve full pieces make
  // 9324 bytes, the thirteenth brings 676, and the next returns 0 and ends the loop.
  for (std::size_t n; (n = buffered.Read(piece, sizeof piece)) > 0;) got.append(piece, n);
  EXPECT_EQ(got, bytes);
  // Three refills bring 4096, 4096 and 1808 bytes; the last two calls each try
  // one more refill that brings nothing.
  EXPECT_EQ(source.ReadCalls(), 5u);
  EXPECT_EQ(buffered.Read(piece, 1), 0u);
}

TEST(BufferedInputStreamTest, RefusesWriteAndResizeAndTracksSeeks) {
  TMemoryStream source("0123456789");
  TBufferedInputStream buffered(&source, false, 4);
  EXPECT_EQ(MessageOf<EStreamError>([&] { buffered.Write("x", 1); }), "Can't write to buffered input stream.");
  EXPECT_EQ(MessageOf<EStreamError>([&] { buffered.SetSize(0); }), "Can't set size of buffered input stream.");
  char c[3];
  ASSERT_EQ(buffered.Read(c, 1), 1u);
  EXPECT_EQ(buffered.Seek(0, SeekOrigin::Current), 1);
  EXPECT_EQ(buffered.Seek(2, SeekOrigin::Current), 3);
  ASSERT_EQ(buffered.Read(c, 3), 3u);
  EXPECT_EQ(std::string(c, 3), "345");
}

TEST(StreamAdapterTest, ReleasesTheInnerStreamOnlyWhenOwner) {
  auto* inner = new TMemoryStream("ab");
  { TStreamAdapter owning(inner, true); }  // deletes inner (LeakSanitizer would see it otherwise)
  TMemoryStream kept("cd");
  { TStreamAdapter borrowing(&kept, false); }
  char c;
  // kept lives on the stack, so the borrowing adapter must not delete it; the read shows that it
  // still works.
  EXPECT_EQ(kept.Read(&c, 1), 1u);
}

// -------------------------------------------------------------------- files

class ObjStreamFileTest : public ObjStreamTest {
 protected:
  std::string PathOf(const std::string& name) const { return Utf8ToAnsi((dir_ / name).string()); }

  test::TempFolder folder_;
  // Must stay below folder_: members are initialized in order of declaration, and this one calls
  // folder_.path().
  const std::filesystem::path dir_ = folder_.path();
};

TEST_F(ObjStreamFileTest, ReadObjectFromFile) {
  WriteWholeFile(PathOf("null.od"), Hex("00"));
  EXPECT_EQ(TObjStream::ReadObjectFromFile(PathOf("null.od"), 0), nullptr);

  WriteWholeFile(PathOf("empty.od"), "");
  EXPECT_EQ(MessageOf<TObjStreamException>([&] { TObjStream::ReadObjectFromFile(PathOf("empty.od"), 0); }),
            kFixedReadFailed);

  EXPECT_THROW(TObjStream::ReadObjectFromFile(PathOf("missing.od"), 0), EFileError);

  WriteWholeFile(PathOf("kws.od"), kSetAbc);
  std::unique_ptr<TObject> set = TObjStream::ReadObjectFromFile(PathOf("kws.od"), 0);
  ASSERT_NE(dynamic_cast<DSet*>(set.get()), nullptr);
}

TEST_F(ObjStreamFileTest, ReadsAFileLargerThanTheBuffer) {
  // A sequence of strings of many lengths, 10000 bytes in all, so that values
  // straddle the 4096-byte refills at varying offsets.
  DList list;
  std::size_t total = test::SequenceHead("DList", 0).size();
  for (int i = 0; total < 10000; ++i) {
    std::string text(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    // Cuts the last string so that the total is exactly 10000, with 6 bytes counted for each
    // string's kind and length. The head takes 18 bytes and the first 189 strings 9976, which
    // makes 9994, so the last string is cut to 0 characters.
    if (total + 6 + text.size() > 10000) text.resize(10000 - total - 6);
    total += 6 + text.size();
    list.Append(StreamValue::FromString(text));
  }
  TObjStream::WriteObjectToFile(PathOf("big.od"), &list, 0);
  ASSERT_EQ(ReadWholeFile(PathOf("big.od")).size(), 10000u);

  auto object = TObjStream::ReadObjectFromFile(PathOf("big.od"), 0);
  auto* read = dynamic_cast<DList*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Items(), list.Items());
}

TEST_F(ObjStreamFileTest, NoCountPromisesMoreThanTheFileHolds) {
  // Each file ends long before what its count or length promises; reading
  // must fail at once rather than grow with the promise (or, for a device
  // without end, with what it delivers).
  const std::string zeros(64, '\0');
  // Each value needs at least its 2-byte kind, so 33 values need 66 bytes and the 64 zeros cannot
  // hold them; that row sits just past the limit.
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;  // the start of it
  } const cases[] = {
      {"an array of 2^31-1 values", test::SequenceHead("DArray", 0x7FFFFFFF) + zeros, "Count 2147483647 promises"},
      {"a list of more values than half the bytes", test::SequenceHead("DList", 33) + zeros, "Count 33 promises"},
      {"a map of 2^31-1 pairs", test::MapHead("DMap", 0x7FFFFFFF) + zeros, "Count 2147483647 promises"},
      {"a string longer than the file", test::SequenceHead("DList", 1) + Hex("0B 00") + Int(0x7FFFFFF0) + zeros,
       kFixedReadFailed},
  };
  for (const Case& c : cases) {
    WriteWholeFile(PathOf("hostile.od"), c.bytes);
    const std::string message =
        MessageOf<TObjStreamException>([&] { TObjStream::ReadObjectFromFile(PathOf("hostile.od"), 0); });
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
  }
  // A count that the bytes do hold still reads.
  WriteWholeFile(PathOf("fits.od"), test::SequenceHead("DArray", 10) + std::string(60, '\0'));
  // Sixty zero bytes are ten empty values of 6 bytes each: a 2-byte kind and a 4-byte number.
  auto object = TObjStream::ReadObjectFromFile(PathOf("fits.od"), 0);
  ASSERT_NE(dynamic_cast<DArray*>(object.get()), nullptr);
  EXPECT_EQ(dynamic_cast<DArray*>(object.get())->Size(), 10u);
  // A device that delivers zeros without end reports no size: nothing to read.
  if (std::filesystem::exists("/dev/zero")) {
    EXPECT_THROW(TObjStream::ReadObjectFromFile("/dev/zero", 0), TObjStreamException);
  }
}

TEST_F(ObjStreamFileTest, WriteObjectToFileLeavesNoFileForAnUnwritableObject) {
  test::TTestUnregistered object;
  EXPECT_THROW(TObjStream::WriteObjectToFile(PathOf("x.od"), &object, 0), TObjStreamException);
  // A failed write must not leave an empty or partial file under the target name.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.od"));
}

}  // namespace
}  // namespace veridon
