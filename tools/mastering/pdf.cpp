#include "tools/mastering/pdf.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ansi.h"
#include "platform/output_file.h"

namespace veridon::edition {
namespace {

constexpr double kPageWidth = 595.276;  // A4 in points
constexpr double kPageHeight = 841.890;
constexpr double kMargin = 64;
constexpr double kTextWidth = kPageWidth - 2 * kMargin;
constexpr char kFont[] = "DejaVu Serif";
// Every document of the edition carries the edition's date, not the time it
// was made, so that mastering is repeatable.
constexpr char kDocumentDate[] = "2008-09-01T12:00:00";

std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
  return words;
}

// ---- fonts of the writing thread's own ----
//
// Documents are written on several threads at once. With the font chosen by
// name (cairo_select_font_face), all threads share one cairo font and wait
// for each other on its lock for most of their time. So each thread opens the
// font's file itself (FreeType, one library per face) and gives cairo that
// face: the fonts of different threads then have nothing in common. The file
// is the one fontconfig picks for the name, as the name lookup would; when
// there is none, the writer falls back to the name.

struct FontFile {
  std::string path;
  int index = 0;
};

FontFile FindFontFile(bool bold) {
  FontFile file;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return file;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFont));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_MEDIUM);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return file;
  FcChar8* path = nullptr;
  int index = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
    file.path = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) file.index = index;
  }
  FcPatternDestroy(match);
  return file;
}

// Looked up once for all threads: [0] regular, [1] bold.
const FontFile& FontFileOf(bool bold) {
  static const FontFile files[2] = {FindFontFile(false), FindFontFile(true)};
  return files[bold ? 1 : 0];
}

// A FreeType face with its own library, released with the cairo face that
// uses it (whichever thread cairo drops it on).
struct OwnedFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

void ReleaseOwnedFace(void* data) {
  auto* owned = static_cast<OwnedFace*>(data);
  if (owned->face != nullptr) FT_Done_Face(owned->face);
  if (owned->library != nullptr) FT_Done_FreeType(owned->library);
  delete owned;
}

const cairo_user_data_key_t kOwnedFaceKey{};

cairo_font_face_t* NewFontFace(const FontFile& file) {
  if (file.path.empty()) return nullptr;
  auto* owned = new OwnedFace;
  if (FT_Init_FreeType(&owned->library) != 0 ||
      FT_New_Face(owned->library, file.path.c_str(), file.index, &owned->face) != 0) {
    ReleaseOwnedFace(owned);
    return nullptr;
  }
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(owned->face, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face, &kOwnedFaceKey, owned, &ReleaseOwnedFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face);
    ReleaseOwnedFace(owned);
    return nullptr;
  }
  return face;
}

// The calling thread's face of the font, or nullptr (then the name is used).
cairo_font_face_t* ThreadFontFace(bool bold) {
  struct Faces {
    cairo_font_face_t* face[2] = {nullptr, nullptr};
    bool opened = false;
    ~Faces() {
      for (cairo_font_face_t* f : face)
        if (f != nullptr) cairo_font_face_destroy(f);
    }
  };
  thread_local Faces faces;
  if (!faces.opened) {
    faces.opened = true;
    faces.face[0] = NewFontFace(FontFileOf(false));
    faces.face[1] = NewFontFace(FontFileOf(true));
  }
  return faces.face[bold ? 1 : 0];
}

// Sets the font of `cr`: the calling thread's face, or the name.
void SetFont(cairo_t* cr, double size, bool bold) {
  if (cairo_font_face_t* face = ThreadFontFace(bold)) {
    cairo_set_font_face(cr, face);
  } else {
    cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  }
  cairo_set_font_size(cr, size);
}

// What the calling thread measures words with: a context on a PDF surface
// that writes nowhere (so the font options are those of the documents), and
// the advance widths of the words met so far, by font and size (outer key)
// and word: a collection of thousands of proclamations measures each word
// once, and finds it again without building a key.
struct Measure {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::unordered_map<std::string, std::unordered_map<std::string, double>> widths;
  Measure() {
    surface = cairo_pdf_surface_create_for_stream(nullptr, nullptr, kPageWidth, kPageHeight);
    cr = cairo_create(surface);
  }
  ~Measure() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

Measure& ThreadMeasure() {
  thread_local Measure measure;
  return measure;
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

// ---- laying out -----------------------------------------------------------

void TextBlock::Flow(std::string_view text, double size, bool bold, bool centred) {
  Measure& m = ThreadMeasure();
  if (cairo_status(m.cr) != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("Cannot measure text: ") + cairo_status_to_string(cairo_status(m.cr)));
  }
  SetFont(m.cr, size, bold);
  cairo_text_extents_t ext;
  cairo_text_extents(m.cr, " ", &ext);
  const double spaceWidth = ext.x_advance;

  std::string line;
  double lineWidth = 0;
  auto emit = [&] {
    if (line.empty()) return;
    Item item;
    item.x = centred ? kMargin + (kTextWidth - lineWidth) / 2 : kMargin;
    item.size = static_cast<float>(size);
    item.bold = bold;
    item.text = static_cast<std::uint32_t>(text_.size());
    item.length = static_cast<std::uint32_t>(line.size());
    text_ += line;
    text_ += '\0';
    items_.push_back(item);
    line.clear();
    lineWidth = 0;
  };
  auto& widths = m.widths[std::to_string(size) + (bold ? "b" : "r")];
  for (const auto& word : SplitWords(text)) {
    const std::string utf8 = AnsiToUtf8(word);
    auto it = widths.find(utf8);
    if (it == widths.end()) {
      cairo_text_extents(m.cr, utf8.c_str(), &ext);
      it = widths.emplace(utf8, ext.x_advance).first;
    }
    const double width = it->second;
    if (!line.empty() && lineWidth + spaceWidth + width > kTextWidth) emit();
    if (!line.empty()) {
      line += ' ';
      lineWidth += spaceWidth;
    }
    line += utf8;
    lineWidth += width;
  }
  emit();
}

void TextBlock::Space(double points) {
  Item item;
  item.size = static_cast<float>(points);
  items_.push_back(item);
}

void TextBlock::Trim() {
  items_.shrink_to_fit();
  text_.shrink_to_fit();
}

void TextBlock::Title(std::string_view text) {
  Flow(text, 20, true, true);
  Space(14);
}

void TextBlock::Heading(std::string_view text) {
  Space(6);
  Flow(text, 13, true, false);
  Space(4);
}

void TextBlock::Paragraph(std::string_view text) {
  Flow(text, 11, false, false);
  Space(7);
}

void TextBlock::Small(std::string_view text) { Flow(text, 8.5, false, false); }

// ---- pages ----------------------------------------------------------------

PageCursor::PageCursor() : y(kMargin) {}

bool PageCursor::MakeRoom(double height) {
  if (y + height > kPageHeight - kMargin && used) {
    NewPage();
    return true;
  }
  return false;
}

void PageCursor::NewPage() {
  y = kMargin;
  used = false;
  ++page;
}

// ---- writing --------------------------------------------------------------

PdfWriter::PdfWriter(const std::filesystem::path& path, std::string_view title) : path_(path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  surface_ = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
  Start(title);
}

PdfWriter::PdfWriter(std::string* out, std::string_view title) : path_(std::string(title) + ".pdf") {
  surface_ = cairo_pdf_surface_create_for_stream(&AppendToString, out, kPageWidth, kPageHeight);
  Start(title);
}

void PdfWriter::Start(std::string_view title) {
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    throw ENativeFileError("Cannot create " + MessagePath(path_));
  }
  const std::string utf8Title = AnsiToUtf8(title);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, utf8Title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_AUTHOR, "Friends of the Veridon Word");
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "veridon-cd sample");
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, kDocumentDate);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_MOD_DATE, kDocumentDate);
  cr_ = cairo_create(surface_);
  cairo_set_source_rgb(cr_, 0.1, 0.1, 0.15);
}

PdfWriter::~PdfWriter() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void PdfWriter::NewPage() {
  cairo_show_page(cr_);
  cursor_.NewPage();
}

void PdfWriter::DrawLine(const TextBlock& block, const TextBlock::Item& line, double top) {
  SetFont(cr_, line.size, line.bold);
  cairo_move_to(cr_, line.x, top + line.size);
  cairo_show_text(cr_, block.Text(line));
}

void PdfWriter::Draw(const TextBlock& block) {
  for (const auto& item : block.Items()) {
    if (item.length == 0) {
      cursor_.y += item.size;
      continue;
    }
    const double height = item.size * 1.4;
    if (cursor_.MakeRoom(height)) cairo_show_page(cr_);
    DrawLine(block, item, cursor_.y);
    cursor_.y += height;
    cursor_.used = true;
  }
}

void PdfWriter::Space(double points) { cursor_.y += points; }

void PdfWriter::Title(std::string_view text) {
  TextBlock block;
  block.Title(text);
  Draw(block);
}

void PdfWriter::Heading(std::string_view text) {
  TextBlock block;
  block.Heading(text);
  Draw(block);
}

void PdfWriter::Paragraph(std::string_view text) {
  TextBlock block;
  block.Paragraph(text);
  Draw(block);
}

void PdfWriter::Small(std::string_view text) {
  TextBlock block;
  block.Small(text);
  Draw(block);
}

void PdfWriter::Finish() {
  cairo_show_page(cr_);
  cairo_destroy(cr_);
  cr_ = nullptr;
  cairo_surface_finish(surface_);
  const cairo_status_t status = cairo_surface_status(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  if (status != CAIRO_STATUS_SUCCESS) {
    throw ENativeFileError("Cannot write " + MessagePath(path_) + ": " +
                             cairo_status_to_string(status));
  }
}

// ---- documents in parts ---------------------------------------------------

// Walks the text lines of every block as the pages take them: onLine(block,
// line, cursor) sees each line once room is made for it, and stops the walk
// by returning false. Returns the cursor where the walk ended.
template <class OnLine>
PageCursor PartedDocument::WalkLines(OnLine&& onLine) const {
  PageCursor cursor;
  for (const TextBlock* block : blocks_) {
    for (const auto& item : block->Items()) {
      if (item.length == 0) {
        cursor.y += item.size;
        continue;
      }
      const double height = item.size * 1.4;
      cursor.MakeRoom(height);
      if (!onLine(*block, item, cursor)) return cursor;
      cursor.y += height;
      cursor.used = true;
    }
  }
  return cursor;
}

PartedDocument::PartedDocument(std::vector<const TextBlock*> blocks, std::size_t pagesPerPart)
    : blocks_(std::move(blocks)), pagesPerPart_(std::max<std::size_t>(pagesPerPart, 1)) {
  const PageCursor last = WalkLines([](const TextBlock&, const TextBlock::Item&, const PageCursor&) { return true; });
  pages_ = last.page + 1;  // the last page is ended even when empty, as PdfWriter::Finish does
}

std::size_t PartedDocument::PartCount() const { return (pages_ + pagesPerPart_ - 1) / pagesPerPart_; }

std::string PartedDocument::DrawPart(std::size_t part, std::string_view title) const {
  const std::size_t first = part * pagesPerPart_;
  const std::size_t end = std::min(first + pagesPerPart_, pages_);
  std::string pdf;
  PdfWriter writer(&pdf, title);
  std::size_t drawn = first;  // the page the writer is on
  WalkLines([&](const TextBlock& block, const TextBlock::Item& item, const PageCursor& cursor) {
    if (cursor.page >= end) return false;
    if (cursor.page >= first) {
      for (; drawn < cursor.page; ++drawn) cairo_show_page(writer.cr_);
      writer.DrawLine(block, item, cursor.y);
    }
    return true;
  });
  for (; drawn + 1 < end; ++drawn) cairo_show_page(writer.cr_);
  writer.Finish();
  pdf.shrink_to_fit();
  return pdf;
}

}  // namespace veridon::edition
