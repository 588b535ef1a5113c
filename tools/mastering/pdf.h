// PDF documents of the sample edition, written with cairo: A4 pages of
// flowing text in DejaVu Serif. Texts are Windows-1252. The document carries a
// fixed creation date, so the same text always gives the same file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace veridon::edition {

class PdfWriter {
 public:
  // Creates the file; std::runtime_error naming it when cairo cannot.
  PdfWriter(const std::filesystem::path& path, std::string_view title);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  void Title(std::string_view text);      // large, bold, centred
  void Heading(std::string_view text);    // bold
  void Paragraph(std::string_view text);  // wrapped at blanks
  void Small(std::string_view text);      // one small line, e.g. a footnote
  void Space(double points);
  void NewPage();
  // Ends the document and writes it out; std::runtime_error on failure.
  void Finish();

 private:
  void Flow(std::string_view text, double size, bool bold, bool centred);
  void EnsureRoom(double height);

  std::filesystem::path path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  double y_ = 0;
  bool pageUsed_ = false;
  // Advance widths of the words met so far, by font and size (outer key)
  // and word: a collection of thousands of proclamations measures each word
  // once, and finds it again without building a key.
  std::unordered_map<std::string, std::unordered_map<std::string, double>> widths_;
};

}  // namespace veridon::edition
