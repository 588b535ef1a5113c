/*
 * Builds a complete made-up edition on disk from a number of proclamations and a seed: pages,
 * PDFs, pictures, theme table and help. MakeSampleEdition draws the sorted numbers, makes the
 * texts in parallel, writes a page and a PDF for each, then draws the collected document in parts
 * beside the booklets and remaining files. Random text comes from streams seeded by the edition's
 * seed and a number, so the order of the threads does not shape it. Texts stay in Windows-1252
 * until cairo needs UTF-8. The tree grows in a PartialFolder, and the final name is taken in the
 * last step.
 */
#include "tools/mastering/sample_edition.h"

#include <cairo.h>

#include <algorithm>
#include <numbers>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>

#include "app/edition.h"
#include "platform/ansi.h"
#include "platform/files.h"
#include "tools/mastering/images.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "tools/mastering/cd_tree.h"
#include "tools/mastering/parallel.h"
#include "tools/mastering/pdf.h"
#include "tools/mastering/pdf_join.h"
#include "tools/mastering/random.h"
#include "tools/mastering/vocabulary.h"

namespace veridon::edition {
namespace fs = std::filesystem;

namespace {

// Number4 has room for four digits, so this is also the largest number it can pad.
constexpr int kHighestNumber = 9999;
// The collected proclamations are drawn in parts of this many pages, each on
// a thread of its own, and joined. A fixed number, so that the document is
// the same whatever the number of threads; each part carries the subsets of
// the fonts its pages use.
constexpr std::size_t kCollectedPartPages = 500;

// Pads with zeros: 182 becomes "0182". A number of five digits would make 4 - s.size() wrap round
// to a huge count. The fixed width lets sorting by text agree with sorting by value.
std::string Number4(int n) {
  std::string s = std::to_string(n);
  return std::string(4 - s.size(), '0') + s;
}

// Turns a proclamation's or booklet's number into the stream number for StreamSeed, so its random
// text hangs on its own number and not on its place in a list.
std::uint64_t HashText(std::string_view text) {
  std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
  // The loop variable is unsigned so that bytes above 0x7F, such as umlauts, are not sign-extended
  // before the XOR. The product wraps modulo 2^64.
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ULL;
  return h;
}

// Creates missing parent folders and replaces an existing file. Several threads call it at once,
// each for paths of its own.
void WriteFile(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check must come after it: a full disk may show only here.
  out.close();
  if (!out) throw ENativeFileError("Cannot write " + MessagePath(path));
}

// Works byte by byte, which suits Windows-1252: bytes above 0x7F pass unchanged and fit the
// charset that HtmlHead declares. Text that is already HTML must not come here, or its "&" would
// be escaped again.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Takes the word by value, so the vocabulary's own entry keeps its small letter. An empty word
// comes back empty.
std::string Capitalised(std::string word) {
  if (!word.empty()) word[0] = AnsiUpperChar(word[0]);
  return word;
}

// Draws 6 to 18 words. Each call moves the caller's generator on, so an added or dropped draw
// changes all text that follows in the same stream.
std::string Sentence(SplitMix64& rng, const ZipfSampler& zipf) {
  const int length = rng.Between(6, 18);
  std::string text;
  const std::string* previous = nullptr;
  for (int i = 0; i < length; ++i) {
    // Addresses are compared, not texts: a second draw of the same vocabulary entry is thrown
    // away, so no entry follows itself.
    const std::string* word = &zipf.Draw(rng);
    while (word == previous) word = &zipf.Draw(rng);
    previous = word;
    if (i > 0) text += ' ';
    text += i == 0 ? Capitalised(*word) : *word;
    // Keeps commas away from the first two and the last two words: with 6 words they can follow
    // the third or fourth only. Chance comes last in the condition, so no random number is used
    // where a comma cannot stand.
    if (i > 1 && i + 2 < length && rng.Chance(0.08)) text += ',';
  }
  text += rng.Chance(0.1) ? '!' : '.';
  return text;
}

// Built at the first call and then only read. The language lets one thread do the building, which
// matters because MakeProclamation runs on several.
const std::vector<std::string>& Months() {
  static const std::vector<std::string> months = {
      "January", "February", Utf8ToAnsi("März"), "April", "May", "June", "July", "August",
      "September", "October", "November", "December"};
  return months;
}

// Picks one of six patterns with equal chance and fills it from the vocabulary's nouns and
// adjectives.
std::string TitleFor(SplitMix64& rng) {
  const auto& nouns = TitleNouns();
  const auto& adjectives = TitleAdjectives();
  auto noun = [&] { return nouns[rng.Below(static_cast<std::uint32_t>(nouns.size()))]; };
  auto adjective = [&] { return adjectives[rng.Below(static_cast<std::uint32_t>(adjectives.size()))]; };
  switch (rng.Below(6)) {
    case 0: return "The " + adjective() + " " + noun();
    case 1: return "On " + noun();
    case 2: {
      // The pair must differ, so the second noun is drawn again while it equals the first; this
      // needs at least two different nouns in the vocabulary.
      const std::string a = noun();
      std::string b = noun();
      while (b == a) b = noun();
      return a + " and " + b;
    }
    case 3: return "Words of " + noun();
    case 4: return "Why " + noun() + "?";
    default: return "The " + noun() + " of the " + adjective() + " " + noun();
  }
}

// ---- pictures -------------------------------------------------------------

void PaintFrameCorner(cairo_t* cr, int w, int h, bool top, bool left) {
  cairo_set_source_rgb(cr, 0.45, 0.32, 0.18);
  // The centre is the picture's inner corner, so just a quarter of the circle falls inside. For
  // the 24 by 24 top left picture it is (24, 24) with radius 22: at the right edge the 4 wide
  // stroke covers y 0 to 4, where the line of PaintFrameEdge goes on.
  const double cx = left ? w : 0, cy = top ? h : 0;
  cairo_arc(cr, cx, cy, std::min(w, h) - 2, 0, 2 * std::numbers::pi);
  cairo_set_line_width(cr, 4);
  cairo_stroke(cr);
}

void PaintFrameEdge(cairo_t* cr, int w, int h, bool top) {
  cairo_set_source_rgb(cr, 0.45, 0.32, 0.18);
  cairo_set_line_width(cr, 4);
  // Half the line width from the outer edge, so the whole stroke stays inside: y 0 to 4 at the
  // top, 20 to 24 at the bottom of a picture 24 high. The line runs the full width, so repeated
  // pictures join without gaps.
  const double y = top ? 2 : h - 2;
  cairo_move_to(cr, 0, y);
  cairo_line_to(cr, w, y);
  cairo_stroke(cr);
}

void PaintBanner(cairo_t* cr, int w, int h, std::string_view text) {
  cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, w, 0);
  cairo_pattern_add_color_stop_rgb(grad, 0, 0.20, 0.12, 0.35);
  cairo_pattern_add_color_stop_rgb(grad, 1, 0.55, 0.40, 0.70);
  cairo_set_source(cr, grad);
  cairo_paint(cr);
  // The context holds its own reference to the pattern it was given, so ours can be dropped here.
  cairo_pattern_destroy(grad);
  cairo_select_font_face(cr, "DejaVu Serif", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, h * 0.45);
  cairo_set_source_rgb(cr, 1, 0.95, 0.8);
  cairo_move_to(cr, h * 0.3, h * 0.65);
  // Cairo takes UTF-8, while the banner texts are Windows-1252, where \xB7 is the middle dot.
  const std::string utf8 = AnsiToUtf8(text);
  cairo_show_text(cr, utf8.c_str());
}

void WritePictures(const fs::path& out) {
  // The sizes stand twice, in the table for Draw and in the lambda for the painter, and have to
  // agree. The paths are relative to the edition's root.
  const struct {
    std::string_view path;
    int w, h;
    std::function<void(cairo_t*)> paint;
  } gifs[] = {
      {"07_HTML\\IMAGES\\topleft.gif", 24, 24, [](cairo_t* cr) { PaintFrameCorner(cr, 24, 24, true, true); }},
      {"07_HTML\\IMAGES\\topmiddle.gif", 8, 24, [](cairo_t* cr) { PaintFrameEdge(cr, 8, 24, true); }},
      {"07_HTML\\IMAGES\\topright.gif", 24, 24, [](cairo_t* cr) { PaintFrameCorner(cr, 24, 24, true, false); }},
      {"07_HTML\\IMAGES\\bottomleft.gif", 24, 24, [](cairo_t* cr) { PaintFrameCorner(cr, 24, 24, false, true); }},
      {"07_HTML\\IMAGES\\bottommiddle.gif", 8, 24, [](cairo_t* cr) { PaintFrameEdge(cr, 8, 24, false); }},
      {"07_HTML\\IMAGES\\bottomright.gif", 24, 24, [](cairo_t* cr) { PaintFrameCorner(cr, 24, 24, false, false); }},
      {"07_HTML\\IMAGES\\spacer.gif", 1, 1, [](cairo_t*) {}},
      {"09_data\\Images\\kw_top01.gif", 420, 64, [](cairo_t* cr) { PaintBanner(cr, 420, 64, "Veridon"); }},
      {"09_data\\Images\\kw_top02.gif", 420, 32,
       [](cairo_t* cr) { PaintBanner(cr, 420, 32, "Help and Hints \xB7 Hilfe"); }},
  };
  for (const auto& g : gifs) WriteFile(NativePath(out, g.path), GifBytes(Draw(g.w, g.h, g.paint)));
  WriteFile(NativePath(out, "07_HTML\\IMAGES\\dawn.jpg"), JpegBytes(Draw(480, 160, [](cairo_t* cr) {
              cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 160);
              cairo_pattern_add_color_stop_rgb(sky, 0, 0.15, 0.20, 0.45);
              cairo_pattern_add_color_stop_rgb(sky, 0.7, 0.95, 0.65, 0.35);
              cairo_pattern_add_color_stop_rgb(sky, 1, 0.98, 0.85, 0.55);
              cairo_set_source(cr, sky);
              cairo_paint(cr);
              cairo_pattern_destroy(sky);
              cairo_set_source_rgb(cr, 1, 0.93, 0.6);
              // The sun's centre lies 10 below the picture's lower edge, so only its cap from y
              // 120 down can show.
              cairo_arc(cr, 240, 170, 50, 0, 2 * std::numbers::pi);
              cairo_fill(cr);
              cairo_set_source_rgb(cr, 0.12, 0.16, 0.12);
              // The hill is painted last because it has to cover the lower part of the sun.
              cairo_move_to(cr, 0, 160);
              cairo_curve_to(cr, 120, 110, 300, 150, 480, 120);
              cairo_line_to(cr, 480, 160);
              cairo_close_path(cr);
              cairo_fill(cr);
            })));
}

// ---- HTML -----------------------------------------------------------------

std::string HtmlHead(std::string_view title, std::string_view cssPath) {
  // Escapes the title, so callers pass it raw, but inserts cssPath as it is. The path is relative
  // to the page's own folder. The body is left to the caller.
  std::string h = "<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n";
  h += "<title>" + HtmlEscape(title) + "</title>\r\n";
  h += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + std::string(cssPath) + "\">\r\n</head>\r\n";
  return h;
}

// The frame of the edition's pages: a table with the corner and edge pictures.
std::string FrameTop(std::string_view images) {
  // Leaves the content cell, its row and the table open; FrameBottom must follow with the same
  // `images`. The file names are appended directly, so `images` has to end with a slash.
  const std::string i(images);
  return "<table class=\"frame\" cellspacing=\"0\" cellpadding=\"0\">\r\n<tr><td><img src=\"" + i +
         "topleft.gif\" alt=\"\"></td><td class=\"top\" style=\"background-image:url(" + i +
         "topmiddle.gif)\"><img src=\"" + i + "spacer.gif\" alt=\"\"></td><td><img src=\"" + i +
         "topright.gif\" alt=\"\"></td></tr>\r\n<tr><td></td><td class=\"content\">\r\n";
}

// Closes the cell that FrameTop opened, adds the empty right cell of the middle row and then the
// bottom row, so each row has three cells.
std::string FrameBottom(std::string_view images) {
  const std::string i(images);
  return "</td><td></td></tr>\r\n<tr><td><img src=\"" + i +
         "bottomleft.gif\" alt=\"\"></td><td class=\"bottom\" style=\"background-image:url(" + i +
         "bottommiddle.gif)\"><img src=\"" + i + "spacer.gif\" alt=\"\"></td><td><img src=\"" + i +
         "bottomright.gif\" alt=\"\"></td></tr>\r\n</table>\r\n";
}

// The class names are those that FrameTop, FrameBottom, RevelationPage and ThemesOverview write.
// Without repeat-x the edge pictures would also repeat downwards in a higher cell.
constexpr std::string_view kStyleSheet =
    "/* Veridon: style of the revelation pages, the index of theme booklets and the help page. */\r\n"
    "body { background: #faefd8; color: #1a1a26; font-family: Georgia, \"DejaVu Serif\", serif; margin: 2em; }\r\n"
    "table.frame { margin: 0 auto; max-width: 46em; }\r\n"
    "td.top, td.bottom { background-repeat: repeat-x; }\r\n"
    "td.content { background: #fffaf0; padding: 1em 2em; }\r\n"
    "h1 { font-size: 1.1em; color: #6b4a2a; letter-spacing: 0.1em; }\r\n"
    "h2 { font-size: 1.6em; color: #33204f; }\r\n"
    "p { line-height: 1.5; text-align: justify; }\r\n"
    "p.given { font-style: italic; color: #6b4a2a; }\r\n"
    "table.booklets td { padding: 0.2em 0.6em; vertical-align: top; }\r\n"
    "a { color: #33204f; }\r\n";

// The link is relative to 07_HTML, where ThemesOverview's page lies. Blanks are the one character
// encoded: "A B.pdf" becomes "A%20B.pdf". The folder is spelled out here while WriteBookletPdf
// uses kBookletFolder, so both must name the same place.
std::string BookletHref(const BookletRow& row) {
  std::string href = "../05_Veridon/Theme%20Booklets/";
  for (char c : row.fileName) href += c == ' ' ? std::string("%20") : std::string(1, c);
  return href;
}

// ---- the theme booklets ---------------------------------------------------

struct Booklet {
  // Not owned: points into the table that Booklets() returns, which has to outlive the booklet.
  const BookletRow* row;
  std::string description;        // the whole description
  std::vector<std::string> members;  // proclamation numbers, ascending
  int kind;  // 0: description in field 3, 1: #-pieces after the fourth tab, 2: none
  // The two halves of the description. They are filled for each kind, but ThemeLine writes them
  // separately for kind 1 only.
  std::vector<std::string> pieces;
};

// Expects `numbers` sorted and not empty. All booklets share one stream, so a booklet's members
// also depend on the rows before it.
std::vector<Booklet> MakeBooklets(const std::vector<std::string>& numbers, std::uint64_t seed) {
  std::vector<Booklet> booklets;
  SplitMix64 rng(StreamSeed(seed, 0xB00C1E7));
  std::size_t i = 0;
  for (const auto& row : Booklets()) {
    Booklet b;
    b.row = &row;
    // The kinds go round in table order, 0, 1, 2, 0 and so on, so three rows are enough to cover
    // all forms of the theme table.
    b.kind = static_cast<int>(i++ % 3);
    // The cap lets the drawing below end: an edition of 3 proclamations could never yield 18
    // different ones.
    const std::size_t want = std::min<std::size_t>(numbers.size(), static_cast<std::size_t>(rng.Between(4, 18)));
    // The set drops repeated draws and hands the indexes back in ascending order.
    std::set<std::size_t> picked;
    while (picked.size() < want) picked.insert(rng.Below(static_cast<std::uint32_t>(numbers.size())));
    for (auto p : picked) b.members.push_back(numbers[p]);  // ascending: numbers are sorted
    const std::string& a = TitleNouns()[rng.Below(static_cast<std::uint32_t>(TitleNouns().size()))];
    const std::string& c = TitleNouns()[rng.Below(static_cast<std::uint32_t>(TitleNouns().size()))];
    b.pieces = {"Proclamations on " + std::string(row.title), "with thoughts on " + a + " and " + c};
    b.description = b.pieces[0] + " - " + b.pieces[1];
    // The empty description is the sign for kind 2: WriteBookletPdf and ThemesOverview then leave
    // the paragraph out.
    if (b.kind == 2) b.description.clear();
    booklets.push_back(std::move(b));
  }
  return booklets;
}

// One line of the theme table. The reader drops the last three characters of
// a description in field 3 (there the " - " after the last piece); field 3
// therefore ends with " - " too.
std::string ThemeLine(const Booklet& b) {
  // The numbers run together without a separator, as in "01820182a0190". They can still be told
  // apart, since each is four digits with at most one letter after them.
  std::string numbers;
  for (const auto& n : b.members) numbers += n;
  std::string line(b.row->number);
  line += '\t';
  line += b.row->title;
  line += '\t';
  // Kinds 1 and 2 leave the field empty, but the tab after it is still written, so the numbers are
  // always the fourth field.
  if (b.kind == 0) line += b.description + " - ";
  line += '\t';
  line += numbers;
  if (b.kind == 1) {
    line += "\t#" + b.pieces[0] + "#\t#" + b.pieces[1] + "#";
  }
  line += "\r\n";
  return line;
}

void WriteBookletPdf(const fs::path& out, const Booklet& b, const std::map<std::string, std::string>& titles,
                     std::uint64_t seed) {
  const std::string cdPath = std::string(kBookletFolder) + "\\" + std::string(b.row->fileName);
  const fs::path path = NativePath(out, cdPath);
  PdfWriter pdf(path, b.row->title);
  pdf.Small("Veridon \xB7 Theme Booklet " + std::string(b.row->number));
  pdf.Space(24);
  pdf.Title(b.row->title);
  if (!b.description.empty()) pdf.Paragraph(b.description + ".");
  // Seeded by the booklet's number, so the introduction is the same whichever thread writes the
  // booklet and whenever.
  SplitMix64 rng(StreamSeed(seed, HashText(b.row->number)));
  const ZipfSampler zipf;
  std::string intro;
  for (int s = 0; s < 3; ++s) intro += (s ? " " : "") + Sentence(rng, zipf);
  pdf.Paragraph(intro);
  pdf.Heading("The proclamations of this booklet");
  // at() throws std::out_of_range for a number without a title. The map is shared by the threads
  // that write booklets and is only read here.
  for (const auto& n : b.members) pdf.Paragraph(n + "  " + titles.at(n));
  pdf.Finish();
}

// ---- documents ------------------------------------------------------------

void WriteDocuments(const fs::path& out, const std::vector<Booklet>& booklets, std::size_t count) {
  {
    PdfWriter pdf(NativePath(out, "02_Contents\\Content.pdf"), "Contents of this CD");
    pdf.Title("Contents of this CD");
    // The 67 is fixed in the sentence, while the list below follows the booklets passed in: a
    // change to the booklet table needs a change here too.
    pdf.Paragraph("This CD holds " + std::to_string(count) +
                  " proclamations, each as a page to read on screen and as a document to print, "
                  "the 67 theme booklets of the edition, and a full-text search over all proclamations.");
    pdf.Heading("Folders");
    pdf.Paragraph("01_Readme \xB7 the installer of Adobe Reader, needed to read and print the documents.");
    pdf.Paragraph("02_Contents \xB7 this list, the introduction and the order form.");
    pdf.Paragraph("05_Veridon \xB7 all proclamations in one document, the theme booklets and the documents "
                  "for printing.");
    pdf.Paragraph("07_HTML \xB7 the proclamations to read on screen and the index of theme booklets.");
    pdf.Paragraph("09_data \xB7 the search data and the help page.");
    pdf.Heading("Theme booklets");
    for (const auto& b : booklets) pdf.Paragraph(std::string(b.row->number) + " - " + std::string(b.row->title));
    pdf.Finish();
  }
  {
    PdfWriter pdf(NativePath(out, "02_Contents\\Introduction.pdf"), "Introduction");
    pdf.Title("Introduction");
    pdf.Paragraph("The proclamations gathered on this CD were given over many years and have been translated "
                  "with care. Each is numbered; where a proclamation was given in parts, the later parts carry "
                  "the letters a and b after the number.");
    pdf.Paragraph("Start with the theme booklets if you are new to the proclamations: each gathers what was "
                  "said on one theme. The full-text search finds every proclamation that contains all the "
                  "words you enter; words that occur in nearly every proclamation are not searched for.");
    // A hex escape takes in all hex digits that follow. \xFC ends here because "n" is not one;
    // before a letter from a to f the literal would have to be split.
    pdf.Paragraph("Wir w\xFCnschen Ihnen beim Lesen Freude und Frieden. We wish you joy and peace in reading.");
    pdf.Paragraph("The " + std::string(PublishersGroup()));
    pdf.Finish();
  }
  {
    const Address& a = RightsHolder();
    PdfWriter pdf(NativePath(out, "02_Contents\\OrderFormLetter.en.pdf"), "Order Form");
    pdf.Small(std::string(a.holder) + " \xB7 " + std::string(a.street) + " \xB7 " + std::string(a.town) +
              " \xB7 " + std::string(a.country));
    pdf.Space(30);
    pdf.Title("Order Form for a New Copy of \"Veridon\"");
    pdf.Paragraph("Please send this form to the address below. You will receive a new copy of the CD free of "
                  "charge.");
    pdf.Paragraph(std::string(a.holder));
    pdf.Paragraph(std::string(a.street));
    pdf.Paragraph(std::string(a.town));
    pdf.Paragraph(std::string(a.country));
    pdf.Space(20);
    for (const char* field : {"Name:", "Street:", "Postal code and town:", "Country:", "E-mail:",
                              "What was wrong with your copy?"}) {
      pdf.Paragraph(std::string(field) + " ______________________________________________");
    }
    pdf.Space(20);
    pdf.Paragraph(std::string(PublishersGroup()) + ", " + std::string(SignatoryOne()) + " and " +
                  std::string(SignatoryTwo()));
    pdf.Finish();
  }
}

std::string ThemesOverview(const std::vector<Booklet>& booklets) {
  // The page is written into 07_HTML, beside the style sheet and IMAGES, so its paths need no
  // "../".
  std::string h = HtmlHead("Index of Theme Booklets", "default.css");
  h += "<body>\r\n" + FrameTop("IMAGES/");
  h += "<img src=\"IMAGES/dawn.jpg\" alt=\"\" width=\"480\" height=\"160\">\r\n";
  h += "<h2>Index of Theme Booklets</h2>\r\n<table class=\"booklets\">\r\n";
  for (const auto& b : booklets) {
    h += "<tr><td>" + HtmlEscape(b.row->number) + "</td><td><a href=\"" + BookletHref(*b.row) + "\">" +
         HtmlEscape(b.row->title) + "</a>";
    if (!b.description.empty()) h += "<br>" + HtmlEscape(b.description);
    h += "</td></tr>\r\n";
  }
  h += "</table>\r\n" + FrameBottom("IMAGES/") + "</body>\r\n</html>\r\n";
  return h;
}

std::string HelpPage() {
  // The page lies in 09_data and borrows style and frame from 07_HTML; the two banners come from
  // its own Images folder.
  std::string h = HtmlHead("Veridon Help", "../07_HTML/default.css");
  h += "<body>\r\n" + FrameTop("../07_HTML/IMAGES/");
  h += "<img src=\"Images/kw_top01.gif\" alt=\"Veridon\" width=\"420\" height=\"64\"><br>\r\n";
  h += "<img src=\"Images/kw_top02.gif\" alt=\"Help\" width=\"420\" height=\"32\">\r\n";
  h += "<h2>How to use this CD</h2>\r\n";
  // These texts are HTML already and go out without HtmlEscape, which would turn "&quot;" into
  // "&amp;quot;". New text must bring its own entities.
  const char* paragraphs[] = {
      "<b>Open Proclamation.</b> Enter the number of a proclamation, for example 182, and press "
      "&quot;Search&quot; to read it or &quot;Print&quot; to print it. For printing enter the full "
      "number with four digits, for example 0182.",
      "<b>Theme Booklets.</b> The button opens a menu of all theme booklets. The theme search finds the "
      "booklets whose title, description or proclamations contain every word you enter.",
      "<b>Full-text search.</b> Enter one or more words: the result lists every proclamation that contains "
      "all of them, also as part of longer words. Words that occur in almost every proclamation cannot be "
      "searched for. Umlauts are found as written: &Uuml;ber, Gr&ouml;&szlig;e.",
      "<b>Documents.</b> &quot;CD Contents&quot;, &quot;Introduction&quot; and &quot;All Translated "
      "Proclamations&quot; open documents that need Adobe Reader; it can be installed from this CD.",
  };
  for (const char* p : paragraphs) h += std::string("<p>") + p + "</p>\r\n";
  h += FrameBottom("../07_HTML/IMAGES/") + "</body>\r\n</html>\r\n";
  return h;
}

std::string Placeholder(std::string_view what) {
  std::string text = "PLACEHOLDER - NOT A PROGRAM\r\n\r\n";
  text += "This file stands in for ";
  text += what;
  text += " on the sample edition of Veridon made by \"veridon-cd sample\".\r\n";
  text += "The publisher puts the real file in its place before mastering the CD.\r\n";
  return text;
}

void CheckOutputFolder(const fs::path& out) {
  std::error_code ec;
  // symlink_status looks at a link itself: a link to an empty folder is refused, and so is a
  // dangling one.
  if (fs::exists(fs::symlink_status(out, ec))) {
    // is_empty gives false when it fails, so a folder that cannot be read is refused as well.
    if (!fs::is_directory(fs::symlink_status(out, ec)) || !fs::is_empty(out, ec)) {
      throw EOutputError(MessagePath(out) + " exists and is not an empty folder");
    }
  }
}

// The folder that the tree is written into, beside its final name: removed
// with everything in it unless it was put in place.
class PartialFolder {
 public:
  explicit PartialFolder(const fs::path& out) {
    fs::path parent = out.parent_path();
    // A bare name such as "edition" has no parent path; the folder is then made in the current
    // one. It stands beside the target because a rename cannot cross file systems.
    if (parent.empty()) parent = ".";
    fs::create_directories(parent);
    onInterrupt_.Create([&] {
      try {
        // path_ is set here for the destructor, and the same path is returned to onInterrupt_ for
        // removal on an interrupt.
        path_ = CreateUniqueFolder(parent, "." + out.filename().string() + ".partial-");
      } catch (const EFileError&) {
        throw EOutputError("Cannot create a folder beside " + MessagePath(out));
      }
      return path_;
    });
    // Sets the mode to 0755. The folder becomes the edition's root and keeps its mode through the
    // rename.
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  }
  ~PartialFolder() {
    // The error code keeps remove_all from throwing file system errors out of the destructor,
    // which may run while another exception is under way.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  PartialFolder(const PartialFolder&) = delete;
  PartialFolder& operator=(const PartialFolder&) = delete;
  // A reference to the member: it becomes empty once PutInPlace has succeeded, so nothing may be
  // written through it afterwards.
  const fs::path& path() const { return path_; }
  // Renames the folder to `out`, which is missing or an empty folder.
  // An interrupt that comes meanwhile removes the folder and the rename
  // never happens; the threads that write the tree are done by now.
  void PutInPlace(const fs::path& out) {
    onInterrupt_.PutInPlace([&] {
      std::error_code ec;
      // remove() deletes no folder that has content, so files that have appeared there since the
      // check are kept. A missing folder is no error.
      fs::remove(out, ec);  // an empty folder, checked before
      fs::rename(path_, out);
    });
    // An empty path tells the destructor that nothing is left to remove. When the rename throws,
    // this line is not reached and the partial tree is deleted.
    path_.clear();
  }

 private:
  fs::path path_;
  TRemoveOnInterrupt onInterrupt_;
};

}  // namespace

// Gives exactly `count` different numbers in ascending order; "0182" is always among them, even
// when count is 1.
std::vector<std::string> ProclamationNumbers(int count, std::uint64_t seed) {
  if (count < 1 || count > kHighestNumber) throw std::invalid_argument("the number of proclamations must be 1 to 9999");
  SplitMix64 rng(StreamSeed(seed, 0x4E554D));
  // One in twenty is a later part: 200 gives 10 suffixed numbers and 190 bases, and fewer than 20
  // gives none.
  const int suffixed = count / 20;
  const int bases = count - suffixed;
  // Selection sampling over 1..9999 without 182, which is always taken.
  std::vector<int> chosen = {182};
  // 182 is taken already, so one base fewer is needed, and 9998 candidates are left.
  int needed = bases - 1;
  int left = kHighestNumber - 1;
  for (int n = 1; n <= kHighestNumber && needed > 0; ++n) {
    if (n == 182) continue;
    // Takes n with the chance needed / left. Once needed equals left, each remaining n is taken,
    // so the loop cannot run out of numbers too early.
    if (rng.Below(static_cast<std::uint32_t>(left)) < static_cast<std::uint32_t>(needed)) {
      chosen.push_back(n);
      --needed;
    }
    // Counts down for taken and passed numbers alike, so `left` stays the count of candidates from
    // the next n on.
    --left;
  }
  std::sort(chosen.begin(), chosen.end());
  std::vector<std::string> numbers;
  for (int n : chosen) numbers.push_back(Number4(n));
  // Later parts of some proclamations: "a", and now and then also "b".
  std::set<int> withParts;
  // There are at least 19 bases for each suffixed number, so a base without parts can always be
  // found and the loop ends.
  int parts = suffixed;
  while (parts > 0) {
    const int base = chosen[rng.Below(static_cast<std::uint32_t>(chosen.size()))];
    // A base that already has its parts costs a draw but does not count as a part.
    if (!withParts.insert(base).second) continue;
    numbers.push_back(Number4(base) + "a");
    --parts;
    // A "b" is added only right after its "a" and while a part is still due, so no "b" stands
    // alone and the total is not exceeded.
    if (parts > 0 && rng.Chance(0.3)) {
      numbers.push_back(Number4(base) + "b");
      --parts;
    }
  }
  // Puts the parts behind their base: "0182", "0182a", "0182b", "0183". MakeBooklets relies on
  // this order.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

Proclamation MakeProclamation(std::string_view number, std::uint64_t seed) {
  // Shared by all threads that make proclamations, whereas the generator below belongs to the
  // single call.
  static const ZipfSampler zipf;
  // The text depends on the seed and the number alone: "0182" reads the same in an edition of 10
  // as in one of 5000.
  SplitMix64 rng(StreamSeed(seed, HashText(number)));
  Proclamation p;
  p.number = std::string(number);
  p.title = TitleFor(rng);
  static const std::string places[] = {"Freiburg", "Basel", "Konstanz", "Lindau", Utf8ToAnsi("Überlingen")};
  // Days stop at 28, so the date exists in any month. The 5 must match the number of places above.
  p.given = "Given at " + places[rng.Below(5)] + " on " + std::to_string(rng.Between(1, 28)) +
            " " + Months()[rng.Below(12)] + " " + std::to_string(rng.Between(1978, 2007)) + ".";
  const int paragraphs = rng.Between(4, 9);
  for (int i = 0; i < paragraphs; ++i) {
    std::string text;
    const int sentences = rng.Between(2, 6);
    for (int s = 0; s < sentences; ++s) {
      if (s > 0) text += ' ';
      text += Sentence(rng, zipf);
    }
    p.paragraphs.push_back(std::move(text));
  }
  return p;
}

std::string RevelationPage(const Proclamation& p) {
  // The paths climb one level because the pages lie in folders named by a digit.
  std::string h = HtmlHead(p.title, "../default.css");
  h += "<body>\r\n" + FrameTop("../IMAGES/");
  // The number goes in unescaped, since it consists of digits and at most one letter.
  h += "<h1>Proclamation " + p.number + "</h1>\r\n";
  h += "<h2>" + HtmlEscape(p.title) + "</h2>\r\n";
  h += "<p class=\"given\">" + HtmlEscape(p.given) + "</p>\r\n";
  for (const auto& para : p.paragraphs) h += "<p>" + HtmlEscape(para) + "</p>\r\n";
  h += FrameBottom("../IMAGES/") + "</body>\r\n</html>\r\n";
  return h;
}

void MakeSampleEdition(const fs::path& outArg, const SampleOptions& options) {
  // Comes first because it rejects a bad count before anything on the disk is touched.
  const std::vector<std::string> numbers = ProclamationNumbers(options.proclamations, options.seed);
  fs::path final = outArg.lexically_normal();
  // A trailing slash survives normalising: "edition/" has no file name, and its parent path is
  // "edition". Left as it was, the partial folder would be made inside the target and without its
  // name.
  if (!final.has_filename() && final.has_parent_path()) final = final.parent_path();
  CheckOutputFolder(final);
  PartialFolder partial(final);
  const fs::path& out = partial.path();

  // Sized beforehand, so each work item fills its own element and the threads need no lock.
  std::vector<Proclamation> texts(numbers.size());
  ParallelFor(numbers.size(), options.threads,
              [&](std::size_t i) { texts[i] = MakeProclamation(numbers[i], options.seed); });
  std::map<std::string, std::string> titles;
  // Filled on one thread between the parallel runs; the booklet items later only read it.
  for (const auto& p : texts) titles[p.number] = p.title;

  // All ten folders are made, even those that no page falls into.
  for (char d = '0'; d <= '9'; ++d) {
    fs::create_directories(NativePath(out, std::string(kPagesFolder) + "\\" + d));
  }
  fs::create_directories(NativePath(out, kSourcePdfFolder));
  fs::create_directories(NativePath(out, kBookletFolder));

  const std::vector<Booklet> booklets = MakeBooklets(numbers, options.seed);

  // First one work item per proclamation: its page, its PDF, and its part of
  // the collected proclamations laid out (the lines of its text). Then the
  // collected proclamations are drawn in parts of kCollectedPartPages pages,
  // beside the booklets and the other documents, and the parts joined.
  const std::size_t total = 2 + booklets.size() + texts.size();
  // The last count given to progress; the second run goes on from here.
  std::size_t reported = 0;
  auto progress = [&](std::size_t done) {
    reported = done;
    // The caller hears of multiples of 64 and of the total only, but `reported` follows each call.
    if (options.progress && (done % 64 == 0 || done == total)) options.progress(done, total);
  };
  // Slot 0 holds the document's title and slot i + 1 the text of proclamation i. The size is fixed
  // before the threads start, so each can fill its slot.
  std::vector<TextBlock> collected(texts.size() + 1);
  collected[0].Title("All Proclamations");
  ParallelFor(
      texts.size(), options.threads,
      [&](std::size_t i) {
        const Proclamation& p = texts[i];
        WriteFile(NativePath(out, RevelationPagePath(p.number)), RevelationPage(p));
        PdfWriter pdf(NativePath(out, std::string(kSourcePdfFolder) + "\\" + p.number + ".pdf"),
                      p.number + " " + p.title);
        pdf.Small("Veridon \xB7 Proclamation " + p.number);
        pdf.Space(18);
        pdf.Title(p.title);
        pdf.Small(p.given);
        pdf.Space(10);
        for (const auto& para : p.paragraphs) pdf.Paragraph(para);
        pdf.Finish();
        TextBlock& block = collected[i + 1];
        block.Heading(p.number + "  " + p.title);
        block.Small(p.given);
        block.Space(4);
        for (const auto& para : p.paragraphs) block.Paragraph(para);
        block.Trim();
      },
      progress);

  std::vector<std::string> parts;
  {
    std::vector<const TextBlock*> blocks;
    // Pointers into `collected`: it must not change until `document` is gone, which is why both
    // live in this inner scope.
    for (const auto& block : collected) blocks.push_back(&block);
    const PartedDocument document(std::move(blocks), kCollectedPartPages);
    parts.resize(document.PartCount());
    // Parts come first, then one item for all other files, then the booklets. With 3 parts and 10
    // booklets there are 14 items: 0 to 2 are parts, 3 the other files, and item 4 is booklet 4 -
    // 3 - 1 = 0.
    const std::size_t items = parts.size() + 1 + booklets.size();
    const std::size_t before = reported;
    ParallelFor(
        items, options.threads,
        [&](std::size_t item) {
          if (item < parts.size()) {
            parts[item] = document.DrawPart(item, "All Proclamations");
            return;
          }
          if (item == parts.size()) {
            WritePictures(out);
            WriteDocuments(out, booklets, texts.size());
            WriteFile(NativePath(out, "07_HTML\\default.css"), kStyleSheet);
            std::string table;
            for (const auto& b : booklets) table += ThemeLine(b);
            WriteFile(NativePath(out, kThemeTableFile), table);
            WriteFile(NativePath(out, "07_HTML\\themes_overview.html"), ThemesOverview(booklets));
            WriteFile(NativePath(out, "09_data\\index.html"), HelpPage());
            WriteFile(NativePath(out, "setup.exe"), Placeholder("the installer of the CD on the hard disk"));
            WriteFile(NativePath(out, "01_Readme\\AdbeRdr709_en_US.exe"),
                      Placeholder("the installer of Adobe Reader 7.0.9 (English)"));
            return;
          }
          WriteBookletPdf(out, booklets[item - parts.size() - 1], titles, options.seed);
        },
        [&](std::size_t done) {
          // These items stand for the booklets, the other documents and the
          // collected proclamations in the total: 2 + booklets.size().
          const std::size_t now = before + done * (2 + booklets.size()) / items;
          // With 10 booklets, 14 items and `before` at 1000, 7 items done give 1000 + 7 * 12 / 14
          // = 1006. All 14 give 1012, which is the total and is held back until the joined
          // document is written. Rounding can repeat a value, so only a higher one is passed on.
          if (now > reported && now < total) progress(now);
        });
  }
  // The lines are drawn: only the parts are kept while they are joined.
  collected = {};
  // Needs all parts in memory at once; they are released before the joined document is written.
  const std::string joined = JoinPdfDocuments(parts);
  parts = {};
  WriteFile(NativePath(out, kAllProclamations), joined);
  progress(total);
  // Must stay last: it empties the path that `out` refers to. If anything before it throws, the
  // destructor of `partial` removes the tree and the target is left as it was.
  partial.PutInPlace(final);
}

}  // namespace veridon::edition
