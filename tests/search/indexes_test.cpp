#include "search/indexes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "app/autorun_resource.h"
#include "formats/ObjStream.h"
#include "search/query.h"
#include "search/query_stages.h"
#include "search_fixture.h"

namespace veridon {
namespace {

using Indexes = test::SearchTest;

TEST_F(Indexes, LoadsAllThreeOnce) {
  WriteIndexes({{"LOVE", "0182"}}, {{"0182", "Of grace"}}, {"THE"});
  EXPECT_TRUE(LoadSearchIndexes());
  ASSERT_TRUE(WordIndex && TitleIndex && StopWords);
  EXPECT_EQ(test::KeysOf(WordIndex), std::vector<std::string>{"LOVE"});
  EXPECT_EQ(test::KeysOf(TitleIndex), std::vector<std::string>{"0182"});
  EXPECT_EQ(test::KeysOf(*StopWords), std::vector<std::string>{"THE"});
  EXPECT_EQ(WordIndexScan().KeyCount(), 1u);

  // A second search reads no file: with the files gone nothing changes.
  const char* words = WordIndex.Key(0).data();
  std::filesystem::remove_all(Native("09_data"));
  EXPECT_TRUE(LoadSearchIndexes());
  EXPECT_EQ(WordIndex.Key(0).data(), words);
  EXPECT_TRUE(dialogs_->boxes.empty());
  EXPECT_FALSE(app_->Terminated());
}

// Each way a file can fail: the error box 64759, the end of the program, and
// the indexes stored before the failure stay.
TEST_F(Indexes, FailuresStopAtTheFirstBadFile) {
  struct Case {
    const char* name;
    void (*spoil)(const Indexes&);
    bool words, titles;  // stored afterwards
  };
  const Case cases[] = {
      {"kw.od missing", [](const Indexes& t) { std::filesystem::remove(t.Native("09_data\\kw.od")); }, false, false},
      {"kw.od damaged", [](const Indexes& t) { t.WriteFile("09_data\\kw.od", "not a stream"); }, false, false},
      {"kw.od a DSet", [](const Indexes& t) { t.WriteObject("09_data\\kw.od", test::MakeSet({"A"}).get()); }, false,
       false},
      {"kw.od a null object", [](const Indexes& t) { t.WriteObject("09_data\\kw.od", nullptr); }, false, false},
      {"kwt.od a DSet", [](const Indexes& t) { t.WriteObject("09_data\\kwt.od", test::MakeSet({"A"}).get()); },
       true, false},
      {"kws.od missing", [](const Indexes& t) { std::filesystem::remove(t.Native("09_data\\kws.od")); }, true, true},
      {"kws.od a DMap", [](const Indexes& t) { t.WriteObject("09_data\\kws.od", test::MakeMap({}).get()); }, true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseSearchIndexes();
    dialogs_->boxes.clear();
    app_->terminations = 0;
    WriteIndexes({{"LOVE", "0182"}}, {{"0182", "Of grace"}}, {"THE"});
    c.spoil(*this);

    EXPECT_FALSE(LoadSearchIndexes());
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].kind, "error");
    EXPECT_EQ(dialogs_->boxes[0].title, "Error");
    EXPECT_EQ(dialogs_->boxes[0].text, LoadResString(resAccessError));
    EXPECT_TRUE(app_->Terminated());
    EXPECT_EQ(static_cast<bool>(WordIndex), c.words);
    EXPECT_EQ(static_cast<bool>(TitleIndex), c.titles);
    EXPECT_EQ(StopWords, nullptr);

    // The booklet lines' load fails on the same file with the same text.
    ReleaseSearchIndexes();
    const std::string error = TryLoadSearchIndexes();
    ReleaseSearchIndexes();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(TryLoadBookletIndexes(), error);
    EXPECT_FALSE(WordIndex);
    EXPECT_EQ(static_cast<bool>(TitleIndex), c.titles);
  }
}

TEST_F(Indexes, BookletLoadKeepsTheTitlesButNoWordIndex) {
  WriteIndexes({{"LOVE", "0182"}}, {{"0182", "Of grace"}}, {"THE"});
  EXPECT_EQ(TryLoadBookletIndexes(), "");
  EXPECT_FALSE(WordIndex);
  ASSERT_TRUE(TitleIndex && StopWords);
  EXPECT_EQ(BookletResultLines("0182"), std::vector<std::string>{"0182 Of grace"});
  EXPECT_EQ(test::KeysOf(*StopWords), std::vector<std::string>{"THE"});
}

// The word and title index files are read in place when they have the plain
// layout; every file, plain or not, must load as the object stream reads it:
// the same keys and values, or the same failure.
TEST_F(Indexes, WordIndexLoadsAsTheObjectStreamReadsIt) {
  const auto i32 = [](std::int32_t v) {
    std::string b(4, '\0');
    for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return b;
  };
  const auto str = [&](const std::string& text) {
    return std::string("\x0B\x00", 2) + i32(static_cast<std::int32_t>(text.size())) + text;
  };
  // A DMap record with the given DInternalMap version, count and pair bytes.
  const auto record = [&](std::int32_t version, std::int32_t count, const std::string& pairs) {
    return std::string("\x04" "DMap") + i32(1) + i32(version) + i32(count) + pairs;
  };
  const std::string ab = str("A") + str("0182") + str("B") + str("01830184a");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"plain", record(1, 2, ab)},
      {"no pairs", record(1, 0, "")},
      {"a negative count", record(1, -3, "")},
      {"bytes behind the record", record(1, 2, ab) + "tail"},
      {"keys out of order", record(1, 2, str("B") + str("0183") + str("A") + str("0182"))},
      {"a key twice", record(1, 2, str("A") + str("0183") + str("A") + str("0182"))},
      {"a value of another kind", record(1, 1, str("A") + std::string("\x00\x00", 2) + i32(7))},
      {"a negative length", record(1, 1, str("A") + std::string("\x0B\x00", 2) + i32(-1))},
      {"a key of negative length",
       record(1, 2, std::string("\x0B\x00", 2) + i32(-2) + str("0182") + str("A") + str("0183"))},
      {"a tag word beyond 15", record(1, 1, str("A") + std::string("\x0B\x01", 2) + i32(4) + "0182")},
      {"cut off in a value", record(1, 2, ab).substr(0, record(1, 2, ab).size() - 3)},
      {"more pairs counted than there are", record(1, 3, ab)},
      {"another map version", record(2, 2, ab)},
      {"another class", std::string("\x04" "DSet") + i32(1) + i32(1) + i32(1) + str("A") + i32(0)},
  };
  // The word index and the title index, each read in place or by the object
  // stream; the other files are good.
  for (const bool titles : {false, true}) {
    const std::string path(titles ? kTitleIndexPath : kWordIndexPath);
    for (const auto& c : cases) {
      SCOPED_TRACE(path + ": " + c.name);
      ReleaseSearchIndexes();
      WriteIndexes({{"LOVE", "0182"}}, {{"0182", "Of grace"}}, {"THE"});
      WriteFile(path, c.bytes);
      std::string expectedError;
      std::vector<std::pair<std::string, std::string>> expected;
      try {
        const std::unique_ptr<TObject> object = TObjStream::ReadObjectFromFile(path, 0);
        const auto* map = dynamic_cast<const DMap*>(object.get());
        if (map == nullptr) throw std::runtime_error("no DMap");
        for (const auto& e : *map)
          expected.emplace_back(e.key.AsString(), e.value.Kind() == ValueKind::String ? e.value.AsString() : "");
      } catch (const std::exception& e) {
        expectedError = e.what();
      }
      // The booklet lines' load judges the file as the full load does, and keeps
      // no word index.
      const std::string bookletError = TryLoadBookletIndexes();
      EXPECT_FALSE(WordIndex);
      ReleaseSearchIndexes();
      const std::string error = TryLoadSearchIndexes();
      EXPECT_EQ(bookletError, error);
      const SearchIndex& index = titles ? TitleIndex : WordIndex;
      if (!expectedError.empty()) {
        EXPECT_FALSE(error.empty());
        if (expectedError != "no DMap") {
          // The reader's message, with the file named.
          EXPECT_EQ(error.substr(error.size() - std::min(error.size(), expectedError.size())), expectedError);
        }
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_FALSE(index);
        continue;
      }
      ASSERT_EQ(error, "");
      ASSERT_TRUE(index);
      // The plain layout is the one read in place.
      if (c.bytes == record(1, 2, ab)) {
        EXPECT_EQ(index.Map(), nullptr);
      }
      std::vector<std::pair<std::string, std::string>> loaded;
      for (std::size_t k = 0; k < index.Size(); ++k) {
        loaded.emplace_back(index.Key(k), index.Value(k));
        EXPECT_EQ(index.Find(index.Key(k)), k);
      }
      EXPECT_EQ(loaded, expected);
    }
  }
}

// An index read in place finds what the same index set as a map finds: byte
// order with bytes above 0x7F after the letters, a key that is the start of
// another, keys absent between, before and after the present ones, and
// lookups by text and by value.
TEST_F(Indexes, ReadInPlaceFindsWhatTheMapFinds) {
  const test::Pairs pairs = {{"0182", "Of grace"}, {"0182a", "Of love"}, {"0183", ""}, {"A", "x"}, {"\xC4GYPTEN", "y"}};
  WriteIndexes(pairs, pairs, {"THE"});
  ASSERT_EQ(TryLoadSearchIndexes(), "");
  SearchIndex asMap;
  asMap = test::MakeMap(pairs);
  for (const SearchIndex* placed : {&WordIndex, &TitleIndex}) {
    ASSERT_EQ(placed->Map(), nullptr);
    ASSERT_EQ(placed->Size(), asMap.Size());
    for (const char* key : {"0182", "0182a", "0183", "A", "\xC4GYPTEN", "", "0", "018", "0182b", "0184", "B", "\xC4",
                            "\xFF"}) {
      SCOPED_TRACE(key);
      const std::size_t found = asMap.Find(std::string_view(key));
      EXPECT_EQ(placed->Find(std::string_view(key)), found);
      EXPECT_EQ(placed->Find(StreamValue::FromString(key)), found);
      if (found != SearchIndex::npos) {
        EXPECT_EQ(placed->Value(found), asMap.Value(found));
      }
    }
    EXPECT_EQ(placed->Find(StreamValue()), SearchIndex::npos);  // no string: equals no key
  }
}

// Giving back the pages read changes nothing that a search reads, and the next
// search finds the same.
TEST_F(Indexes, ReleasedPagesReadTheSame) {
  WriteIndexes({{"GRACE", "01820231"}, {"LOVE", "0182"}}, {{"0182", "Of grace"}, {"0231", "Of love"}}, {"THE"});
  ASSERT_TRUE(LoadSearchIndexes());
  const std::vector<std::string> before = RunFulltextSearch("grace").lines;
  ASSERT_EQ(before, (std::vector<std::string>{"0182 Of grace", "0231 Of love"}));
  ReleaseSearchIndexPages();
  EXPECT_EQ(WordIndex.Value(0), "01820231");
  EXPECT_EQ(TitleIndex.Value(1), "Of love");
  EXPECT_EQ(RunFulltextSearch("grace").lines, before);
  ReleaseSearchIndexes();
  ReleaseSearchIndexPages();  // no index: nothing to give back
}

// Once the bytes read while loading are given back, the texts are read from
// the file again in blocks: texts within a block, texts across two blocks,
// lengths across two blocks, all read as they were loaded, and again after a
// second release.
TEST_F(Indexes, TextsReadAgainInBlocksReadAsLoaded) {
  std::vector<std::pair<std::string, std::string>> pairs;
  DMap map;
  for (unsigned n = 0; n < 4000; ++n) {  // some 250 KB: four blocks and more
    char key[16];
    std::snprintf(key, sizeof key, "K%05u", n);
    pairs.emplace_back(key, std::string(n % 97, static_cast<char>('A' + n % 26)));
    map.Insert(StreamValue::FromString(pairs.back().first), StreamValue::FromString(pairs.back().second));
  }
  WriteObject(std::string(kWordIndexPath), &map);
  WriteObject(std::string(kTitleIndexPath), &map);
  WriteObject(std::string(kStopWordsPath), test::MakeSet({}).get());
  ASSERT_EQ(TryLoadSearchIndexes(), "");
  for (int round = 0; round < 2; ++round) {
    ReleaseSearchIndexPages();
    for (const SearchIndex* index : {&WordIndex, &TitleIndex}) {
      ASSERT_EQ(index->Map(), nullptr);
      ASSERT_EQ(index->Size(), pairs.size());
      for (std::size_t k = 0; k < pairs.size(); ++k) {
        ASSERT_EQ(index->Key(k), pairs[k].first);
        ASSERT_EQ(index->Value(k), pairs[k].second) << pairs[k].first;
      }
      EXPECT_EQ(index->Find(std::string_view("K03999")), 3999u);
    }
  }
}

// A large word index gets its block filter from a thread of its own after
// loading; the searches that use it find what the plain scan finds.
TEST_F(Indexes, LargeIndexGetsItsFilterAfterLoading) {
  std::vector<std::pair<std::string, std::string>> pairs;  // distinct four-letter keys
  for (unsigned n = 0; n < KeyBlockFilter::kWorthFromKeys + 1000; ++n) {
    std::string key;
    for (unsigned v = n * 7919 % 456976, i = 0; i < 4; ++i, v /= 26) key.push_back(static_cast<char>('A' + v % 26));
    char number[8];
    std::snprintf(number, sizeof number, "%04u", n % 10000);
    pairs.emplace_back(key, number);
  }
  std::sort(pairs.begin(), pairs.end());
  auto words = std::make_unique<DMap>();
  for (auto& [key, number] : pairs) words->Insert(StreamValue::FromString(key), StreamValue::FromString(number));
  WriteObject(std::string(kWordIndexPath), words.get());
  WriteObject(std::string(kTitleIndexPath), test::MakeMap({}).get());
  WriteObject(std::string(kStopWordsPath), test::MakeSet({}).get());
  ASSERT_EQ(TryLoadSearchIndexes(), "");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (WordIndexFilter() == nullptr && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_NE(WordIndexFilter(), nullptr);
  for (const char* word : {"ABC", "QZ", "ZZZZ", "XAB"}) {
    SCOPED_TRACE(word);
    DSet expected;
    for (const auto& e : *words)
      if (e.key.AsString().find(word) != std::string::npos) expected.Add(e.value.AsString());
    DSet hits;
    CollectWordHits(word, hits);
    EXPECT_EQ(test::KeysOf(hits), test::KeysOf(expected));
  }
  ReleaseSearchIndexes();
  EXPECT_EQ(WordIndexFilter(), nullptr);
}

// Searches read the texts of an index read in place from its file. A file
// that becomes shorter or changes after loading (truncated; on a scratched
// disc, a read error there) ends that search with the load's error box, and
// the program goes on: no signal, no end; a later search reads again.
TEST_F(Indexes, AFileShortenedOrChangedAfterLoadingEndsTheSearchNotTheProgram) {
  const auto shorten = [](const std::filesystem::path& file, std::uintmax_t size) {
    std::filesystem::resize_file(file, size);
  };
  const auto overwrite = [](const std::filesystem::path& file) {
    // Same size, every length 0x7F7F7F7F: texts beyond the file as loaded.
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    const std::string bytes(std::filesystem::file_size(file), '\x7F');
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  };
  struct Case {
    const char* name;
    std::string_view file;
    std::function<void(const std::filesystem::path&)> spoil;
  };
  const Case cases[] = {
      {"kw.od emptied", kWordIndexPath, [&](const std::filesystem::path& f) { shorten(f, 0); }},
      {"kw.od cut short", kWordIndexPath,
       [&](const std::filesystem::path& f) { shorten(f, std::filesystem::file_size(f) - 3); }},
      {"kw.od overwritten", kWordIndexPath, overwrite},
      {"kwt.od emptied", kTitleIndexPath, [&](const std::filesystem::path& f) { shorten(f, 0); }},
      {"kwt.od cut short", kTitleIndexPath,
       [&](const std::filesystem::path& f) { shorten(f, std::filesystem::file_size(f) / 2); }},
      {"kwt.od overwritten", kTitleIndexPath, overwrite},
  };
  const std::vector<std::string> lines = {"0182 Of grace", "0231 Of love"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseSearchIndexes();
    dialogs_->boxes.clear();
    WriteIndexes({{"GRACE", "01820231"}, {"LOVE", "0182"}}, {{"0182", "Of grace"}, {"0231", "Of love"}}, {"THE"});
    ASSERT_TRUE(LoadSearchIndexes());
    ASSERT_EQ(WordIndex.Map(), nullptr);  // both read in place
    ASSERT_EQ(TitleIndex.Map(), nullptr);
    std::vector<std::string> found;
    EXPECT_TRUE(RunIndexSearch([&] { found = RunFulltextSearch("grace").lines; }));
    EXPECT_EQ(found, lines);

    c.spoil(Native(std::string(c.file)));
    try {
      (void)RunFulltextSearch("grace");
      ADD_FAILURE() << "no read error";
    } catch (const ESearchIndexRead& e) {
      EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
    }
    EXPECT_FALSE(RunIndexSearch([&] { found = RunFulltextSearch("grace").lines; }));
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_EQ(dialogs_->boxes[0].kind, "error");
    EXPECT_EQ(dialogs_->boxes[0].text, LoadResString(resAccessError));
    EXPECT_FALSE(app_->Terminated());
    EXPECT_TRUE(WordIndex && TitleIndex && StopWords);  // still loaded

    // The file whole again (the same file, written over): the next search finds as before.
    WriteIndexes({{"GRACE", "01820231"}, {"LOVE", "0182"}}, {{"0182", "Of grace"}, {"0231", "Of love"}}, {"THE"});
    EXPECT_TRUE(RunIndexSearch([&] { found = RunFulltextSearch("grace").lines; }));
    EXPECT_EQ(found, lines);
    EXPECT_EQ(dialogs_->boxes.size(), 1u);
  }
}

// A FIFO, a device or a folder in place of an index file: loading fails at
// once with the file named; opening never waits for a writer.
TEST_F(Indexes, OnlyRegularFilesAreIndexes) {
  struct Kind {
    const char* name;
    const char* reason;
    void (*make)(const std::filesystem::path&);
  };
  const Kind kinds[] = {
      {"a FIFO", "Not a regular file", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to a device", "Not a regular file",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"a folder", "Is a directory", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
  };
  for (const std::string_view file : {kWordIndexPath, kTitleIndexPath, kStopWordsPath}) {
    for (const Kind& kind : kinds) {
      SCOPED_TRACE(std::string(file) + " " + kind.name);
      ReleaseSearchIndexes();
      WriteIndexes({{"LOVE", "0182"}}, {{"0182", "Of grace"}}, {"THE"});
      std::filesystem::remove(Native(std::string(file)));
      kind.make(Native(std::string(file)));
      for (auto load : {&TryLoadSearchIndexes, &TryLoadBookletIndexes}) {
        ReleaseSearchIndexes();
        EXPECT_EQ(load(), "Cannot open file \"" + std::string(file) + "\". " + kind.reason);
      }
      std::filesystem::remove(Native(std::string(file)));
    }
  }
}

TEST_F(Indexes, NoSecondReadAfterAFailurePartWay) {
  WriteIndexes({{"LOVE", "0182"}}, {{"0182", "Of grace"}}, {"THE"});
  std::filesystem::remove(Native("09_data\\kws.od"));
  EXPECT_FALSE(LoadSearchIndexes());
  WriteIndexes({{"GRACE", "0183"}}, {{"0183", "Of love"}}, {"THE"});
  EXPECT_TRUE(LoadSearchIndexes());
  EXPECT_EQ(test::KeysOf(WordIndex), std::vector<std::string>{"LOVE"});
  EXPECT_EQ(StopWords, nullptr);
  EXPECT_EQ(dialogs_->boxes.size(), 1u);
}

TEST_F(Indexes, TryLoadReportsWithoutDialogs) {
  EXPECT_FALSE(TryLoadSearchIndexes().empty());
  EXPECT_TRUE(dialogs_->boxes.empty());
  EXPECT_FALSE(app_->Terminated());
}

TEST(WordKeyScanLayout, KeysSeparatedInOneBuffer) {
  const auto map = test::MakeMap({{"B", ""}, {"A", ""}, {"CC", ""}});
  const WordKeyScan scan(*map);
  EXPECT_EQ(scan.Buffer(), "A\nB\nCC\n");
  EXPECT_EQ(scan.KeyCount(), 3u);
  std::vector<std::size_t> hits;
  scan.ForEachMatchingKey("C", [&](std::size_t k) { hits.push_back(k); });
  EXPECT_EQ(hits, std::vector<std::size_t>{2});
}

// The block-wise scan against a plain per-key search, over keys and words of a
// small alphabet so that matches fall at every place of a block and its tail.
TEST(WordKeyScanLayout, AgreesWithAPlainSearchOfEveryKey) {
  std::uint64_t state = 7;
  const auto next = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<unsigned>(state >> 33);
  };
  for (int round = 0; round < 20; ++round) {
    DMap map;
    std::vector<std::string> keys;
    // Most rounds: a few keys of a small alphabet. Every fourth: thousands of
    // keys over a larger one, so that the filter's blocks lack many pieces
    // and are skipped.
    const bool many = round % 4 == 3;
    const std::string alphabet = many ? "ABCDEFGHIJKLMNOPQRS\xC4" : "ABC\xC4";
    const auto letter = [&] { return alphabet[next() % alphabet.size()]; };
    const unsigned count = many ? 1500 + next() % 1500 : 1 + next() % 60;
    for (unsigned k = 0; k < count; ++k) {
      std::string key;
      const unsigned length = next() % 25;
      for (unsigned i = 0; i < length; ++i) key.push_back(letter());
      map.Insert(StreamValue::FromString(key), StreamValue());
    }
    for (const auto& e : map) keys.push_back(e.key.AsString());
    const WordKeyScan scan(map);
    const KeyBlockFilter filter(scan);
    for (int w = 0; w < 30; ++w) {
      std::string word;
      const unsigned length = 1 + next() % 6;
      const std::string& source = keys[next() % keys.size()];
      if (w % 2 == 0 && source.size() >= length) {
        word = source.substr(next() % (source.size() - length + 1), length);  // a word some key holds
      } else {
        for (unsigned i = 0; i < length; ++i) word.push_back(letter());
      }
      std::vector<std::size_t> expected, found;
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (keys[k].find(word) != std::string::npos) expected.push_back(k);
      scan.ForEachMatchingKey(word, [&](std::size_t k) { found.push_back(k); });
      ASSERT_EQ(found, expected) << "round " << round << " word " << word;
      found.clear();
      scan.ForEachMatchingKey(word, [&](std::size_t k) { found.push_back(k); }, &filter);
      ASSERT_EQ(found, expected) << "with the filter, round " << round << " word " << word;
    }
  }
}

}  // namespace
}  // namespace veridon
