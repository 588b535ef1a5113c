#include "tools/mastering/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <stdexcept>
#include <string>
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

}  // namespace

PdfWriter::PdfWriter(const std::filesystem::path& path, std::string_view title) : path_(path) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  surface_ = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    throw ENativeFileError("Cannot create " + MessagePath(path));
  }
  const std::string utf8Title = AnsiToUtf8(title);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, utf8Title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_AUTHOR, "Friends of the Veridon Word");
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "veridon-cd sample");
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATE_DATE, kDocumentDate);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_MOD_DATE, kDocumentDate);
  cr_ = cairo_create(surface_);
  cairo_set_source_rgb(cr_, 0.1, 0.1, 0.15);
  y_ = kMargin;
}

PdfWriter::~PdfWriter() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

void PdfWriter::EnsureRoom(double height) {
  if (y_ + height > kPageHeight - kMargin && pageUsed_) NewPage();
}

void PdfWriter::NewPage() {
  cairo_show_page(cr_);
  y_ = kMargin;
  pageUsed_ = false;
}

void PdfWriter::Space(double points) { y_ += points; }

void PdfWriter::Flow(std::string_view text, double size, bool bold, bool centred) {
  cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr_, size);
  const double lineHeight = size * 1.4;
  cairo_text_extents_t ext;
  cairo_text_extents(cr_, " ", &ext);
  const double spaceWidth = ext.x_advance;

  std::string line;
  double lineWidth = 0;
  auto emit = [&] {
    if (line.empty()) return;
    EnsureRoom(lineHeight);
    const double x = centred ? kMargin + (kTextWidth - lineWidth) / 2 : kMargin;
    cairo_move_to(cr_, x, y_ + size);
    cairo_show_text(cr_, line.c_str());
    y_ += lineHeight;
    pageUsed_ = true;
    line.clear();
    lineWidth = 0;
  };
  const std::string fontKey = std::to_string(size) + (bold ? "b" : "r") + '\x01';
  for (const auto& word : SplitWords(text)) {
    const std::string utf8 = AnsiToUtf8(word);
    auto [it, fresh] = widths_.try_emplace(fontKey + utf8, 0.0);
    if (fresh) {
      cairo_text_extents(cr_, utf8.c_str(), &ext);
      it->second = ext.x_advance;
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

void PdfWriter::Title(std::string_view text) {
  Flow(text, 20, true, true);
  Space(14);
}

void PdfWriter::Heading(std::string_view text) {
  Space(6);
  Flow(text, 13, true, false);
  Space(4);
}

void PdfWriter::Paragraph(std::string_view text) {
  Flow(text, 11, false, false);
  Space(7);
}

void PdfWriter::Small(std::string_view text) { Flow(text, 8.5, false, false); }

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

}  // namespace veridon::edition
