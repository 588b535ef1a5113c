/*
 * Joins whole PDF documents held in memory by copying their objects as text under new numbers.
 * ReadPart goes from the end of a part to its cross-reference table, checks the form and loads the
 * objects in use; a stream's length may load a further object on the way. JoinPdfDocuments then
 * numbers the objects of all parts, copies them with AppendRenumbered and writes one page tree,
 * one catalog and one table around them. Tokens and parts are positions in and views of the input
 * strings, which have to outlive them. What does not fit the expected form ends in Fail as an
 * EPdfJoinError.
 */
#include "tools/mastering/pdf_join.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

namespace veridon::edition {
namespace {

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

[[noreturn]] void Fail(const std::string& what) { throw EPdfJoinError("Cannot join PDF parts: " + what); }

enum class Kind { kRegular, kName, kString, kOpenDict, kCloseDict, kOther, kEnd };

struct Token {
  Kind kind;
  std::size_t begin, end;  // in the document
};

// The tokens of a document from a position on. Strings and comments are
// passed over as a whole, so that what they hold is never taken for a
// keyword or a reference.
class Lexer {
 public:
  Lexer(std::string_view doc, std::size_t pos) : doc_(doc), pos_(pos) {}
  std::size_t pos() const { return pos_; }
  void set_pos(std::size_t pos) { pos_ = pos; }

  Token Next() {
    for (;;) {
      while (pos_ < doc_.size() && IsWhite(doc_[pos_])) ++pos_;
      if (pos_ < doc_.size() && doc_[pos_] == '%') {
        while (pos_ < doc_.size() && doc_[pos_] != '\n' && doc_[pos_] != '\r') ++pos_;
        continue;
      }
      break;
    }
    const std::size_t begin = pos_;
    if (pos_ >= doc_.size()) return {Kind::kEnd, begin, begin};
    const char c = doc_[pos_];
    if (c == '(') {
      int depth = 0;
      while (pos_ < doc_.size()) {
        const char d = doc_[pos_++];
        // An escaped character is passed over unseen, so "\)" does not close the string. A
        // backslash as the last byte puts pos_ beyond the end; the loop then stops and the string
        // counts as unfinished.
        if (d == '\\') {
          ++pos_;
        } else if (d == '(') {
          // The opening parenthesis is counted here too: "(a(b)c)" goes 1, 2, 1, 0 and ends at the
          // last one.
          ++depth;
        } else if (d == ')' && --depth == 0) {
          return {Kind::kString, begin, pos_};
        }
      }
      Fail("a string without its end");
    }
    if (c == '<' || c == '>') {
      // Two of a kind open or close a dictionary; a single '<' starts a hex string, which cannot
      // nest and so ends at the next '>'.
      if (pos_ + 1 < doc_.size() && doc_[pos_ + 1] == c) {
        pos_ += 2;
        return {c == '<' ? Kind::kOpenDict : Kind::kCloseDict, begin, pos_};
      }
      if (c == '>') Fail("a stray '>'");
      const std::size_t close = doc_.find('>', pos_);
      if (close == std::string_view::npos) Fail("a hex string without its end");
      pos_ = close + 1;
      return {Kind::kString, begin, pos_};
    }
    if (c == '/') {
      ++pos_;
      while (pos_ < doc_.size() && !IsWhite(doc_[pos_]) && !IsDelimiter(doc_[pos_])) ++pos_;
      return {Kind::kName, begin, pos_};
    }
    if (IsDelimiter(c)) {
      ++pos_;
      return {Kind::kOther, begin, pos_};
    }
    while (pos_ < doc_.size() && !IsWhite(doc_[pos_]) && !IsDelimiter(doc_[pos_])) ++pos_;
    return {Kind::kRegular, begin, pos_};
  }

 private:
  std::string_view doc_;
  std::size_t pos_;
};

// The whole token has to be decimal digits that fit: "0000000015" from the table gives 15, while
// "1.5", "-3" and a number too large give nothing.
std::optional<std::size_t> Integer(std::string_view doc, const Token& t) {
  if (t.kind != Kind::kRegular) return std::nullopt;
  std::size_t value = 0;
  const char* first = doc.data() + t.begin;
  const char* last = doc.data() + t.end;
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

std::string_view Text(std::string_view doc, const Token& t) { return doc.substr(t.begin, t.end - t.begin); }

// One indirect object of a part: where its body (after "N G obj") starts,
// where the part of it that may hold references ends (at "stream" or
// "endobj"), and where the whole object ends (after "endobj").
struct Object {
  std::size_t number = 0;
  std::size_t offset = 0;
  std::size_t body = 0, refsEnd = 0, end = 0;
  std::vector<Token> tokens;  // of the body up to refsEnd
};

// One input document taken apart. A map's elements stay where they are when others are added, so
// the references that Load returns remain valid while further objects are loaded.
struct Part {
  std::string_view doc;
  std::map<std::size_t, std::size_t> offsets;  // object number -> offset, objects in use
  std::map<std::size_t, Object> objects;
  std::size_t root = 0, info = 0, pages = 0;
  std::vector<std::size_t> kids;
};

// The value of a direct whole number, or of "N 0 R" naming an object that
// holds one.
std::size_t LengthValue(Part& part, const std::vector<Token>& t, std::size_t i);

// Declared ahead because ParseObject, LengthValue and Load call one another: a stream's length may
// stand in an object of its own.
Object& Load(Part& part, std::size_t number);
std::optional<std::size_t> KeyAt(std::string_view doc, const std::vector<Token>& t, std::string_view key);

// Collects the tokens of the body up to endobj or stream. Stream data are skipped by their length
// and not read as tokens, since their bytes could look like keywords or brackets.
Object ParseObject(Part& part, std::size_t number, std::size_t offset) {
  std::string_view doc = part.doc;
  Object o;
  o.number = number;
  o.offset = offset;
  Lexer lex(doc, offset);
  const Token n = lex.Next(), g = lex.Next(), obj = lex.Next();
  if (Integer(doc, n) != number || Integer(doc, g) != 0u || Text(doc, obj) != "obj") {
    Fail("object " + std::to_string(number) + " is not where the cross-reference table says");
  }
  o.body = obj.end;
  int depth = 0;
  for (;;) {
    const std::size_t before = lex.pos();
    const Token t = lex.Next();
    if (t.kind == Kind::kEnd) Fail("object " + std::to_string(number) + " has no end");
    if (t.kind == Kind::kOpenDict) ++depth;
    if (t.kind == Kind::kCloseDict) --depth;
    const std::string_view text = Text(doc, t);
    if (t.kind == Kind::kRegular && text == "endobj") {
      o.refsEnd = before;
      o.end = t.end;
      return o;
    }
    if (t.kind == Kind::kRegular && text == "stream") {
      o.refsEnd = before;
      std::optional<std::size_t> length;
      if (const auto at = KeyAt(doc, o.tokens, "/Length")) length = LengthValue(part, o.tokens, *at);
      if (!length) Fail("a stream without its length in object " + std::to_string(number));
      std::size_t data = t.end;
      if (data < doc.size() && doc[data] == '\r') ++data;
      if (data < doc.size() && doc[data] == '\n') ++data;
      if (data + *length > doc.size()) Fail("a stream beyond the end of the part");
      lex.set_pos(data + *length);
      // After the data, blanks aside, these two keywords have to follow; with a length that is too
      // short or too long some other text would be read here.
      const Token endstream = lex.Next();
      const Token endobj = lex.Next();
      if (Text(doc, endstream) != "endstream" || Text(doc, endobj) != "endobj") {
        Fail("the stream of object " + std::to_string(number) + " does not end at its length");
      }
      o.end = endobj.end;
      return o;
    }
    o.tokens.push_back(t);
  }
}

Object& Load(Part& part, std::size_t number) {
  auto it = part.objects.find(number);
  if (it != part.objects.end()) return it->second;
  auto offset = part.offsets.find(number);
  if (offset == part.offsets.end()) Fail("a reference to object " + std::to_string(number) + ", which is not there");
  // Parsed into a local first, since a stream's length may load another object into the same map;
  // only a complete object is entered.
  Object o = ParseObject(part, number, offset->second);
  return part.objects.emplace(number, std::move(o)).first->second;
}

// The object number of a reference "N 0 R" at tokens i, i+1, i+2.
std::optional<std::size_t> Reference(std::string_view doc, const std::vector<Token>& t, std::size_t i) {
  if (i + 2 >= t.size()) return std::nullopt;
  const auto n = Integer(doc, t[i]);
  if (!n || Integer(doc, t[i + 1]) != 0u || Text(doc, t[i + 2]) != "R") return std::nullopt;
  return n;
}

std::size_t LengthValue(Part& part, const std::vector<Token>& t, std::size_t i) {
  // The reference is tried first: in "12 0 R" the first token alone would pass for a length of 12.
  if (const auto ref = Reference(part.doc, t, i)) {
    Object& held = Load(part, *ref);
    if (held.tokens.size() != 1 || !Integer(part.doc, held.tokens[0])) Fail("a stream length that is not a number");
    return *Integer(part.doc, held.tokens[0]);
  }
  if (i < t.size()) {
    if (const auto n = Integer(part.doc, t[i])) return *n;
  }
  Fail("a stream length that is not a number");
}

// The index after the value that starts at tokens[i].
std::size_t SkipValue(std::string_view doc, const std::vector<Token>& t, std::size_t i) {
  if (i >= t.size()) return i;
  // A reference is one value of three tokens; stepping by one would take its "0" for the next key.
  if (Reference(doc, t, i)) return i + 3;
  const bool dict = t[i].kind == Kind::kOpenDict, array = Text(doc, t[i]) == "[";
  if (!dict && !array) return i + 1;
  // Dictionaries and arrays share one count: "[ << /A 1 >> ]" goes 1, 2, 1, 0, and the index after
  // the last bracket is returned.
  int depth = 0;
  for (; i < t.size(); ++i) {
    if (t[i].kind == Kind::kOpenDict || Text(doc, t[i]) == "[") ++depth;
    if ((t[i].kind == Kind::kCloseDict || Text(doc, t[i]) == "]") && --depth == 0) return i + 1;
  }
  Fail("a dictionary or array without its end");
}

// The names that are keys of the dictionary the tokens start with.
std::vector<std::string_view> Keys(std::string_view doc, const std::vector<Token>& t) {
  std::vector<std::string_view> keys;
  if (t.empty() || t[0].kind != Kind::kOpenDict) Fail("an object that is not a dictionary");
  std::size_t i = 1;
  while (i < t.size() && t[i].kind != Kind::kCloseDict) {
    if (t[i].kind != Kind::kName) Fail("a dictionary key that is not a name");
    keys.push_back(Text(doc, t[i]));
    i = SkipValue(doc, t, i + 1);
  }
  return keys;
}

// Where the value of `key` starts in the dictionary the tokens start with.
std::optional<std::size_t> KeyAt(std::string_view doc, const std::vector<Token>& t, std::string_view key) {
  if (t.empty() || t[0].kind != Kind::kOpenDict) return std::nullopt;
  // Steps from key to key over whole values, so keys of inner dictionaries are not found. In "<<
  // /Type /Page /Parent 3 0 R >>" the value of /Parent is token 4. The index returned may lie past
  // the last token, so callers have to test it.
  std::size_t i = 1;
  while (i < t.size() && t[i].kind == Kind::kName) {
    if (Text(doc, t[i]) == key) return i + 1;
    i = SkipValue(doc, t, i + 1);
  }
  return std::nullopt;
}

std::size_t RefAfter(const Part& part, const std::vector<Token>& t, std::string_view key, std::string_view what) {
  const auto at = KeyAt(part.doc, t, key);
  const auto ref = at ? Reference(part.doc, t, *at) : std::nullopt;
  if (!ref) Fail(std::string(what) + " without " + std::string(key));
  return *ref;
}

bool HasType(const Part& part, const Object& o, std::string_view type) {
  const auto at = KeyAt(part.doc, o.tokens, "/Type");
  // The index is tested because a key may be the last token. The text is compared whole, so
  // "/Pages" does not pass for "/Page".
  return at && *at < o.tokens.size() && Text(part.doc, o.tokens[*at]) == type;
}

// Reads and checks one part. JoinPdfDocuments writes the trailer and the catalog anew, so an
// unexpected key in them is refused here rather than lost.
Part ReadPart(std::string_view doc) {
  Part part;
  part.doc = doc;
  if (!doc.starts_with("%PDF-")) Fail("a part that is not a PDF");
  const std::size_t sx = doc.rfind("startxref");
  if (sx == std::string_view::npos) Fail("a part without startxref");
  Lexer lex(doc, sx + 9);
  const auto xrefAt = Integer(doc, lex.Next());
  if (!xrefAt || *xrefAt >= doc.size()) Fail("a part whose startxref is not a position in it");
  lex.set_pos(*xrefAt);
  if (Text(doc, lex.Next()) != "xref") Fail("a part without a classic cross-reference table");
  Token t = lex.Next();
  // Each section starts with its first object number and its count, as in "4 3" for objects 4, 5
  // and 6. A table that breaks off gives a token that is no number, and so fails instead of
  // looping.
  while (Text(doc, t) != "trailer") {
    const auto first = Integer(doc, t);
    const auto count = Integer(doc, lex.Next());
    if (!first || !count) Fail("a damaged cross-reference table");
    for (std::size_t i = 0; i < *count; ++i) {
      const auto offset = Integer(doc, lex.Next());
      const auto gen = Integer(doc, lex.Next());
      const std::string_view kind = Text(doc, lex.Next());
      if (!offset || !gen || (kind != "n" && kind != "f")) Fail("a damaged cross-reference table");
      if (kind == "n") {
        if (*gen != 0) Fail("an object of a later generation");
        part.offsets[*first + i] = *offset;
      }
    }
    t = lex.Next();
  }
  std::vector<Token> trailer;
  for (int depth = 0;;) {
    const Token tok = lex.Next();
    if (tok.kind == Kind::kEnd) Fail("a trailer without its end");
    trailer.push_back(tok);
    if (tok.kind == Kind::kOpenDict) ++depth;
    if (tok.kind == Kind::kCloseDict && --depth == 0) break;
  }
  // /Prev would mean an earlier table and /Encrypt encrypted strings and streams, neither of which
  // is handled here.
  for (std::string_view key : Keys(doc, trailer)) {
    if (key != "/Size" && key != "/Root" && key != "/Info") Fail("a trailer with " + std::string(key));
  }
  part.root = RefAfter(part, trailer, "/Root", "a trailer");
  part.info = RefAfter(part, trailer, "/Info", "a trailer");

  const Object& catalog = Load(part, part.root);
  for (std::string_view key : Keys(doc, catalog.tokens)) {
    if (key != "/Type" && key != "/Pages") Fail("a catalog with " + std::string(key));
  }
  part.pages = RefAfter(part, catalog.tokens, "/Pages", "a catalog");
  const Object& pages = Load(part, part.pages);
  if (!HasType(part, pages, "/Pages")) Fail("a page tree that is not one");
  const auto kids = KeyAt(doc, pages.tokens, "/Kids");
  if (!kids || *kids >= pages.tokens.size() || Text(doc, pages.tokens[*kids]) != "[") Fail("a page tree without /Kids");
  for (std::size_t i = *kids + 1; i < pages.tokens.size() && Text(doc, pages.tokens[i]) != "]"; i += 3) {
    const auto ref = Reference(doc, pages.tokens, i);
    if (!ref) Fail("a page tree's /Kids that are not references");
    part.kids.push_back(*ref);
  }
  // One level only, because the join replaces just this one tree node; a page's /Parent has to
  // name it, so that it can be led to the new tree.
  for (std::size_t kid : part.kids) {
    const Object& page = Load(part, kid);
    if (!HasType(part, page, "/Page")) Fail("a page tree of more than one level");
    if (RefAfter(part, page.tokens, "/Parent", "a page") != part.pages) Fail("a page of another page tree");
  }
  // Loads what the checks above have not touched, fonts and contents for instance, since the join
  // takes its objects from part.objects.
  for (const auto& [number, offset] : part.offsets) Load(part, number);
  return part;
}

void AppendNumber(std::string& out, std::size_t n) { out += std::to_string(n); }

// The object's text from its body on, with every reference renumbered.
void AppendRenumbered(std::string& out, const Part& part, const Object& o,
                      const std::map<std::size_t, std::size_t>& numbers) {
  std::size_t copied = o.body;
  for (std::size_t i = 0; i < o.tokens.size(); ++i) {
    const auto ref = Reference(part.doc, o.tokens, i);
    if (!ref) continue;
    const auto it = numbers.find(*ref);
    if (it == numbers.end()) Fail("a reference to object " + std::to_string(*ref) + ", which is not there");
    // Only the number is replaced, the rest is copied with the next stretch: with 3 becoming 1,
    // "/Parent 3 0 R" turns into "/Parent 1 0 R".
    out.append(part.doc.substr(copied, o.tokens[i].begin - copied));
    AppendNumber(out, it->second);
    copied = o.tokens[i].end;
    i += 2;
  }
  // Takes in stream data byte for byte, so that the stream's length still holds.
  out.append(part.doc.substr(copied, o.end - copied));
  out += '\n';
}

}  // namespace

std::string JoinPdfDocuments(const std::vector<std::string>& texts) {
  if (texts.empty()) Fail("no parts");
  std::vector<Part> parts;
  parts.reserve(texts.size());
  for (const std::string& text : texts) parts.push_back(ReadPart(text));

  // New numbers: 1 the page tree, then the parts' objects in the order they
  // stand in their files, then the information and the catalog.
  const std::size_t kPages = 1;
  std::size_t next = 2;
  std::vector<std::map<std::size_t, std::size_t>> numbers(parts.size());
  std::vector<std::vector<const Object*>> kept(parts.size());
  for (std::size_t p = 0; p < parts.size(); ++p) {
    // Catalog, page tree and information are left out: the joined document has one of each,
    // written after the parts' objects.
    for (const auto& [number, object] : parts[p].objects) {
      if (number == parts[p].root || number == parts[p].pages || number == parts[p].info) continue;
      kept[p].push_back(&object);
    }
    std::sort(kept[p].begin(), kept[p].end(), [](const Object* a, const Object* b) { return a->offset < b->offset; });
    for (const Object* o : kept[p]) numbers[p][o->number] = next++;
    // Each old page tree leads to the new one, which turns the /Parent of each page into "1 0 R".
    numbers[p][parts[p].pages] = kPages;
  }
  const std::size_t info = next++, catalog = next++;
  for (auto& n : numbers) n[parts[0].root] = catalog;
  numbers[0][parts[0].info] = info;

  std::string out;
  std::size_t size = 0;
  for (const Part& part : parts) size += part.doc.size();
  out.reserve(size + 64 * 1024);
  // What stands before the first object is the file's header. A part has at least one object, as
  // ReadPart has loaded its catalog.
  const std::size_t firstObject =
      std::min_element(parts[0].offsets.begin(), parts[0].offsets.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; })->second;
  out.append(parts[0].doc.substr(0, firstObject));  // "%PDF-1.5" and the line of binary characters
  std::vector<std::size_t> offsets(next, 0);
  auto begin = [&](std::size_t number) {
    // Noted before the object is written: the table has to name the position of its number.
    offsets[number] = out.size();
    AppendNumber(out, number);
    out += " 0 obj";
  };
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (const Object* o : kept[p]) {
      begin(numbers[p].at(o->number));
      AppendRenumbered(out, parts[p], *o, numbers[p]);
    }
  }
  std::size_t pageCount = 0;
  for (const Part& part : parts) pageCount += part.kids.size();
  offsets[kPages] = out.size();
  out += "1 0 obj\n<< /Type /Pages\n   /Kids [";
  // Parts in order and each part's kids in order give the page order; where the page objects stand
  // in the file does not matter.
  for (std::size_t p = 0; p < parts.size(); ++p) {
    for (std::size_t kid : parts[p].kids) {
      out += ' ';
      AppendNumber(out, numbers[p].at(kid));
      out += " 0 R";
    }
  }
  out += " ]\n   /Count " + std::to_string(pageCount) + "\n>>\nendobj\n";
  begin(info);
  AppendRenumbered(out, parts[0], parts[0].objects.at(parts[0].info), numbers[0]);
  begin(catalog);
  out += "\n<< /Type /Catalog\n   /Pages 1 0 R\n>>\nendobj\n";

  const std::size_t xref = out.size();
  out += "xref\n0 " + std::to_string(next) + "\n0000000000 65535 f \n";
  char entry[32];
  for (std::size_t n = 1; n < next; ++n) {
    // An entry is exactly 20 bytes with its line end (10 digits, 5 digits, the letter and the
    // blanks), because readers find an entry by counting.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offsets[n]);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(next) + "\n   /Root " + std::to_string(catalog) +
         " 0 R\n   /Info " + std::to_string(info) + " 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace veridon::edition
