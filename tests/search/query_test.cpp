/*
 * Checks the two word searches, full text and theme, stage by stage and then end to end. A full
 * text field becomes normalised words, each word gathers the numbers of every index key containing
 * it, the sets are intersected, and the numbers left are turned into title lines. A theme field is
 * split more loosely, and its words filter a table of entries one after another. SetIndexes
 * supplies the data a full text test needs: number lists by word, titles by number, then the stop
 * words. Theme tests pass their table directly and depend on the global InstallationFailed flag
 * being clear.
 */
#include "search/query.h"
#include "search/query_stages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/state.h"
#include "search/indexes.h"
#include "search_fixture.h"

namespace veridon {
namespace {

using Strings = std::vector<std::string>;
using Query = test::SearchTest;

// Shared by the full text and the theme splitting tests: the raw field text in Windows-1252 bytes,
// and the words expected from it in order, repeats included.
struct WordsCase {
  const char* field;
  Strings words;
};

// Stop words are compared after normalising, so "the" is dropped by THE. In the last case SEARCH
// goes as a stop word and "word(s)" loses its brackets to become WORDS.
TEST_F(Query, FulltextQueryWords) {
  SetIndexes({}, {}, {"UND", "THE", "SEARCH"});
  const WordsCase cases[] = {
      {"", {}},
      {"    ", {}},
      {"well-being", {"WELLBEING"}},
      {"God's love", {"GODS", "LOVE"}},
      {"\xFC" "ber", {"\xDC" "BER"}},            // über
      {"caf\xE9", {"CAF"}},                      // café: É is not in the alphabet
      {"Stra\xDF" "e", {"STRA\xDF" "E"}},        // ß has no capital
      {"love 123", {"LOVE", ""}},                // an empty normal form stays a word
      {"  love   Love ", {"LOVE", "LOVE"}},
      {"the love und", {"LOVE"}},
      {"the und", {}},
      {"love\tfaith", {"LOVEFAITH"}},            // only the blank separates
      {"Enter search word(s)", {"ENTER", "WORDS"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(FulltextQueryWords(c.field), c.words);
  }
}

// Messages follow the order of the words in the field and quote the normal form, not the typed
// one.
TEST_F(Query, FulltextQueryWordsDiagnostics) {
  SetIndexes({}, {}, {"THE"});
  FulltextQueryWords("The love");
  EXPECT_EQ(DiagnosticTexts(), (Strings{"Stopword ignored THE", "Search word: LOVE"}));
}

// "123" normalises to an empty string, which equals the empty stop word and is dropped. Without
// that stop word it stays, as the table above shows, and makes the whole search fail.
TEST_F(Query, EmptyStopWordCatchesEmptyNormalForms) {
  SetIndexes({}, {}, {""});
  EXPECT_EQ(FulltextQueryWords("love 123"), Strings{"LOVE"});
  // but not a word with a character outside the code page: it must find nothing
  EXPECT_EQ(FulltextQueryWords("love \x81re"), (Strings{"LOVE", ""}));
}

// A word matches anywhere inside a key: LOV is found in BELOVED, GLOVES, LOVE and LOVED, so their
// lists merge into one sorted set. The empty word, though a substring of everything, must give no
// hits; otherwise "love 123" would return the hits of "love".
TEST_F(Query, CollectWordHitsMatchesSubstringsOfAllKeys) {
  SetIndexes({{"BELOVED", "0300"}, {"GLOVES", "0231a"}, {"GRACE", "0182"}, {"LOVE", "01820231"}, {"LOVED", "0231"}},
             {}, {});
  struct Case {
    const char* word;
    Strings hits;
  };
  const Case cases[] = {
      {"LOV", {"0182", "0231", "0231a", "0300"}},
      {"LOVE", {"0182", "0231", "0231a", "0300"}},
      {"GRACE", {"0182"}},
      {"E", {"0182", "0231", "0231a", "0300"}},
      {"D", {"0231", "0300"}},
      {"BELOVEDX", {}},
      {"lov", {}},  // case-sensitive bytes
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    DSet hits;
    CollectWordHits(c.word, hits);
    EXPECT_EQ(test::KeysOf(hits), c.hits);
  }
}

// ALAS contains A twice but is reported once, because the search moves on to the next key after a
// match. The data is the key's number list as stored, before it is split.
TEST_F(Query, CollectWordHitsReportsEachMatchingKeyOnce) {
  SetIndexes({{"ALAS", "0001"}, {"BALL", "00020003"}, {"CAT", "0004"}}, {}, {});
  DSet hits;
  CollectWordHits("A", hits);
  const auto records = recorder_->Records();
  // Has to stop the test on a mismatch, since the records are indexed below.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].text, "Adding Result ALAS to result set");
  EXPECT_EQ(records[0].data, "0001");
  EXPECT_TRUE(records[0].hasData);
  EXPECT_EQ(records[1].text, "Adding Result BALL to result set");
  EXPECT_EQ(records[1].data, "00020003");
  EXPECT_EQ(records[2].text, "Adding Result CAT to result set");
}

// The lists split into 0183 and c012, 0182, 0182b and 99, 9999b and 0000. Plain byte order puts
// the short "99" before "9999b" and digits before letters.
TEST_F(Query, CollectWordHitsKeepsMalformedNumbersInByteOrder) {
  SetIndexes({{"AB", "0183c012"}, {"ABC", "01820"}, {"ABCD", "0182b99"}, {"ABCDE", "9999b0000"}}, {}, {});
  DSet hits;
  CollectWordHits("AB", hits);
  EXPECT_EQ(test::KeysOf(hits), (Strings{"0000", "0182", "0182b", "0183", "99", "9999b", "c012"}));
}

// If the keys were searched as one text joined by line feeds, "B\nC" would match across the end of
// AB and the start of CD. Such a hit belongs to no key and must not count.
TEST_F(Query, WordWithTheSeparatorDoesNotSpanKeys) {
  SetIndexes({{"AB", "0001"}, {"CD", "0002"}}, {}, {});
  DSet hits;
  CollectWordHits("B\nC", hits);
  EXPECT_EQ(hits.Size(), 0u);
}

// Numbers are equal only as whole strings, so 0231 and 0231a do not meet. With nothing in common
// the result is an empty set, not null, as it is dereferenced unconditionally.
TEST(Intersection, OrderedMerge) {
  struct Case {
    Strings a, b, both;
  };
  const Case cases[] = {
      {{"0182", "0231", "0231a"}, {"0182", "0231a", "0232"}, {"0182", "0231a"}},
      {{}, {"0182"}, {}},
      {{"0182"}, {}, {}},
      {{"0231"}, {"0231a"}, {}},
      {{"0001", "0002", "0003"}, {"0001", "0002", "0003"}, {"0001", "0002", "0003"}},
  };
  for (const auto& c : cases) {
    DSet a, b;
    for (const auto& n : c.a) a.Add(n);
    for (const auto& n : c.b) b.Add(n);
    EXPECT_EQ(test::KeysOf(*IntersectSets(a, b)), c.both);
  }
}

// The result set of several words is the intersection of each word's hits,
// the numbers that are not four digits (with "a" or "b") included.
TEST_F(Query, ResultSetIsTheIntersectionOfTheWordsHits) {
  // The lists are irregular on purpose. BC also matches ABC, and its own list splits into 0182b,
  // x7c0, 1201 and 83, so the x7 and c012 visible in its text are not numbers of BC.
  SetIndexes({{"AB", "0183c0120182x7"}, {"ABC", "01820"}, {"BC", "0182bx7c0120183"}, {"CD", "c0129999b0183x7"}}, {},
             {});
  const std::vector<Strings> queries = {
      {"AB", "BC"}, {"AB", "CD"}, {"BC", "CD", "AB"}, {"CD", "BC"}, {"AB", "XY"}, {"XY", "AB"}, {"CD"}, {"CD", "CD"},
  };
  for (const Strings& words : queries) {
    SCOPED_TRACE(testing::PrintToString(words));
    // The expected set is built the plain way, by collecting each word separately and intersecting
    // pairwise from the left. FulltextResultSet must agree for any word order, for a repeated word
    // and for one without hits.
    auto expected = std::make_unique<DSet>();
    CollectWordHits(words[0], *expected);
    for (std::size_t i = 1; i < words.size(); ++i) {
      DSet hits;
      CollectWordHits(words[i], hits);
      expected = IntersectSets(*expected, hits);
    }
    EXPECT_EQ(test::KeysOf(*FulltextResultSet(words)), test::KeysOf(*expected));
  }
  // Fixed values, so that the comparison above cannot pass merely because both sides are wrong
  // alike. AB gives 0182, 0183, c012 and x7; CD gives 0183, 9999b, c012 and x7.
  EXPECT_EQ(test::KeysOf(*FulltextResultSet({"AB", "CD"})), (Strings{"0183", "c012", "x7"}));
}

// THE is both an index key and a stop word, and the stop word wins: "the" alone is NoUsableWord
// instead of finding 0182. NoResult means usable words whose intersection is empty. Lines come in
// number order, not in the order of the stored list, where GRACE begins with 1005.
TEST_F(Query, FulltextSearchOutcomes) {
  SetIndexes({{"FAITH", "02310232"}, {"GRACE", "10050231a02310182"}, {"LOVE", "018202310231a0232"},
              {"THE", "0182"}},
             {{"0182", "Of grace"}, {"0231", "Of love"}, {"0231a", "Of faith"}, {"1005", "Of hope"}}, {"THE"});
  using Status = FulltextOutcome::Status;
  struct Case {
    const char* field;
    Status status;
    Strings lines;
  };
  const Case cases[] = {
      {"grace", Status::Found, {"0182 Of grace", "0231 Of love", "0231a Of faith", "1005 Of hope"}},
      {"grace love", Status::Found, {"0182 Of grace", "0231 Of love", "0231a Of faith"}},
      {"love grace", Status::Found, {"0182 Of grace", "0231 Of love", "0231a Of faith"}},
      {"grace love faith", Status::Found, {"0231 Of love"}},
      {"love Love", Status::Found, {"0182 Of grace", "0231 Of love", "0231a Of faith"}},
      {"the grace", Status::Found, {"0182 Of grace", "0231 Of love", "0231a Of faith", "1005 Of hope"}},
      {"the", Status::NoUsableWord, {}},
      {"", Status::NoUsableWord, {}},
      {"   ", Status::NoUsableWord, {}},
      {"hope", Status::NoResult, {}},
      {"love 123", Status::NoResult, {}},
      {"nothing grace", Status::NoResult, {}},
      // A character outside the code page matches nothing, "?" and the letters around it alike.
      {"gr\x81" "ce", Status::NoResult, {}},
      {"\x81" "race love", Status::NoResult, {}},
      // 0232 has no title: a result without lines.
      {"faith love", Status::Found, {"0231 Of love"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const FulltextOutcome outcome = RunFulltextSearch(c.field);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.lines, c.lines);
  }
}

// A repeated word is collected once, but its messages stand once per
// occurrence, in the order of the words, each with its number list.
TEST_F(Query, RepeatedWordsWriteTheirMessagesAgain) {
  // LOVE is also part of GLOVE, so each occurrence of "love" writes two messages, and the
  // differently cased LOVE counts as the same word. Three occurrences and one "grace" give seven
  // records.
  SetIndexes({{"GLOVE", "0300"}, {"GRACE", "0182"}, {"LOVE", "01820231"}}, {{"0182", "Of grace"}}, {});
  const FulltextOutcome outcome = RunFulltextSearch("love grace love LOVE");
  EXPECT_EQ(outcome.lines, Strings{"0182 Of grace"});
  std::vector<std::pair<std::string, std::string>> hits;
  for (const auto& r : recorder_->Records()) {
    // Keeps just the messages that carry a number list, leaving out those without data.
    if (r.hasData) hits.emplace_back(r.text, r.data);
  }
  const std::pair<std::string, std::string> glove{"Adding Result GLOVE to result set", "0300"};
  const std::pair<std::string, std::string> love{"Adding Result LOVE to result set", "01820231"};
  const std::pair<std::string, std::string> grace{"Adding Result GRACE to result set", "0182"};
  EXPECT_EQ(hits, (std::vector<std::pair<std::string, std::string>>{glove, love, grace, glove, love, glove, love}));
}

// The status is decided by the number set, before titles are looked up, so callers must expect
// Found with no lines.
TEST_F(Query, ResultWhoseNumbersAllLackTitlesHasNoLines) {
  SetIndexes({{"LOVE", "0232"}}, {{"0182", "Of grace"}}, {});
  const FulltextOutcome outcome = RunFulltextSearch("love");
  EXPECT_EQ(outcome.status, FulltextOutcome::Status::Found);
  EXPECT_TRUE(outcome.lines.empty());
}

// Unlike full text words, theme words keep their case and punctuation, and stop words play no
// part. Tabs at the ends are trimmed.
TEST(ThemeWords, Split) {
  const WordsCase cases[] = {
      {"  grace  ", {"grace"}},
      {"grace faith", {"grace", "faith"}},
      {" grace   faith ", {"grace", "faith"}},
      {"", {}},
      {"    ", {}},
      {"\tgrace\t", {"grace"}},
      {"Enter search word(s)", {"Enter", "search", "word(s)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ThemeQueryWords(c.field), c.words);
  }
}

// Restores the global flag after each test, even one that ended early on a failed assertion, so
// that a failed installation does not leak into later tests.
class ThemeSearch : public test::SearchTest {
 protected:
  void TearDown() override {
    InstallationFailed.store(false);
    test::SearchTest::TearDown();
  }
  const Strings table_ = {
      "Grace|Love - Faith|01820183",
      "Hope|Of faith and \xFC" "bung|10182000",
      "Grace|Second booklet of grace|0231",
      "Enter|search the words|0300",
      "Why?|Questions \x81|0400",
  };
};

// A null result means the field held no words; an empty one means words were given but no entry
// has them all. Words match as substrings in any order, ignoring case. "Enter search word(s)" ends
// empty because "word(s)" occurs in no entry, while "Enter search" finds the fourth.
TEST_F(ThemeSearch, Results) {
  struct Case {
    const char* field;
    bool present;  // a running result exists
    Strings entries;
  };
  const Case cases[] = {
      {"grace", true, {table_[0], table_[2]}},
      {"  GRACE  ", true, {table_[0], table_[2]}},
      {"grace faith", true, {table_[0]}},
      {" grace faith", true, {table_[0]}},
      {"faith grace", true, {table_[0]}},
      {"0182", true, {table_[0], table_[1]}},  // 1018 2000 holds 0182 across the boundary
      {"\xDC" "BUNG", true, {table_[1]}},      // ANSI upper case on both sides
      {"|", true, table_},
      {"e|s", true, {table_[2]}},              // the separators are part of the entry
      {"nothing", true, {}},
      {"nothing grace", true, {}},
      {"", false, {}},
      {"   ", false, {}},
      {"Enter search word(s)", true, {}},
      {"Enter search", true, {table_[3]}},
      // A character outside the code page matches nothing, not even a "?".
      {"\x81", true, {}},
      {"grace \x81", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    const ThemeResult result = RunThemeSearch(table_, c.field);
    // Stops here on a mismatch; the entries are compared only when a result exists.
    ASSERT_EQ(result != nullptr, c.present);
    if (result) {
      EXPECT_EQ(*result, c.entries);
    }
  }
}

TEST_F(ThemeSearch, RepeatedEntriesAreAllListed) {
  const Strings table = {"Grace|a|0182", "Grace|a|0182", "Hope|b|0183"};
  EXPECT_EQ(*RunThemeSearch(table, "grace a"), (Strings{"Grace|a|0182", "Grace|a|0182"}));
}

// A null running result lets the first word filter the whole table; later words can only narrow
// it. Empty must stay distinct from null, or the third call would start afresh and bring the
// "grace" entries back.
TEST_F(ThemeSearch, LaterWordsKeepOnlyEntriesOfTheRunningResult) {
  ThemeResult running;
  FilterThemeLines(table_, running, "grace");
  ASSERT_TRUE(running);
  EXPECT_EQ(running->size(), 2u);
  FilterThemeLines(table_, running, "hope");  // matches, but not in the running result
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->empty());
  FilterThemeLines(table_, running, "grace");  // an empty running result stays empty
  ASSERT_TRUE(running);
  EXPECT_TRUE(running->empty());
}

TEST_F(ThemeSearch, NothingWhileInstallationFailed) {
  InstallationFailed.store(true);
  EXPECT_EQ(RunThemeSearch(table_, "grace"), nullptr);
  // "x" is not in the table, so any filtering would remove it; its survival shows that the call
  // left the running result alone.
  ThemeResult running = std::make_unique<Strings>(Strings{"x"});
  FilterThemeLines(table_, running, "grace");
  ASSERT_TRUE(running);
  EXPECT_EQ(*running, Strings{"x"});
}

// Only the first two bars separate, so a further one stays in the numbers: "A|b|c|d" gives "c|d".
TEST(ThemeEntry, Split) {
  const auto parts = SplitThemeEntry("Grace|Love - Faith|01820183");
  EXPECT_EQ(parts.title, "Grace");
  EXPECT_EQ(parts.description, "Love - Faith");
  EXPECT_EQ(parts.numbers, "01820183");
  EXPECT_EQ(SplitThemeEntry("||").numbers, "");
  EXPECT_EQ(SplitThemeEntry("A|b|c|d").numbers, "c|d");
}

// Lines keep the order and repeats of the list, where the full text search sorts and merges:
// 0183a, 0182, 0183a yields three lines.
TEST_F(Query, BookletResultLines) {
  SetIndexes({}, {{"0182", "Of grace"}, {"0183", "Of love"}, {"0183a", "Of faith"}}, {});
  EXPECT_EQ(BookletResultLines("01820183"), (Strings{"0182 Of grace", "0183 Of love"}));
  EXPECT_EQ(BookletResultLines("0183a01820183a"), (Strings{"0183a Of faith", "0182 Of grace", "0183a Of faith"}));
  EXPECT_EQ(BookletResultLines("018209990183"), (Strings{"0182 Of grace", "0183 Of love"}));  // 0999 has no title
  EXPECT_EQ(BookletResultLines("0182018"), (Strings{"0182 Of grace"}));  // trailing fragment left
  EXPECT_TRUE(BookletResultLines("").empty());
}

}  // namespace
}  // namespace veridon
