/*
 * Turns the bytes of an HTML page into a title and a set of normalised words. ReadPageText lets
 * libxml2 build a tree, finds the title and body in it with FindElement, and gathers their text as
 * UTF-8 with CollectText. The text is converted to Windows-1252 before it is split or collapsed,
 * because IsWhite tests single bytes of that code page. Apart from the parser's own set-up, no
 * state is shared between calls.
 */
#include "tools/mastering/page_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

#include "platform/ansi.h"
#include "search/wordform.h"

namespace veridon::edition {
namespace {

std::string_view Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// Elements that break the text: a word never runs across their edges.
bool BreaksText(std::string_view tag) {
  static constexpr std::string_view kBlocks[] = {
      "p", "div", "br", "h1", "h2", "h3", "h4", "h5", "h6", "li", "ul", "ol", "dl", "dt", "dd",
      "table", "tr", "td", "th", "caption", "blockquote", "pre", "hr", "center", "address", "form",
      "img", "section", "article", "header", "footer", "nav", "aside", "main", "figure", "figcaption"};
  for (auto b : kBlocks) {
    if (AnsiSameText(tag, b)) return true;
  }
  return false;
}

bool Skipped(std::string_view tag) {
  return AnsiSameText(tag, "script") || AnsiSameText(tag, "style") || AnsiSameText(tag, "noscript");
}

// Walks the node and its following siblings, so callers pass an element's children; passing the
// element itself would also take in the text after it.
void CollectText(const xmlNode* node, std::string& utf8) {
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content != nullptr) utf8 += reinterpret_cast<const char*>(n->content);
    } else if (n->type == XML_ELEMENT_NODE) {
      if (Skipped(Name(n))) continue;
      const bool breaks = BreaksText(Name(n));
      // A space at both edges keeps "one<br>two" as two words, while "<b>o</b>ne" has no break and
      // stays "one". Surplus spaces do no harm, since both users of the text skip runs of white
      // space.
      if (breaks) utf8 += ' ';
      CollectText(n->children, utf8);
      if (breaks) utf8 += ' ';
    }
  }
}

const xmlNode* FindElement(const xmlNode* node, std::string_view tag) {
  for (const xmlNode* n = node; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    if (AnsiSameText(Name(n), tag)) return n;
    if (const xmlNode* inner = FindElement(n->children, tag)) return inner;
  }
  return nullptr;
}

// 0xA0 is the no-break space in Windows-1252. In UTF-8 the same byte can be part of a letter, so
// unconverted text would be cut inside characters.
bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\xA0';
}

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (IsWhite(c)) {
      // A blank is only remembered here and written before the next visible character, so "  A \n
      // B " becomes "A B" with nothing at either end.
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

}  // namespace

void InitHtmlParser() { xmlInitParser(); }

void AddIndexWords(std::string_view text, std::set<std::string>& words) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsWhite(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsWhite(text[i])) ++i;
    // White space at the end of the text leaves an empty run here.
    if (i == start) continue;
    std::string word = NormaliseQueryWord(text.substr(start, i - start));
    if (!word.empty()) words.insert(std::move(word));
  }
}

PageText ReadPageText(std::string_view html, std::string_view name) {
  // No encoding given: the parser takes it from the page's <meta> charset.
  std::unique_ptr<xmlDoc, DocFree> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                     HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!doc) throw EMasteringError("Cannot read the page \"" + std::string(name) + "\"");
  // The root may be null; FindElement then returns null and the page is refused for want of a
  // title.
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  PageText page;
  if (const xmlNode* title = FindElement(root, "title")) {
    std::string utf8;
    CollectText(title->children, utf8);
    page.title = CollapseBlanks(Utf8ToAnsi(utf8));
  }
  if (page.title.empty()) throw EMasteringError("The page \"" + std::string(name) + "\" has no title");
  // A page without a body is accepted and has no words.
  if (const xmlNode* body = FindElement(root, "body")) {
    std::string utf8;
    CollectText(body->children, utf8);
    AddIndexWords(Utf8ToAnsi(utf8), page.words);
  }
  return page;
}

}  // namespace veridon::edition
