/*
 * Feeds small HTML pages held in memory to ReadPageText and checks the title and word set it
 * returns, or the EMasteringError it throws. One test walks a table of pages with their expected
 * results; the other passes pages that have no usable title. Expected text is written as
 * Windows-1252 bytes, whatever charset the page declares.
 */
#include "tools/mastering/page_text.h"

#include <gtest/gtest.h>

namespace veridon::edition {
namespace {

using Words = std::set<std::string>;

struct PageCase {
  const char* what;
  std::string html;
  std::string title;
  // Being a set, this ignores word order and repeats, so a row cannot check either.
  Words words;
};

// The charset is only declared, not applied: the caller must pass head and body already encoded in
// it.
std::string Page(std::string_view charset, std::string_view head, std::string_view body) {
  return "<!DOCTYPE html><html><head><meta charset=\"" + std::string(charset) + "\">" + std::string(head) +
         "</head><body>" + std::string(body) + "</body></html>";
}

TEST(PageText, ReadsTitleAndBodyWordsInTheirNormalForm) {
  // Literals are split after a hex escape because "\xDCbe" would take b and e as further hex
  // digits. In the first two rows, byte FC and the UTF-8 pair C3 BC both become DC, while DF stays
  // unchanged in upper-cased words.
  const PageCase cases[] = {
      {"Windows-1252 page", Page("windows-1252", "<title>\xDC" "ber Gnade</title>", "<p>\xFC" "ber Gr\xF6\xDF" "e</p>"),
       "\xDC" "ber Gnade", {"\xDC" "BER", "GR\xD6\xDF" "E"}},
      {"UTF-8 page, same words", Page("utf-8", "<title>\xC3\x9C" "ber Gnade</title>", "<p>\xC3\xBC" "ber Gr\xC3\xB6\xC3\x9F" "e</p>"),
       "\xDC" "ber Gnade", {"\xDC" "BER", "GR\xD6\xDF" "E"}},
      {"old-style http-equiv charset",
       "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
       "<title>T</title></head><body>S\xFC\xDF</body></html>",
       "T", {"S\xDC\xDF"}},
      {"punctuation and digits go, apostrophes and hyphens join",
       Page("windows-1252", "<title>t</title>", "God's well-being, given 1998!"), "t", {"GODS", "WELLBEING", "GIVEN"}},
      {"inline markup stays in the word, blocks break it",
       Page("windows-1252", "<title>t</title>", "<p>Gr<b>a</b>ce</p><p>love</p><div>peace</div>hope<br>joy"),
       "t", {"GRACE", "LOVE", "PEACE", "HOPE", "JOY"}},
      {"no-break spaces and entities", Page("windows-1252", "<title>t</title>", "light&nbsp;dawn &Auml;cker"), "t",
       {"LIGHT", "DAWN", "\xC4" "CKER"}},
      {"scripts, styles and the title are not body text",
       Page("windows-1252", "<title>Only Title</title><style>p { x: y }</style>", "<script>var a;</script>body"),
       "Only Title", {"BODY"}},
      {"title blanks collapsed", Page("windows-1252", "<title>\n  The   Open\tDoor </title>", ""), "The Open Door", {}},
  };
  for (const auto& c : cases) {
    const PageText page = ReadPageText(c.html, "page.html");
    EXPECT_EQ(page.title, c.title) << c.what;
    EXPECT_EQ(page.words, c.words) << c.what;
  }
}

TEST(PageText, APageWithoutATitleIsAFaultNamingThePage) {
  // A title of blanks alone must fail just like an absent one.
  for (const std::string& html : {Page("windows-1252", "", "text"), Page("windows-1252", "<title>  </title>", "text")}) {
    try {
      ReadPageText(html, "07_HTML\\0\\0182.html");
      ADD_FAILURE() << "no fault for " << html;
    } catch (const EMasteringError& e) {
      // The doubled backslashes are single ones in the string, so the message must contain the
      // path exactly as passed.
      EXPECT_NE(std::string(e.what()).find("07_HTML\\0\\0182.html"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace veridon::edition
