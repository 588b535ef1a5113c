/*
 * Checks that a PDF drawn in ranges of pages and joined again matches one drawn in a single run,
 * and that the joiner refuses input outside the form it understands. Blocks makes repeatable text,
 * Pointers turns it into what PartedDocument takes, and Parted draws the parts and hands them to
 * JoinPdfDocuments. Results are compared byte for byte in memory, or written to a temporary folder
 * and read back through poppler's tools. Tests that depend on those tools skip themselves where
 * they are absent.
 */
#include "tools/mastering/pdf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "support/run_tool.h"
#include "support/temp_folder.h"
#include "tools/mastering/pdf_join.h"
#include "tools/mastering/sample_edition.h"

namespace veridon::edition {
namespace {
namespace fs = std::filesystem;
using test::TempFolder;

// Blocks as the collected proclamations have them, enough for a few pages.
std::vector<TextBlock> Blocks(int count) {
  // Block 0 holds the title, so proclamation i goes to block i + 1; Blocks(12) gives 13 blocks.
  std::vector<TextBlock> blocks(count + 1);
  blocks[0].Title("All Proclamations");
  // The fixed seed keeps the text, and with it the page count the tests rely on, the same from run
  // to run.
  const auto numbers = ProclamationNumbers(count, 7);
  for (int i = 0; i < count; ++i) {
    const Proclamation p = MakeProclamation(numbers[i], 7);
    blocks[i + 1].Heading(p.number + "  " + p.title);
    blocks[i + 1].Small(p.given);
    blocks[i + 1].Space(4);
    for (const auto& para : p.paragraphs) blocks[i + 1].Paragraph(para);
  }
  return blocks;
}

// The pointers refer into the caller's vector, which must outlive the result and must not grow in
// the meantime.
std::vector<const TextBlock*> Pointers(const std::vector<TextBlock>& blocks) {
  std::vector<const TextBlock*> out;
  for (const auto& b : blocks) out.push_back(&b);
  return out;
}

std::string Parted(const std::vector<TextBlock>& blocks, std::size_t pagesPerPart) {
  const PartedDocument doc(Pointers(blocks), pagesPerPart);
  std::vector<std::string> parts;
  // The order of this list becomes the page order of the joined document.
  for (std::size_t p = 0; p < doc.PartCount(); ++p) parts.push_back(doc.DrawPart(p, "All Proclamations"));
  return JoinPdfDocuments(parts);
}

void Write(const fs::path& path, const std::string& bytes) {
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // a tool opens it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// poppler's view of a document: its information and its text, pages
// separated by form feeds. Empty when poppler-utils are not installed.
struct Poppler {
  std::string info, text, errors;
};

Poppler Read(const fs::path& pdf) {
  Poppler r;
  // A test that compares two readings has to skip first, because two empty ones would be equal.
  if (!fs::exists("/usr/bin/pdfinfo") || !fs::exists("/usr/bin/pdftotext")) return r;
  const fs::path dir = pdf.parent_path();
  const auto info = test::RunTool("/usr/bin/pdfinfo", dir, {pdf.string()});
  const auto text = test::RunTool("/usr/bin/pdftotext", dir, {pdf.string(), "-"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(text.status, 0) << text.err;
  r.info = info.out;
  r.text = text.out;
  // poppler can repair a damaged file and still exit with 0, so its warnings are kept for the
  // tests to check.
  r.errors = info.err + text.err;
  return r;
}

// Cuts the value out of a "Name:   value" line. For "Pages:   12" at the start of info, at is 0,
// the search for a non-blank begins at 6 and the result is "12". An absent name gives an empty
// string.
std::string Field(const std::string& info, const std::string& name) {
  const auto at = info.find(name + ":");
  if (at == std::string::npos) return "";
  const auto start = info.find_first_not_of(' ', at + name.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

TEST(PartedDocument, InOnePartIsWhatPdfWriterDraws) {
  const auto blocks = Blocks(12);
  std::string direct;
  {
    PdfWriter writer(&direct, "All Proclamations");
    for (const auto& b : blocks) writer.Draw(b);
    writer.Finish();
  }
  // 1000 pages are far more than these blocks fill, so there is a single part.
  const PartedDocument doc(Pointers(blocks), 1000);
  ASSERT_EQ(doc.PartCount(), 1u);
  EXPECT_GT(doc.PageCount(), 4u);
  EXPECT_TRUE(doc.DrawPart(0, "All Proclamations") == direct);
}

TEST(PartedDocument, JoinedPartsHaveTheSamePagesAsOneDocument) {
  if (!fs::exists("/usr/bin/pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
  TempFolder folder;
  const auto blocks = Blocks(12);
  const PartedDocument whole(Pointers(blocks), 1000);
  Write(folder.path() / "whole.pdf", whole.DrawPart(0, "All Proclamations"));
  const Poppler expected = Read(folder.path() / "whole.pdf");
  ASSERT_EQ(Field(expected.info, "Pages"), std::to_string(whole.PageCount()));
  // One page a part, parts that do not divide the pages, one part.
  for (std::size_t pagesPerPart : {1, 2, 3, 1000}) {
    const fs::path path = folder.path() / ("parts-" + std::to_string(pagesPerPart) + ".pdf");
    Write(path, Parted(blocks, pagesPerPart));
    const Poppler joined = Read(path);
    EXPECT_EQ(joined.errors, "") << pagesPerPart;
    EXPECT_EQ(Field(joined.info, "Pages"), std::to_string(whole.PageCount())) << pagesPerPart;
    EXPECT_EQ(Field(joined.info, "Title"), "All Proclamations");
    EXPECT_EQ(Field(joined.info, "CreationDate"), Field(expected.info, "CreationDate"));
    EXPECT_TRUE(joined.text == expected.text) << pagesPerPart << ": the pages' text differs";
  }
}

TEST(PartedDocument, PartsDrawnOnThreadsAreThoseDrawnOnOne) {
  const auto blocks = Blocks(12);
  const PartedDocument doc(Pointers(blocks), 2);
  ASSERT_GT(doc.PartCount(), 2u);
  std::vector<std::string> alone, threaded(doc.PartCount());
  for (std::size_t p = 0; p < doc.PartCount(); ++p) alone.push_back(doc.DrawPart(p, "t"));
  std::vector<std::thread> threads;
  for (std::size_t p = 0; p < doc.PartCount(); ++p) {
    // p is captured by value because the loop goes on changing it. Each thread writes its own
    // element of threaded, which already has its full size, so no lock is needed.
    threads.emplace_back([&, p] { threaded[p] = doc.DrawPart(p, "t"); });
  }
  for (auto& t : threads) t.join();
  for (std::size_t p = 0; p < doc.PartCount(); ++p) EXPECT_TRUE(alone[p] == threaded[p]) << p;
}

// A document information whose strings look like the syntax around them is
// copied as it is.
TEST(JoinPdfDocuments, KeepsTheFirstPartsInformationAsItIs) {
  if (!fs::exists("/usr/bin/pdfinfo")) GTEST_SKIP() << "poppler-utils are not installed";
  // A joiner that looked for "1 0 R" or "endobj" in the raw bytes would renumber this title or
  // take it for the end of an object.
  const std::string title = "Of (1 0 R) endobj stream \\ trailer";
  std::vector<std::string> parts;
  for (const char* text : {"first page", "second page"}) {
    std::string pdf;
    PdfWriter writer(&pdf, title);
    writer.Paragraph(text);
    writer.Finish();
    parts.push_back(pdf);
  }
  TempFolder folder;
  Write(folder.path() / "joined.pdf", JoinPdfDocuments(parts));
  const Poppler joined = Read(folder.path() / "joined.pdf");
  EXPECT_EQ(joined.errors, "");
  EXPECT_EQ(Field(joined.info, "Title"), title);
  EXPECT_EQ(Field(joined.info, "Pages"), "2");
  // pdftotext ends every page with a form feed, the last one too.
  EXPECT_EQ(joined.text, "first page\n\n\fsecond page\n\n\f");
}

TEST(JoinPdfDocuments, RefusesWhatCairoDoesNotWrite) {
  std::string pdf;
  {
    PdfWriter writer(&pdf, "t");
    writer.Paragraph("text");
    writer.Finish();
  }
  // Changes the first occurrence in a copy, so pdf stays intact for the next case. If from is
  // absent the expectation fails, and no case can run on an unchanged document unnoticed.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string s = pdf;
    const auto at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  };
  const auto startxref = pdf.rfind("startxref");
  const struct {
    const char* what;
    std::string part;
  } cases[] = {
      {"not a PDF", "<html>"},
      {"cut before its end", pdf.substr(0, pdf.size() / 2)},
      {"a cross-reference stream", pdf.substr(0, startxref) + "startxref\n15\n%%EOF\n"},
      {"a catalog with more than its pages", replaced("/Type /Catalog", "/Type /Catalog /Outlines 1 0 R")},
      {"an encrypted document", replaced("trailer\n<<", "trailer\n<< /Encrypt 1 0 R")},
      {"a stream longer than its length", replaced("endstream", "xendstream")},
      {"a page of another page tree", replaced("/Parent 1 0 R", "/Parent 4 0 R")},
      {"a reference to a missing object", replaced("/Contents ", "/Contents 99 0 R /Extra ")},
  };
  for (const auto& c : cases) {
    // The intact document comes first, so the checks must reach later parts as well.
    EXPECT_THROW(JoinPdfDocuments({pdf, c.part}), EPdfJoinError) << c.what;
  }
  EXPECT_THROW(JoinPdfDocuments({}), EPdfJoinError);
  // The unedited document joins with itself, so the refusals above are due to the edits.
  EXPECT_NO_THROW(JoinPdfDocuments({pdf, pdf}));
}

}  // namespace
}  // namespace veridon::edition
