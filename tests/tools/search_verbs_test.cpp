// veridon-cd search and themes, run as the program itself over a small CD.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/Containers.h"
#include "formats/ObjStream.h"
#include "support/run_tool.h"
#include "support/temp_folder.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;

using Result = test::ToolResult;

// Gives each test a fresh small CD with its indexes and theme table, so a test may delete or
// overwrite files without harming the next one.
class SearchVerbs : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterContainerClasses();
    cd_ = dir_.path() / "cd";
    fs::create_directories(cd_ / "09_data");
    fs::create_directories(cd_ / "07_HTML");
    DMap words;
    // Maps an upper-case word to the numbers of its proclamations, written without separators:
    // 018202310231a is 0182, 0231 and 0231a. The literal is split after \xDC because a hex escape
    // takes in every hex digit that follows, and B and E are such digits.
    for (const auto& [k, v] : {std::pair<const char*, const char*>{"FAITH", "02310232"},
                               {"GRACE", "018202310231a"}, {"LOVE", "0182023102310231a"}, {"UND", "0182"},
                               {"\xDC" "BER", "0232"}}) {
      words.Insert(StreamValue::FromString(k), StreamValue::FromString(v));
    }
    DMap titles;
    for (const auto& [k, v] : {std::pair<const char*, const char*>{"0182", "Of grace"}, {"0231", "Of love"},
                               {"0231a", "Of faith"}, {"0232", "\xDC" "ber allem"}}) {
      titles.Insert(StreamValue::FromString(k), StreamValue::FromString(v));
    }
    DSet stop;
    // UND is in the word index too, so only this list can make the search ignore it.
    stop.Add(std::string("UND"));
    TObjStream::WriteObjectToFile((cd_ / "09_data" / "kw.od").string(), &words, 0);
    TObjStream::WriteObjectToFile((cd_ / "09_data" / "kwt.od").string(), &titles, 0);
    TObjStream::WriteObjectToFile((cd_ / "09_data" / "kws.od").string(), &stop, 0);
    // 0999 has no entry among the titles above; the themes test expects it to be left out of the
    // output.
    WriteThemes("1\tGrace\t\t01820231\t#Of grace#\r\n2\tHope\tOf hope and faith...\t02320999\r\n");
  }

  // Replaces the whole file, so a test can put another table in place after SetUp.
  void WriteThemes(const std::string& bytes) const {
    std::ofstream(cd_ / "07_HTML" / "themen.tab", std::ios::binary) << bytes;
  }

  // Returns the exit status and both output streams. The tests expect 0 for a result, 1 for none,
  // and 2 for unreadable data or a wrong command line.
  Result Run(std::vector<std::string> args) const { return test::RunVeridonCd(dir_.path(), std::move(args)); }

  test::TempFolder dir_;
  fs::path cd_;
};

const char* const kNoResult =
    "veridon-cd search: Your search didn't yield any result. Please widen your choice of search words and/or check for spelling "
    "errors then try searching again.\n";

TEST_F(SearchVerbs, SearchPrintsTheResultLines) {
  struct Case {
    const char* text;
    int status;
    std::string out;
    std::string errStart;
  };
  // Several words keep only the proclamations they share: LOVE lists 0182, 0231, 0231 and 0231a,
  // FAITH lists 0231 and 0232, so 0231 remains, and it is printed once although LOVE has it twice.
  // A word without an entry, such as 123, empties the result, while a stop word is passed over
  // unless nothing else is left.
  const Case cases[] = {
      {"grace", 0, "0182 Of grace\n0231 Of love\n0231a Of faith\n", ""},
      {"love FAITH", 0, "0231 Of love\n", ""},
      {"und love", 0, "0182 Of grace\n0231 Of love\n0231a Of faith\n", ""},
      {"\xC3\xBC" "ber", 0, "0232 \xC3\x9C" "ber allem\n", ""},  // über, UTF-8 both ways
      // a character outside Windows-1252 matches nothing (as "?" the rest, "BER", would match)
      {"\xEF\xAC\x81" "ber", 1, "", kNoResult},  // ﬁber
      {"\xC3\xBC" "ber \xC4\x80", 1, "", kNoResult},
      {"hope", 1, "", kNoResult},
      {"love 123", 1, "", kNoResult},
      {"und", 1, "", "veridon-cd search: Your search words cannot be used for this search."},
      {"   ", 1, "", "veridon-cd search: Your search words cannot be used for this search."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Result r = Run({"search", cd_.string(), c.text});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart);
    // Every text begins with the empty string, so an expected empty stderr needs a check of its
    // own.
    if (c.errStart.empty()) {
      EXPECT_EQ(r.err, "");
    }
  }
}

TEST_F(SearchVerbs, ThemesPrintsBookletsWithTheirProclamations) {
  const Result r = Run({"themes", cd_.string(), "of"});
  EXPECT_EQ(r.status, 0);
  // Grace has "of" only in its last field and Hope only in its third, so both fields are searched,
  // and without regard to case.
  EXPECT_EQ(r.out, "Grace\n  0182 Of grace\n  0231 Of love\nHope\n  0232 \xC3\x9C" "ber allem\n");

  // A character outside Windows-1252 matches nothing, not the booklet with "?" in its title.
  WriteThemes("1\tWhy?\t\t0182\r\n");
  for (const char* text : {"charity", "\xC4\x80"}) {  // Ā
    const Result none = Run({"themes", cd_.string(), text});
    EXPECT_EQ(none.status, 1) << text;
    EXPECT_EQ(none.out, "") << text;
    // Both verbs give the same message after their own name, so the name of the search is cut off
    // and replaced.
    EXPECT_EQ(none.err, "veridon-cd themes: " + std::string(kNoResult).substr(std::strlen("veridon-cd search: ")));
  }
}

TEST_F(SearchVerbs, VerboseSendsTheDiagnosticsToStderr) {
  const Result r = Run({"search", "--verbose", cd_.string(), "und grace"});
  EXPECT_EQ(r.status, 0);
  // The numbers appear as one string, just as the index stores them.
  EXPECT_EQ(r.err,
            "Stopword ignored UND\nSearch word: GRACE\nAdding Result GRACE to result set\t018202310231a\n");
  EXPECT_EQ(Run({"search", cd_.string(), "und grace"}).err, "");
}

// --json: one object on stdout in the documented shape, also when nothing is
// found (exit 1, nothing on stderr); text outside ASCII as UTF-8.
TEST_F(SearchVerbs, JsonOfBothSearches) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
  } const cases[] = {
      {{"search", "love faith"}, 0,
       "{\n  \"outcome\": \"found\",\n  \"proclamations\": [\n    {\"number\": \"0231\", \"title\": \"Of love\"}\n  ]\n}\n"},
      {{"search", "\xC3\xBC" "ber"}, 0,
       "{\n  \"outcome\": \"found\",\n  \"proclamations\": [\n    {\"number\": \"0232\", \"title\": \"\xC3\x9C"
       "ber allem\"}\n  ]\n}\n"},
      {{"search", "hope"}, 1, "{\n  \"outcome\": \"no_result\",\n  \"proclamations\": []\n}\n"},
      {{"search", "und"}, 1, "{\n  \"outcome\": \"no_usable_word\",\n  \"proclamations\": []\n}\n"},
      {{"themes", "hope"}, 0,
       "{\n  \"outcome\": \"found\",\n  \"booklets\": [\n    {\n      \"title\": \"Hope\",\n"
       "      \"description\": \"Of hope and faith\",\n      \"proclamations\": [\n"
       "        {\"number\": \"0232\", \"title\": \"\xC3\x9C" "ber allem\"}\n      ]\n    }\n  ]\n}\n"},
      {{"themes", "charity"}, 1, "{\n  \"outcome\": \"no_result\",\n  \"booklets\": []\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Result r = Run({c.args[0], cd_.string(), c.args[1], "--json"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
  // A booklet whose numbers have no title keeps an empty list.
  WriteThemes("1\tLost\t\t0999\r\n");
  EXPECT_EQ(Run({"themes", cd_.string(), "lost", "--json"}).out,
            "{\n  \"outcome\": \"found\",\n  \"booklets\": [\n    {\n      \"title\": \"Lost\",\n"
            "      \"description\": \"\",\n      \"proclamations\": []\n    }\n  ]\n}\n");
}

TEST_F(SearchVerbs, DoubleDashEndsTheOptions) {
  // After "--", "--verbose" is the text to search, not the option.
  const Result r = Run({"search", cd_.string(), "--", "--verbose"});
  // Taken as an option, it would leave the command without a text, which ends with status 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kNoResult);
}

TEST_F(SearchVerbs, UnreadableIndexesAndThemeTable) {
  // The other indexes stay readable: one missing file is enough to stop the search.
  fs::remove(cd_ / "09_data" / "kws.od");
  const Result r = Run({"search", cd_.string(), "grace"});
  EXPECT_EQ(r.status, 2);
  // The menu's message on one line, followed by the reason it does not show.
  EXPECT_EQ(r.err.rfind("veridon-cd search: An access error has occured. The selected revelation couldn't be read "
                        "from your CD. Please clean the CD with a soft tissue and try again. (",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("kws.od"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  // themes fails on the missing index as well, though its own table is still there.
  EXPECT_EQ(Run({"themes", cd_.string(), "grace"}).status, 2);

  // An unreadable theme table is unreadable search data like the indexes.
  fs::remove(cd_ / "07_HTML" / "themen.tab");
  const Result themes = Run({"themes", cd_.string(), "grace"});
  EXPECT_EQ(themes.status, 2);
  // kws.od is still missing at this point, so the theme table has to be the one reported first.
  EXPECT_EQ(themes.err, "veridon-cd themes: cannot read the theme table 07_HTML\\themen.tab: File not found\n");
}

// A FIFO in place of an index file: both verbs end at once, with the file
// named, instead of waiting for a writer.
TEST_F(SearchVerbs, AnIndexThatIsAFifoIsUnreadable) {
  for (const char* name : {"kw.od", "kwt.od", "kws.od"}) {
    const fs::path file = cd_ / "09_data" / name;
    const fs::path saved = dir_.path() / name;
    fs::rename(file, saved);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    for (const char* verb : {"search", "themes"}) {
      const Result r = Run({verb, cd_.string(), "grace"});
      EXPECT_EQ(r.status, 2) << verb << " " << name;
      EXPECT_NE(r.err.find(std::string("09_data\\") + name + "\". Not a regular file)"), std::string::npos) << r.err;
    }
    fs::remove(file);
    fs::rename(saved, file);
  }
}

// The word index shortened between two searches (a disc that cannot be read
// there): the second search reports it as unreadable data.
TEST_F(SearchVerbs, AnIndexShortenedBetweenTwoSearchesIsUnreadable) {
  EXPECT_EQ(Run({"search", cd_.string(), "grace"}).status, 0);
  fs::resize_file(cd_ / "09_data" / "kw.od", fs::file_size(cd_ / "09_data" / "kw.od") / 2);
  const Result r = Run({"search", cd_.string(), "grace"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("veridon-cd search: An access error has occured.", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("09_data\\kw.od"), std::string::npos) << r.err;
}

// Proclamations found of which the title index names none (here a title
// index whose count is negative, which reads as empty): said plainly, not an
// empty success.
TEST_F(SearchVerbs, FoundWithoutAnyTitleIsSaid) {
  const std::string negativeCount("\x04" "DMap\x01\0\0\0\x01\0\0\0\xFB\xFF\xFF\xFF", 17);
  std::ofstream(cd_ / "09_data" / "kwt.od", std::ios::binary) << negativeCount;
  const Result r = Run({"search", cd_.string(), "grace"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "veridon-cd search: 3 proclamations found, but 09_data\\kwt.od has a title for none of them\n");
  const Result json = Run({"search", cd_.string(), "grace", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out, "{\n  \"outcome\": \"no_titles\",\n  \"proclamations\": []\n}\n");
  EXPECT_EQ(json.err, "");
}

TEST_F(SearchVerbs, CdRootThatCannotBeEnteredIsAnUnreadableCd) {
  for (const char* verb : {"search", "themes"}) {
    const Result r = Run({verb, (cd_ / "missing").string(), "grace"});
    EXPECT_EQ(r.status, 2) << verb;
    EXPECT_NE(r.err.find("cannot enter the CD root"), std::string::npos) << r.err;
  }
}

TEST_F(SearchVerbs, WrongCommandLine) {
  // The root is given but the text is not, which counts as a wrong command line and not as an
  // empty search.
  EXPECT_EQ(Run({"search", cd_.string()}).status, 2);
  EXPECT_EQ(Run({"themes"}).status, 2);
}

}  // namespace
}  // namespace veridon
