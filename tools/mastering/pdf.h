// PDF documents of the sample edition, written with cairo: A4 pages of
// flowing text in DejaVu Serif. Texts are Windows-1252. The document carries a
// fixed creation date, so the same text always gives the same file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace veridon::edition {

// Text broken into lines across the page's text width, not yet placed on a
// page: what PdfWriter draws for Title, Heading, Paragraph, Small and Space.
// Words are measured with fonts of the calling thread's own, so a block can
// be laid out on one thread and drawn on another.
class TextBlock {
 public:
  void Title(std::string_view text);      // large, bold, centred
  void Heading(std::string_view text);    // bold
  void Paragraph(std::string_view text);  // wrapped at blanks
  void Small(std::string_view text);      // one small line, e.g. a footnote
  void Space(double points);

  // Gives back the room kept for further lines: a collection keeps the
  // blocks of the whole edition until it is drawn.
  void Trim();

  // One line of text or a vertical space.
  struct Item {
    double x = 0;              // where a line starts
    float size = 0;            // a line's font size (the line is 1.4 times as high), a space's points
    std::uint32_t text = 0;    // where a line's text starts in the block's text
    std::uint32_t length = 0;  // its bytes (UTF-8); 0 for a space
    bool bold = false;
  };
  const std::vector<Item>& Items() const { return items_; }
  // A line's text, NUL-terminated.
  const char* Text(const Item& line) const { return text_.data() + line.text; }

 private:
  void Flow(std::string_view text, double size, bool bold, bool centred);
  std::vector<Item> items_;
  std::string text_;  // the lines' texts, each followed by a NUL
};

// Where the next line goes: lines fill a page from the top margin down; a
// line that does not fit starts a new page, unless the page is still empty.
struct PageCursor {
  double y;
  bool used = false;
  std::size_t page = 0;
  PageCursor();
  // Makes room for a line of `height`: true when the line starts a new page.
  bool MakeRoom(double height);
  void NewPage();
};

class PdfWriter {
 public:
  // Creates the file; std::runtime_error naming it when cairo cannot.
  PdfWriter(const std::filesystem::path& path, std::string_view title);
  // Writes the document into `out` (kept alive by the caller until Finish).
  PdfWriter(std::string* out, std::string_view title);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  void Title(std::string_view text);      // large, bold, centred
  void Heading(std::string_view text);    // bold
  void Paragraph(std::string_view text);  // wrapped at blanks
  void Small(std::string_view text);      // one small line, e.g. a footnote
  void Space(double points);
  void Draw(const TextBlock& block);      // its lines and spaces, in order
  void NewPage();
  // Ends the document and writes it out; std::runtime_error on failure.
  void Finish();

 private:
  friend class PartedDocument;
  void Start(std::string_view title);
  // Draws a line whose top is `top` points below the page's upper edge.
  void DrawLine(const TextBlock& block, const TextBlock::Item& line, double top);

  std::filesystem::path path_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  PageCursor cursor_;
};

// A long document of many text blocks one after another, paginated once and
// drawn in parts of a fixed number of pages, each part a PDF of its own that
// can be drawn on a thread of its own; JoinPdfDocuments makes them one
// document. The pages are those PdfWriter draws for the same blocks, and the
// parts depend only on the text, never on the number of threads.
class PartedDocument {
 public:
  PartedDocument(std::vector<const TextBlock*> blocks, std::size_t pagesPerPart);
  std::size_t PageCount() const { return pages_; }
  std::size_t PartCount() const;
  // The PDF of part `part`; std::runtime_error when cairo fails.
  std::string DrawPart(std::size_t part, std::string_view title) const;

 private:
  template <class OnLine>
  PageCursor WalkLines(OnLine&& onLine) const;

  std::vector<const TextBlock*> blocks_;
  std::size_t pagesPerPart_;
  std::size_t pages_ = 0;
};

}  // namespace veridon::edition
