#include "tools/mastering/master.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "formats/Containers.h"
#include "formats/LbRSA.h"
#include "formats/LbRSAPem.h"
#include "formats/ObjStream.h"
#include "platform/ansi.h"
#include "platform/digest.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "platform/stream.h"
#include "platform/tempdir.h"
#include "platform/zip_writer.h"
#include "search/query.h"
#include "search/themetable.h"
#include "app/autorun_resource.h"
#include "app/edition.h"
#include "app/proclamation.h"
#include "tools/mastering/control_archive.h"
#include "tools/mastering/digest_scan.h"
#include "tools/mastering/disc_image.h"
#include "tools/mastering/disc_names.h"
#include "tools/mastering/cd_tree.h"
#include "tools/mastering/notices.h"
#include "verify/autorun_check.h"
#include "tools/mastering/parallel.h"
#include "tools/mastering/word_index.h"
#include "verify/cdwalk.h"
#include "veridon_config.h"

namespace veridon::edition {
namespace fs = std::filesystem;

namespace {

// The time stored for the entries of the data archive: the edition's date,
// so that the same PDFs always give the same archive.
constexpr std::int64_t kEditionTime = 1220270400;  // 2008-09-01 12:00:00 UTC

std::string Ansi(const fs::path& p) { return Utf8ToAnsi(p.string()); }
// Messages name files by their native names (UTF-8), so that a name that
// Windows-1252 cannot say is still recognisable.
std::string Quoted(const fs::path& p) { return MessagePath(p); }

[[noreturn]] void Fault(const std::string& message) { throw EMasteringError(message); }

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ENativeFileError("Cannot open file " + Quoted(path));
  // In large pieces, not a character at a time through an iterator: the
  // documents of an edition are hundreds of megabytes.
  std::string bytes;
  char piece[1 << 16];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) bytes.append(piece, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) throw ENativeFileError("Cannot read file " + Quoted(path));
  return bytes;
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw ENativeFileError("Cannot write file " + Quoted(path));
}

// A private key never goes onto a disc: anyone could read it there and sign
// discs of their own.
[[noreturn]] void FaultPrivateKey(const fs::path& source) {
  Fault("The file " + Quoted(source) + " holds a private key; it must not be on the disc");
}

void RefusePrivateKey(std::string_view bytes, const fs::path& source) {
  if (HoldsPrivateKey(bytes)) FaultPrivateKey(source);
}

// What the manifest needs of a file that mastering copied or wrote, taken
// while its bytes passed by, so that the file is not read again: its digest
// text, or that it holds a private key. By CD path, as the walk lists it.
struct KnownDigest {
  std::string text;
  bool holdsKey = false;
};
using KnownDigests = std::unordered_map<std::string, KnownDigest>;

KnownDigest Known(TDigestScan& scan) {
  KnownDigest known;
  known.holdsKey = scan.HoldsKey();
  known.text = scan.Final();
  return known;
}

// A new folder of the owner's alone (its name: prefix and a unique suffix),
// removed with everything in it unless it was kept.
class ScratchFolder {
 public:
  ScratchFolder(const fs::path& parent, std::string_view prefix) {
    onInterrupt_.Create([&] {
      try {
        path_ = CreateUniqueFolder(parent, prefix);
      } catch (const EFileError& e) {
        // The folder named, with the system's reason (a folder that does not
        // exist, or one that may not be written).
        throw ENativeFileError(AnsiToUtf8(e.what()));
      }
      return path_;
    });
  }
  ~ScratchFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }
  // Moves the folder to its final name (putInPlace), as one step for an
  // interrupt (TRemoveOnInterrupt::PutInPlace). With exchanged, the folder's
  // name then holds what was there before, and is removed as ever.
  void PutInPlace(const std::function<void()>& putInPlace, bool exchanged = false) {
    onInterrupt_.PutInPlace(putInPlace, exchanged);
    if (!exchanged) path_.clear();
  }

 private:
  fs::path path_;
  TRemoveOnInterrupt onInterrupt_;
};

void Progress(const MasterOptions& options, std::string_view step, std::size_t done, std::size_t total) {
  if (options.progress) options.progress(step, done, total);
}

// Whether an error is a fault of the source as it is (EMasteringError), which
// the user mends in the source, rather than one of reading or writing.
bool IsSourceFault(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const EMasteringError&) {
    return true;
  } catch (...) {
    return false;
  }
}

// Raises the errors of work done item by item: the first (in item order)
// that is not a fault of the source, else every fault of the source at once.
void RaiseFaults(const std::vector<std::exception_ptr>& errors) {
  std::vector<std::string> faults;
  for (const std::exception_ptr& error : errors) {
    if (!error) continue;
    if (!IsSourceFault(error)) std::rethrow_exception(error);
  }
  for (const std::exception_ptr& error : errors) {
    if (!error) continue;
    try {
      std::rethrow_exception(error);
    } catch (const EMasteringError& e) {
      faults.insert(faults.end(), e.Faults().begin(), e.Faults().end());
    }
  }
  if (!faults.empty()) throw EMasteringError(std::move(faults));
}

// ---- the source tree ---------------------------------------------------------

// The faults found in one part of the source, in the order found. Every part
// is checked whole, so that one run names every fault of the tree.
using Faults = std::vector<std::string>;

struct SourceTree {
  std::vector<std::string> numbers;  // ascending byte order
  std::vector<fs::path> pages;       // same order
  std::vector<fs::path> pdfs;        // same order
};

bool Generated(std::string_view cdPath) {
  return cdPath == kWordIndexFile || cdPath == kTitleIndexFile || cdPath == kStopWordFile;
}

// The revelation pages of one folder of 07_HTML (named by its digit), by number.
using PagesOfFolder = std::vector<std::pair<std::string, fs::path>>;

PagesOfFolder ScanPageFolder(const fs::path& folder, const std::string& digit, Faults& faults) {
  PagesOfFolder pages;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = Utf8ToAnsi(e.path().filename().string());
    const std::string stem = name.size() > 5 ? name.substr(0, name.size() - 5) : "";
    if (!e.is_regular_file() || !name.ends_with(".html") || !IsProclamationNumber(stem) || stem[0] != digit[0]) {
      faults.push_back("Not a revelation page named by its proclamation number in folder " + digit + ": " +
                       Quoted(e.path()));
      continue;
    }
    pages.emplace_back(stem, e.path());
  }
  return pages;
}

// The largest proclamation PDF that the data archive takes: its entries and
// their offsets are counted in 32 bits (an entry of 4 GiB or more would need
// ZIP64 fields), and no reader prints a document of that size.
constexpr std::uintmax_t kMaxDocumentBytes = 0xFFFFFFFFu;

std::map<std::string, fs::path> ScanPdfFolder(const fs::path& pdfRoot, Faults& faults) {
  std::map<std::string, fs::path> pdfs;
  if (!fs::is_directory(pdfRoot)) return pdfs;
  for (const auto& e : fs::directory_iterator(pdfRoot)) {
    const std::string name = Utf8ToAnsi(e.path().filename().string());
    const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
    if (!e.is_regular_file() || !name.ends_with(".pdf") || !IsProclamationNumber(stem)) {
      faults.push_back("Not a proclamation PDF named by its number: " + Quoted(e.path()));
      continue;
    }
    std::error_code ec;
    if (e.file_size(ec) > kMaxDocumentBytes && !ec) {
      faults.push_back("The PDF " + Quoted(e.path()) + " is 4 GiB or larger; the data archive takes documents below 4 GiB");
      continue;
    }
    pdfs.emplace(stem, e.path());
  }
  return pdfs;
}

// The pages and PDFs paired by number, once both folders are scanned: the
// pages without a PDF, then the PDFs without a page.
SourceTree PairPagesAndPdfs(const fs::path& src, std::map<std::string, fs::path> pages,
                            std::map<std::string, fs::path> pdfs, Faults& faults) {
  const fs::path pagesRoot = NativePath(src, kPagesFolder);
  const fs::path pdfRoot = NativePath(src, kSourcePdfFolder);
  if (pages.empty()) faults.push_back("No revelation pages below " + Quoted(pagesRoot));
  SourceTree tree;
  tree.numbers.reserve(pages.size());
  tree.pages.reserve(pages.size());
  tree.pdfs.reserve(pages.size());
  for (auto& [number, page] : pages) {
    const auto pdf = pdfs.find(number);
    if (pdf == pdfs.end()) {
      faults.push_back("The proclamation " + number + " has no PDF: " +
                       Quoted(NativePath(pdfRoot, number + ".pdf")));
      continue;
    }
    tree.numbers.push_back(number);
    tree.pages.push_back(std::move(page));
    tree.pdfs.push_back(std::move(pdf->second));
  }
  for (const auto& [number, path] : pdfs) {
    if (pages.find(number) == pages.end()) {
      faults.push_back("The PDF " + Quoted(path) + " has no revelation page " +
                       Quoted(NativePath(src, RevelationPagePath(number))));
    }
  }
  return tree;
}

// The files that the menu opens or checks and that mastering does not write:
// the important files, the documents of the main window's buttons (the order
// form among them) and every booklet PDF of the menu's booklet catalogue. On
// a disc without one of them a button or a booklet does nothing visible, or
// the disc fails its own verification.
void CheckRequiredFiles(const fs::path& src, Faults& faults) {
  std::vector<std::string> required;
  for (const std::string& important : ImportantFiles()) {
    if (!Generated(important)) required.push_back(important);
  }
  required.push_back(LoadResString(resOrderFormPath));
  required.push_back(std::string(kAllProclamations));
  const std::string booklets = LoadResString(resDataFolder) + LoadResString(resThemeBookletsFolder);
  for (const edition::BookletRow& row : edition::Booklets()) required.push_back(booklets + std::string(row.fileName));
  for (const std::string& cdPath : required) {
    const fs::path p = NativePath(src, cdPath);
    if (fs::is_regular_file(p)) continue;
    const bool important = std::find(ImportantFiles().begin(), ImportantFiles().end(), cdPath) != ImportantFiles().end();
    faults.push_back(std::string(important ? "The important file " : "The file ") + Quoted(p) + " is missing");
  }
}

bool EndsWithPdf(std::string_view name) {
  return name.size() >= 4 && AnsiSameText(name.substr(name.size() - 4), ".pdf");
}

// The signing key, to be told apart from the source's files: a file of
// another size is not the key, and only one of the same size is asked.
struct SigningKey {
  fs::path path;
  std::uintmax_t size = static_cast<std::uintmax_t>(-1);  // unknown: ask for every file

  explicit SigningKey(const fs::path& keyPem) : path(keyPem) {
    std::error_code ec;
    const std::uintmax_t bytes = fs::file_size(keyPem, ec);
    if (!ec) size = bytes;
  }
  bool Is(const fs::directory_entry& e, std::uintmax_t entrySize, bool sizeKnown) const {
    if (sizeKnown && size != static_cast<std::uintmax_t>(-1) && entrySize != size) return false;
    return SameNativeFile(e.path(), path);
  }
};

bool Hidden(const fs::directory_entry& e) {
  const std::string name = e.path().filename().string();
  return name.empty() || name[0] == '.';
}

// The names of one folder as the disc's readers see them: each name one that
// Windows holds and the Joliet tree keeps, within the path length that
// Windows opens, and no two that differ only in letter case. `cdFolder` is
// the folder's CD path ("" for the root).
void CheckDiscNames(const std::vector<fs::directory_entry>& entries, const std::string& cdFolder, Faults& faults) {
  std::map<std::string, fs::path> byKey;
  for (const fs::directory_entry& e : entries) {
    const std::string native = e.path().filename().string();
    // Every CD path is Windows-1252; a name the code page cannot say would be
    // listed under another name than the one on the disc.
    const std::string name = Utf8ToAnsi(native);
    if (AnsiToUtf8(name) != native) {
      faults.push_back("A name with characters outside Windows-1252: " + Quoted(e.path()));
      continue;
    }
    const std::string cdPath = cdFolder.empty() ? name : cdFolder + "\\" + name;
    std::string why = DiscNameFault(name);
    if (why.empty()) why = DiscPathFault(cdPath);
    if (!why.empty()) faults.push_back("A name that Windows readers would not find: " + Quoted(e.path()) + " (" + why + ")");
    const auto [other, added] = byKey.emplace(WindowsNameKey(name), e.path());
    if (!added) {
      faults.push_back("Two names that differ only in letter case, which Windows does not tell apart: " +
                       Quoted(other->second) + " and " + Quoted(e.path()));
    }
  }
}

// The entries of a folder that go on the disc (names beginning with "." are
// left out, as the copy leaves them out), in the order the system lists them.
std::vector<fs::directory_entry> ListSourceFolder(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (!Hidden(e)) entries.push_back(e);
  }
  return entries;
}

// Walks the whole source (names beginning with "." excepted, as the copy
// skips them) before anything is written. A link is refused, to a file or to
// a folder: its target could be anything on the machine, and the disc would
// carry it under the link's name. So are the signing key itself, which must
// never reach the disc, empty PDFs, which no reader opens, and the names of
// CheckDiscNames. `cdPath` is the entry's CD path, empty below the folder of
// proclamation PDFs, which is not copied.
void CheckSourceEntry(const fs::directory_entry& e, const std::string& cdPath, const SigningKey& key,
                      Faults& faults) {
  const std::string name = e.path().filename().string();
  if (e.is_symlink()) {
    faults.push_back("A link in the source: " + Quoted(e.path()) + " (put the file or folder itself there)");
    return;
  }
  if (e.is_directory()) {
    const std::vector<fs::directory_entry> entries = ListSourceFolder(e.path());
    if (!cdPath.empty()) CheckDiscNames(entries, cdPath, faults);
    for (const fs::directory_entry& child : entries) {
      const std::string childPath = cdPath.empty() ? "" : cdPath + "\\" + Utf8ToAnsi(child.path().filename().string());
      CheckSourceEntry(child, childPath, key, faults);
    }
    return;
  }
  if (!e.is_regular_file()) {
    faults.push_back("Neither a file nor a folder: " + Quoted(e.path()));
    return;
  }
  std::error_code ec;
  const std::uintmax_t size = e.file_size(ec);
  if (key.Is(e, size, !ec)) {
    faults.push_back("The signing key " + Quoted(e.path()) + " lies in the source; it must not be on the disc");
  }
  const bool pdf = EndsWithPdf(Utf8ToAnsi(name)) && !ec;
  if (pdf && size == 0) faults.push_back("The PDF " + Quoted(e.path()) + " is empty");
  // A proclamation's PDF (below the folder of PDFs) beyond what the menu
  // extracts for printing would never print.
  if (pdf && cdPath.empty() && size > kMaxProclamationPdfBytes) {
    faults.push_back("The PDF " + Quoted(e.path()) + " has " + std::to_string(size) + " bytes, more than the " +
                     std::to_string(kMaxProclamationPdfBytes >> 20) + " MiB the menu prints");
  }
}

// The checks of the source and the scan of its pages and PDFs, before
// anything is written, on all threads: each entry of the source's root walked
// (CheckSourceEntry), each folder of pages and the folder of PDFs scanned.
// The faults are listed as the walk and then the scan, done one after the
// other, would have met them.
SourceTree CheckAndScanSource(const fs::path& src, const fs::path& keyPem, unsigned threads, Faults& found) {
  const SigningKey key(keyPem);
  const std::vector<fs::directory_entry> top = ListSourceFolder(src);
  Faults rootFaults;
  std::vector<fs::directory_entry> onDisc;
  for (const fs::directory_entry& e : top) {
    if (Utf8ToAnsi(e.path().filename().string()) != kSourcePdfFolder) onDisc.push_back(e);
  }
  CheckDiscNames(onDisc, "", rootFaults);
  const fs::path pagesRoot = NativePath(src, kPagesFolder);
  std::vector<std::pair<fs::path, std::string>> pageFolders;
  if (fs::is_directory(pagesRoot)) {
    for (const auto& folder : fs::directory_iterator(pagesRoot)) {
      const std::string digit = folder.path().filename().string();
      if (!folder.is_directory() || digit.size() != 1 || digit[0] < '0' || digit[0] > '9') continue;
      pageFolders.emplace_back(folder.path(), digit);
    }
  }
  // Items: the PDFs, the page folders, the entries of the root.
  const std::size_t count = 1 + pageFolders.size() + top.size();
  std::vector<Faults> faults(count);
  std::map<std::string, fs::path> pdfs;
  std::vector<PagesOfFolder> pages(pageFolders.size());
  ParallelFor(count, threads, [&](std::size_t i) {
    if (i == 0) {
      pdfs = ScanPdfFolder(NativePath(src, kSourcePdfFolder), faults[i]);
    } else if (i <= pageFolders.size()) {
      pages[i - 1] = ScanPageFolder(pageFolders[i - 1].first, pageFolders[i - 1].second, faults[i]);
    } else {
      const fs::directory_entry& e = top[i - 1 - pageFolders.size()];
      const std::string name = Utf8ToAnsi(e.path().filename().string());
      CheckSourceEntry(e, name == kSourcePdfFolder ? "" : name, key, faults[i]);
    }
  });
  found.insert(found.end(), rootFaults.begin(), rootFaults.end());
  for (std::size_t i = 1 + pageFolders.size(); i < count; ++i) found.insert(found.end(), faults[i].begin(), faults[i].end());
  for (std::size_t i = 1; i <= pageFolders.size(); ++i) found.insert(found.end(), faults[i].begin(), faults[i].end());
  found.insert(found.end(), faults[0].begin(), faults[0].end());
  std::map<std::string, fs::path> byNumber;
  for (PagesOfFolder& folder : pages) {
    for (auto& [number, path] : folder) byNumber.emplace(std::move(number), std::move(path));
  }
  SourceTree tree = PairPagesAndPdfs(src, std::move(byNumber), std::move(pdfs), found);
  CheckRequiredFiles(src, found);
  return tree;
}

// The theme table must be one the menu can use: every line a booklet with a
// title and a list of the edition's proclamation numbers, read with the
// menu's own reader. `numbers`: the proclamations of the edition, ascending.
void CheckThemeTable(const fs::path& src, const std::vector<std::string>& numbers, Faults& faults) {
  const fs::path path = NativePath(src, kThemeTableFile);
  if (!fs::is_regular_file(path)) {
    faults.push_back("The theme table " + Quoted(path) + " is missing");
    return;
  }
  std::vector<std::string> table;
  try {
    ReadThemeTable(table, Ansi(path));
  } catch (const std::exception& e) {
    faults.push_back("Cannot read the theme table " + Quoted(path) + ": " + AnsiToUtf8(e.what()));
    return;
  }
  if (table.empty()) faults.push_back("The theme table " + Quoted(path) + " lists no booklet");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string& entry = table[i];
    // One fault a line: the first that the menu would trip over.
    const auto lineFault = [&]() -> std::string {
      if (std::any_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
        return "a control character";
      }
      if (std::count(entry.begin(), entry.end(), '|') != 2) return "a \"|\" in the title or the description";
      const ThemeEntryParts parts = SplitThemeEntry(entry);
      if (parts.title.find_first_not_of(' ') == std::string::npos) return "no booklet title";
      if (parts.numbers.empty()) return "no proclamation numbers";
      for (std::string_view list = parts.numbers; !list.empty();) {
        const std::size_t len = list.size() > 4 && (list[4] == 'a' || list[4] == 'b') ? 5 : 4;
        const std::string number(list.substr(0, len));
        if (!IsProclamationNumber(number)) return "\"" + AnsiToUtf8(number) + "\" is not a proclamation number";
        if (!std::binary_search(numbers.begin(), numbers.end(), number)) {
          return "the proclamation " + number + " is not in the edition";
        }
        list.remove_prefix(std::min(len, list.size()));
      }
      return {};
    }();
    if (!lineFault.empty()) {
      faults.push_back("The theme table " + Quoted(path) + ", line " + std::to_string(i + 1) + ": " + lineFault);
    }
  }
}

// The menu programs named on the command line: each a file, named as one
// that the autorun files start.
void CheckPrograms(const std::vector<fs::path>& programs, Faults& faults) {
  for (const fs::path& program : programs) {
    const std::string name = program.filename().string();
    if (name != kWindowsProgram && name != kLinuxProgram) {
      faults.push_back("A menu program is named " + std::string(kWindowsProgram) + " or " + std::string(kLinuxProgram) +
                       ": " + Quoted(program));
    } else if (!fs::is_regular_file(program)) {
      faults.push_back("The menu program " + Quoted(program) + " is not a file");
    }
  }
}

// A file of the source tree to copy into the CD root.
struct CopyItem {
  fs::path from, to;
  std::string cdPath;  // as the walk of the CD lists it
};

// Copies the source tree into the CD root, all but the folder of PDFs and
// names beginning with "." (which the CD's walk would not list).
// Makes the folders of the tree below `to` and collects the files to copy,
// in the order of the walk; faults of the tree are raised here, before any
// file is copied.
void CollectTree(const fs::path& from, const fs::path& to, const std::string& cdFolder,
                 std::vector<CopyItem>& files) {
  for (const auto& e : fs::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // Every CD path is Windows-1252; a name the code page cannot say would be
    // listed under another name than the one on the disc.
    if (AnsiToUtf8(Utf8ToAnsi(name)) != name) {
      Fault("A name with characters outside Windows-1252: " + Quoted(e.path()));
    }
    if (cdFolder.empty() && Utf8ToAnsi(name) == kSourcePdfFolder) continue;
    const fs::path target = to / e.path().filename();
    const std::string cdPath = cdFolder.empty() ? Utf8ToAnsi(name) : cdFolder + "\\" + Utf8ToAnsi(name);
    if (e.is_directory() && !e.is_symlink()) {
      fs::create_directory(target);
      CollectTree(e.path(), target, cdPath, files);
    } else if (e.is_regular_file()) {
      files.push_back({e.path(), target, cdPath});
    } else {
      Fault("Neither a file nor a folder: " + Quoted(e.path()));
    }
  }
}

// Copies a file as fs::copy_file does (a new file with the source's
// permissions), digesting its bytes on the way. Returns false, with nothing
// left at `to`, when the copy could not be started so; the caller then leaves
// it to fs::copy_file, whose error is the one to report.
bool CopyDigested(const fs::path& from, const fs::path& to, KnownDigest& known) {
  bool created = false;
  try {
    TFileStream in(from, MessagePath(from), TFileStream::Mode::OpenRead);
    TFileStream out(to, MessagePath(to), TFileStream::Mode::Create);
    created = true;
    TDigestScan scan;
    thread_local std::vector<char> buffer(1 << 20);
    for (;;) {
      const std::size_t got = in.Read(buffer.data(), buffer.size());
      if (got == 0) break;
      scan.Update(std::string_view(buffer.data(), got));
      out.Write(buffer.data(), got);
    }
    fs::permissions(to, fs::status(from).permissions());
    known = Known(scan);
    return true;
  } catch (const std::exception&) {
    std::error_code ec;
    if (!created) return false;
    // Once the copy is under way, its own error is the one to report (a
    // full disk, a file size limit), not one of a second try.
    fs::remove(to, ec);
    throw;
  }
}

// The order in which to copy the files: one of each folder in turn (item k
// of the order in the k-th folder, round robin), so that the threads, which
// take items in order, create their files in different folders; creating
// files in the same folder at once makes them wait on the folder's lock.
std::vector<std::size_t> FolderInterleaved(const std::vector<CopyItem>& files) {
  std::vector<std::vector<std::size_t>> byFolder;
  std::unordered_map<std::string, std::size_t> folderOf;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto [at, added] = folderOf.emplace(files[i].to.parent_path().string(), byFolder.size());
    if (added) byFolder.emplace_back();
    byFolder[at->second].push_back(i);
  }
  std::vector<std::size_t> order;
  order.reserve(files.size());
  for (std::size_t round = 0; order.size() < files.size(); ++round) {
    for (const auto& folder : byFolder) {
      if (round < folder.size()) order.push_back(folder[round]);
    }
  }
  return order;
}

// The menu programs named on the command line, copied over the source's own.
// They are in the CD root before the manifest is built, so it covers them.
void CopyPrograms(const std::vector<fs::path>& programs, const fs::path& root, KnownDigests& digests) {
  for (const fs::path& program : programs) {
    const std::string name = program.filename().string();
    digests.erase(name);  // the source's file of that name, replaced
    fs::copy_file(program, root / name, fs::copy_options::overwrite_existing);
    fs::permissions(root / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  }
}

// ---- generated files ------------------------------------------------------

// Writes the object's file as TObjStream::WriteObjectToFile does, and notes
// the digest of the bytes written.
void WriteContainer(const fs::path& root, std::string_view cdPath, const TObject& object, KnownDigests& digests) {
  const fs::path path = NativePath(root, cdPath);
  fs::create_directories(path.parent_path());
  TMemoryStream bytes;
  {
    TObjStream stream(&bytes, false, 0);
    stream.WriteObject(&object);
  }
  digests.erase(std::string(cdPath));
  WriteWholeFile(Ansi(path), bytes.Data());
  TDigestScan scan;
  scan.Update(bytes.Data());
  digests[std::string(cdPath)] = Known(scan);
}

void WriteIndexFiles(const fs::path& root, const WordIndexData& index, KnownDigests& digests) {
  DMap words;
  for (const auto& [word, list] : index.words) words.Insert(StreamValue::FromString(word), StreamValue::FromString(list));
  DMap titles;
  for (const auto& [number, title] : index.titles) {
    titles.Insert(StreamValue::FromString(number), StreamValue::FromString(title));
  }
  DSet stops;
  for (const auto& w : index.stopWords) stops.Add(std::string_view(w));
  WriteContainer(root, kWordIndexFile, words, digests);
  WriteContainer(root, kTitleIndexFile, titles, digests);
  WriteContainer(root, kStopWordFile, stops, digests);
}

// The bulk of the mastering in one pass on all threads: the source tree's
// files copied into the CD root (and digested), the revelation pages read
// into the word index, the documents compressed into the data archive. The
// threads take the items in that order, without waiting between the steps:
// the thread that ends the last copy or page finishes and writes the word
// index while the others compress, and the archive is written as its
// documents come, by whichever thread finds the next one in line ready.
// Faults are kept and raised afterwards (Finish) in the order in which the
// steps, done one after another, would have met them.
class EditionPass {
 public:
  EditionPass(const fs::path& root, const SourceTree& tree, std::vector<CopyItem> files,
              const MasterOptions& options)
      : root_(root),
        tree_(tree),
        files_(std::move(files)),
        order_(FolderInterleaved(files_)),
        options_(options),
        copies_(files_.size()),
        pages_(tree.numbers.size()),
        documents_(tree.numbers.size()),
        copyFaults_(copies_),
        copyKnown_(copies_),
        copyDigested_(copies_, 0),
        pageFaults_(pages_),
        titles_(pages_),
        parts_(WorkerCount(options.threads)),
        documentFaults_(documents_),
        deflated_(documents_),
        ready_(documents_, 0),
        copiesLeft_(copies_),
        copiesAndPagesLeft_(copies_ + pages_),
        archivePath_(NativePath(root, kDataArchive)) {}

  void Run() {
    fs::create_directories(archivePath_.parent_path());
    InitHtmlParser();
    ParallelForWorkers(
        copies_ + pages_ + documents_, options_.threads,
        [&](std::size_t item, unsigned worker) {
          if (item > stopAfter_.load()) return;
          if (item < copies_) {
            Copy(order_[item]);
          } else if (item < copies_ + pages_) {
            Page(item - copies_, worker);
          } else {
            Document(item - copies_ - pages_);
          }
        },
        [&](std::size_t) { ReportProgress(); });
  }

  // Raises the first fault of the pass; then the menu programs are copied
  // over the source's own (a fault of theirs comes before those of the pages,
  // as they were copied before the pages were read) and the word index is
  // written if no thread has done so. With no fault, the digests known.
  void Finish(const std::vector<fs::path>& programs, KnownDigests& digests) {
    // The faults of the source are raised all at once: the copied files that
    // hold a private key, the pages, the documents.
    std::vector<std::exception_ptr> faults = copyFaults_;
    for (std::size_t i = 0; i < copies_; ++i) {
      if (!faults[i] && copyDigested_[i] && copyKnown_[i].holdsKey) {
        try {
          FaultPrivateKey(files_[i].from);
        } catch (...) {
          faults[i] = std::current_exception();
        }
      }
    }
    faults.insert(faults.end(), pageFaults_.begin(), pageFaults_.end());
    faults.insert(faults.end(), documentFaults_.begin(), documentFaults_.end());
    RaiseFaults(faults);
    for (std::size_t i = 0; i < copies_; ++i) {
      if (copyDigested_[i]) digests[files_[i].cdPath] = std::move(copyKnown_[i]);
    }
    CopyPrograms(programs, root_, digests);
    if (!indexWritten_) WriteIndex();
    if (indexFault_) std::rethrow_exception(indexFault_);
    for (auto& [cdPath, known] : indexDigests_) digests[cdPath] = std::move(known);
    if (archiveFault_) std::rethrow_exception(archiveFault_);
    digests.erase(std::string(kDataArchive));
    if (!zip_) OpenArchive();  // an edition without documents
    zip_->Close();
    digests[std::string(kDataArchive)] = Known(archiveDigest_);
    Progress(options_, "archive", documents_, documents_);
  }

 private:
  // After a fault, the items behind the step that has it are left undone:
  // they could not change which fault is raised.
  void StopAfter(std::size_t item) {
    std::size_t now = stopAfter_.load();
    while (item < now && !stopAfter_.compare_exchange_weak(now, item)) {
    }
  }

  void Copy(std::size_t i) {
    try {
      if (CopyDigested(files_[i].from, files_[i].to, copyKnown_[i])) {
        copyDigested_[i] = 1;
      } else {
        fs::copy_file(files_[i].from, files_[i].to);
      }
    } catch (...) {
      copyFaults_[i] = std::current_exception();
      // Every file is still copied: the fault raised is that of the first
      // file in walk order, not of the first to fail.
      StopAfter(copies_ - 1);
    }
    if (--copiesLeft_ == 0) {
      std::unique_lock lock(archiveMutex_);
      copiesDone_ = true;  // the source's own data.zip, if any, is copied: the archive may replace it
      if (!writing_) WriteReadyDocuments(lock);
    }
    CopyOrPageDone();
  }

  void Page(std::size_t i, unsigned worker) {
    try {
      PageText page = ReadPageText(ReadBytes(tree_.pages[i]), tree_.pages[i].string());
      titles_[i] = {tree_.numbers[i], std::move(page.title)};
      AddPageWords(parts_[worker], static_cast<std::uint32_t>(i), page.words);
    } catch (...) {
      pageFaults_[i] = std::current_exception();
      // A fault of the page itself leaves the others to be read, so that
      // every page with a fault is named.
      if (!IsSourceFault(pageFaults_[i])) StopAfter(copies_ + i);
    }
    ++pagesDone_;
    CopyOrPageDone();
  }

  // The word index goes into the CD root once every copy (which could have
  // put the source's own index files there) and every page is done.
  void CopyOrPageDone() {
    if (--copiesAndPagesLeft_ != 0 || stopAfter_.load() < copies_ + pages_) return;
    WriteIndex();
  }

  void WriteIndex() {
    indexWritten_ = true;
    try {
      WriteIndexFiles(root_, FinishWordIndex(parts_, tree_.numbers, std::move(titles_), options_.stopShare, 1),
                      indexDigests_);
    } catch (...) {
      indexFault_ = std::current_exception();
    }
    parts_.clear();
  }

  void Document(std::size_t i) {
    try {
      const std::string pdf = ReadBytes(tree_.pdfs[i]);
      RefusePrivateKey(pdf, tree_.pdfs[i]);
      deflated_[i] = TZipWriter::Deflate(pdf);
    } catch (...) {
      documentFaults_[i] = std::current_exception();
      if (!IsSourceFault(documentFaults_[i])) StopAfter(copies_ + pages_ + i);
    }
    ++documentsDone_;
    std::unique_lock lock(archiveMutex_);
    ready_[i] = 1;
    if (!writing_) WriteReadyDocuments(lock);
  }

  // Writes the documents that are next in line and ready, with the lock held
  // between them; one thread at a time.
  void WriteReadyDocuments(std::unique_lock<std::mutex>& lock) {
    if (!copiesDone_) return;
    writing_ = true;
    while (!archiveStopped_ && next_ < documents_ && ready_[next_]) {
      const std::size_t i = next_;
      if (documentFaults_[i]) {
        archiveStopped_ = true;
        break;
      }
      lock.unlock();
      try {
        if (!zip_) OpenArchive();
        zip_->AddDeflated(tree_.numbers[i], deflated_[i]);
      } catch (...) {
        lock.lock();
        archiveFault_ = std::current_exception();
        archiveStopped_ = true;
        break;
      }
      TZipDeflated().data.swap(deflated_[i].data);  // written: its memory goes back
      lock.lock();
      ++next_;
    }
    writing_ = false;
  }

  // The archive takes the place of a data.zip copied from the source: a new
  // file with the copied one's permissions. Its digest is taken as it is
  // written.
  void OpenArchive() {
    std::error_code ec;
    const fs::file_status copied = fs::symlink_status(archivePath_, ec);
    if (fs::is_regular_file(copied)) fs::remove(archivePath_, ec);
    zip_.emplace(Ansi(archivePath_));
    zip_->SetEntryTime(kEditionTime);
    zip_->SetObserver([this](std::string_view bytes) { archiveDigest_.Update(bytes); });
    if (fs::is_regular_file(copied)) fs::permissions(archivePath_, copied.permissions());
  }

  // Called under ParallelFor's lock after each item.
  void ReportProgress() {
    const std::size_t pages = pagesDone_.load();
    if (pages != reportedPages_ && (pages % 64 == 0 || pages == pages_)) {
      reportedPages_ = pages;
      Progress(options_, "index", pages, pages_);
    }
    const std::size_t documents = documentsDone_.load();
    if (documents != reportedDocuments_ && documents % 256 == 0) {
      reportedDocuments_ = documents;
      Progress(options_, "archive", documents, documents_);
    }
  }

  const fs::path& root_;
  const SourceTree& tree_;
  const std::vector<CopyItem> files_;
  const std::vector<std::size_t> order_;
  const MasterOptions& options_;
  const std::size_t copies_, pages_, documents_;
  std::atomic<std::size_t> stopAfter_{SIZE_MAX};

  std::vector<std::exception_ptr> copyFaults_;  // by file, in walk order
  std::vector<KnownDigest> copyKnown_;
  std::vector<char> copyDigested_;

  std::vector<std::exception_ptr> pageFaults_;
  std::vector<std::pair<std::string, std::string>> titles_;
  std::vector<WordPages> parts_;  // by thread
  bool indexWritten_ = false;
  std::exception_ptr indexFault_;
  KnownDigests indexDigests_;

  std::vector<std::exception_ptr> documentFaults_;
  std::vector<TZipDeflated> deflated_;
  std::vector<char> ready_;

  std::atomic<std::size_t> copiesLeft_;
  std::atomic<std::size_t> copiesAndPagesLeft_;
  std::atomic<std::size_t> pagesDone_{0}, documentsDone_{0};
  std::size_t reportedPages_ = 0, reportedDocuments_ = 0;

  // The archive, under archiveMutex_.
  const fs::path archivePath_;
  std::mutex archiveMutex_;
  bool copiesDone_ = copies_ == 0;
  bool writing_ = false;  // a thread is writing documents
  bool archiveStopped_ = false;
  std::size_t next_ = 0;  // the next document to write
  std::exception_ptr archiveFault_;
  std::optional<TZipWriter> zip_;
  TDigestScan archiveDigest_;
};

// autorun.inf for Windows, and for the freedesktop desktops the launcher
// "autorun" that they offer to run from the root of an inserted medium. Both
// start the menu with the CD root as the current directory.
void WriteAutorun(const fs::path& root, KnownDigests& digests) {
  for (std::string_view written : {kAutorunInf, kAutorunLauncher}) digests.erase(std::string(written));
  WriteBytes(NativePath(root, kAutorunInf), "[autorun]\r\n"
                                            "open=" + std::string(kWindowsProgram) + "\r\n"
                                            "icon=" + std::string(kWindowsProgram) + ",0\r\n"
                                            "label=Veridon\r\n"
                                            "action=Start Veridon\r\n");
  const fs::path launcher = NativePath(root, kAutorunLauncher);
  WriteBytes(launcher,
             "#!/bin/sh\n"
             "# Starts the Veridon menu with the root of this disc as its current directory:\n"
             "# the program on the disc if there is one, otherwise the installed one\n"
             "# (the veridon package puts it in /usr/bin).\n"
             "cd \"$(dirname \"$0\")\" || exit 1\n"
             "if [ -x ./veridon ]; then exec ./veridon; fi\n"
             "if command -v veridon >/dev/null 2>&1; then exec veridon; fi\n"
             "echo \"autorun: the Veridon menu is neither on this disc nor installed (package veridon)\" >&2\n"
             "exit 127\n");
  fs::permissions(launcher, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

// The masked digest of a file of the CD; on the way, a file that holds a
// private key is refused, named by `source`.
std::string FileDigestText(const fs::path& path, const fs::path& source) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ENativeFileError("Cannot open file " + Quoted(path));
  TDigestScan scan;
  std::vector<char> buffer(1 << 16);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    scan.Update(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
    if (scan.HoldsKey()) FaultPrivateKey(source);
  }
  if (in.bad()) throw ENativeFileError("Cannot read file " + Quoted(path));
  return scan.Final();
}

// The manifest of every file and folder of the CD root, as the verification
// walks it. Folders map to the empty text: they have no digest. The digests
// taken while mastering copied or wrote a file are used as they are; the
// other files are read. A fault is that of the first file in walk order.
DMap BuildManifest(const fs::path& root, const fs::path& src, const KnownDigests& digests,
                   const MasterOptions& options) {
  const std::vector<std::string> keys = WalkCdTree(Ansi(root));
  std::vector<std::string> values(keys.size());
  std::vector<std::exception_ptr> faults(keys.size());
  ParallelFor(
      keys.size(), options.threads,
      [&](std::size_t i) {
        if (keys[i][0] == '>') return;
        try {
          const auto known = digests.find(keys[i]);
          if (known == digests.end()) {
            values[i] = FileDigestText(NativePath(root, keys[i]), NativePath(src, keys[i]));
          } else if (known->second.holdsKey) {
            FaultPrivateKey(NativePath(src, keys[i]));
          } else {
            values[i] = known->second.text;
          }
        } catch (...) {
          faults[i] = std::current_exception();
        }
      },
      [&](std::size_t done) {
        if (done % 256 == 0 || done == keys.size()) Progress(options, "manifest", done, keys.size());
      });
  RaiseFaults(faults);
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Byte order of the keys, as the manifest's map compares them.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  DMap manifest;
  for (std::size_t i : order) manifest.Insert(StreamValue::FromString(keys[i]), StreamValue::FromString(values[i]));
  return manifest;
}

// The control file of an archive's bytes, as TLbRSA::EncryptStream makes it
// (53-byte pieces, the last one shorter or, for no bytes at all, empty), the
// blocks encoded on all threads. Their padding is derived from the key and
// the archive, so that the same archive and key give the same control file.
std::string EncryptControlFile(const TLbRSA& rsa, std::string_view archive, unsigned threads) {
  const std::size_t blocks = std::max<std::size_t>(1, (archive.size() + kRsaMessageBytes - 1) / kRsaMessageBytes);
  const std::string seed = rsa.PaddingSeed(archive);
  std::string out(blocks * kRsaBlockBytes, '\0');
  constexpr std::size_t kRun = 64;  // blocks per work item
  ParallelFor((blocks + kRun - 1) / kRun, threads, [&](std::size_t run) {
    for (std::size_t b = run * kRun; b < std::min(blocks, (run + 1) * kRun); ++b) {
      const std::string block = rsa.EncryptBlock(
          archive.substr(std::min(archive.size(), b * kRsaMessageBytes), kRsaMessageBytes), seed, b);
      std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(b * kRsaBlockBytes));
    }
  });
  return out;
}

// registry.raw (the manifest) in the control archive under the archive
// password, encoded into registry.sig; keyspace.pub from the same key. A
// manifest that the menu would refuse to unpack (kMaxManifestBytes) is
// refused here.
void WriteControlFiles(const fs::path& root, const DMap& manifest, TLbRSA& rsa, std::int64_t date, unsigned threads) {
  const std::string raw = ManifestFileBytes(manifest);
  const std::string archive = ControlArchive(raw, config::ArchivePassword(), date, rsa.PaddingSeed(raw));
  rsa.DecryptionKey().Passphrase = config::ArchivePassword();
  rsa.DecryptionKey().SaveToFile(Ansi(NativePath(root, kKeyFile)));
  const std::string control = EncryptControlFile(rsa, archive, threads);
  TFileStream(Ansi(NativePath(root, kControlFile)), TFileStream::Mode::Create).Write(control.data(), control.size());
}

// The lines of xorriso's log that say why it failed (its FAILURE, SORRY and
// FATAL events), at most a few; the last line of the log when it has none.
std::string XorrisoReason(const std::string& log) {
  std::vector<std::string> lines;
  std::string last;
  for (std::size_t start = 0; start < log.size();) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    std::string line = log.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    last = line;
    for (const char* kind : {" : FAILURE : ", " : SORRY : ", " : FATAL : "}) {
      const std::size_t at = line.find(kind);
      if (at != std::string::npos) {
        lines.push_back(line.substr(at + std::strlen(kind)));
        break;
      }
    }
  }
  if (lines.empty()) return last;
  std::string reason;
  for (std::size_t i = 0; i < std::min<std::size_t>(lines.size(), 3); ++i) reason += (i ? "; " : "") + lines[i];
  return reason;
}

// The image of the CD root, written by xorriso: the Joliet names for
// Windows, Rock Ridge for Linux with the permissions made plain (-r: every
// file readable by all, none writable, the executable ones executable by
// all), the names taken as UTF-8 whatever the locale. With a date, every
// date of the image is that one, so that the same CD root gives the same
// image. xorriso's messages go to a file of their own; when it fails, the
// lines that say why are the message.
// The order of the files on the disc, as xorriso's weights (the higher, the
// nearer the start; the folders' records come first in any case). A CD drive
// reads about 7 MB a second but takes about 100 ms for each seek, so the files
// that are read together lie together, in the order they are read:
//  - the menu programs, which the system reads first;
//  - the data archive, whose directory at its end the menu reads next, as it
//    starts, so that right after that directory lie
//  - the key file and the control file, and the files that every
//    verification checks, in the order it checks them (the three search
//    indexes among them, in the order a search loads them);
//  - then every other file in the manifest's order, in which the verification
//    reads its samples and, with --all, every file.
// One line per file: the weight and the file's path in the image.
std::string SortWeights(const fs::path& root, const DMap& manifest) {
  std::vector<std::string> files;
  std::map<std::string, std::string> byFoldedName;  // the names as the menu finds them, whatever their case
  for (const auto& entry : manifest) {
    const std::string key = entry.key.Kind() == ValueKind::String ? entry.key.AsString() : std::string();
    if (key.empty() || key[0] == '>') continue;
    files.push_back(key);
    byFoldedName.emplace(AnsiLowerCase(key), key);
  }
  std::vector<std::string> first;
  auto take = [&](std::string_view path) {
    const auto found = byFoldedName.find(AnsiLowerCase(path));
    if (found != byFoldedName.end()) {
      first.push_back(found->second);
      byFoldedName.erase(found);
    } else if (fs::is_regular_file(NativePath(root, path))) {
      first.emplace_back(path);  // the control pair, which the manifest cannot list
    }
  };
  for (const std::string_view program : {"veridon", "veridon.exe"}) take(program);
  take(kDataArchive);
  take(kKeyFile);
  take(kControlFile);
  for (const std::string& important : ImportantFiles()) take(important);
  std::string list;
  std::int64_t weight = static_cast<std::int64_t>(first.size() + files.size());
  auto line = [&](const std::string& key) {
    // A name with a line break in it cannot be listed; it takes its place after the others.
    if (key.find_first_of("\r\n") != std::string::npos) return;
    std::string path = "/" + AnsiToUtf8(key);
    std::replace(path.begin(), path.end(), '\\', '/');
    list += std::to_string(weight--) + " " + path + "\n";
  };
  for (const std::string& key : first) line(key);
  for (const std::string& key : files) {
    if (byFoldedName.count(AnsiLowerCase(key)) != 0) line(key);
  }
  return list;
}

void WriteIso(const fs::path& root, const fs::path& iso, const DMap& manifest, const MasterOptions& options) {
  ScratchFolder work(TempBase(), "veridon-iso-");
  const fs::path log = work.path() / "xorriso.log";
  const fs::path weights = work.path() / "weights";
  {
    const std::string list = SortWeights(root, manifest);
    TFileStream(Ansi(weights), TFileStream::Mode::Create).Write(list.data(), list.size());
  }
  std::vector<std::string> args = {"xorriso", "-as", "mkisofs", "-input-charset", "UTF-8", "-output-charset", "UTF-8",
                                   "-J", "-joliet-long", "-r", "-V", options.volumeId,
                                   "--sort-weight-list", weights.string()};
  if (options.date) {
    // --modification-date is the volume's dates (and its UUID); the files'
    // dates are set apart.
    const auto t = static_cast<std::time_t>(*options.date);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d%H%M%S00", &tm);
    args.insert(args.end(), {"--modification-date=" + std::string(stamp), "--set_all_file_dates", stamp});
  }
  args.insert(args.end(), {"-o", iso.string(), root.string()});
  int status = 0;
  try {
    status = RunProgram(args, log);
  } catch (const std::runtime_error&) {
    throw ENativeFileError("Cannot start xorriso to write " + Quoted(iso));
  }
  if (status != 0) {
    std::string messages;
    try {
      messages = ReadBytes(log);
    } catch (const std::exception&) {
    }
    const std::string reason = XorrisoReason(messages);
    throw ENativeFileError("xorriso could not write the image " + Quoted(iso) + (reason.empty() ? "" : ": " + reason));
  }
}

// A folder that an earlier run of mastering wrote: the only kind of folder
// that --force may replace, so that a slip of the command line cannot remove
// some other folder with everything in it.
bool IsCdRoot(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(NativePath(folder, kControlFile), ec) &&
         fs::is_regular_file(NativePath(folder, kKeyFile), ec);
}

}  // namespace

std::string ManifestFileBytes(const DMap& manifest) {
  TMemoryStream raw;
  {
    TObjStream stream(&raw, false, 0);
    stream.WriteObject(&manifest);
  }
  if (raw.Data().size() > kMaxManifestBytes) {
    Fault("The disc's manifest of " + std::to_string(manifest.Size()) + " files and folders would be " +
          std::to_string(raw.Data().size()) + " bytes, more than the " + std::to_string(kMaxManifestBytes >> 20) +
          " MiB that the menu unpacks: the disc has too many files");
  }
  return raw.Data();
}

void MasterCd(const fs::path& src, const fs::path& outArg, const fs::path& keyPem, const MasterOptions& options) {
  // "cd/" names the folder cd: without the trailing separator its name and
  // parent are the folder's own, not an empty name inside it.
  fs::path out = outArg.lexically_normal();
  if (!out.has_filename() && out.has_parent_path()) out = out.parent_path();
  if (!(options.stopShare > 0 && options.stopShare <= 1)) {
    throw std::invalid_argument("the stop-word share must be above 0 and at most 1");
  }
  if (!fs::is_directory(src)) Fault("The source " + Quoted(src) + " is not a folder");
  const auto refuse = [](const std::string& message) { throw EOutputError(message); };
  if (LiesInside(out, src)) refuse("The CD root " + Quoted(out) + " lies inside the source");
  if (LiesInside(src, out)) refuse("The source " + Quoted(src) + " lies inside the CD root " + Quoted(out));
  if (LiesInside(keyPem, out)) refuse("The key " + Quoted(keyPem) + " lies inside the CD root " + Quoted(out));
  std::error_code ec;
  bool replaceOut = false;
  if (fs::exists(fs::symlink_status(out, ec))) {
    if (!(fs::is_directory(out, ec) && fs::is_empty(out, ec))) {
      if (!options.force) refuse(Quoted(out) + " exists and is not an empty folder (--force replaces a CD root)");
      if (fs::is_symlink(fs::symlink_status(out, ec)) || !IsCdRoot(out)) {
        refuse(Quoted(out) + " exists and is not a CD root that --force could replace");
      }
      replaceOut = true;
    }
  }
  OutputRules isoRules;
  if (!options.iso.empty()) {
    if (LiesInside(options.iso, out)) refuse("The image " + Quoted(options.iso) + " would lie inside the CD root");
    isoRules.inputs = {keyPem};
    isoRules.trees = {src};
    isoRules.replace = options.force;
    CheckOutputPath(options.iso, isoRules);
  }
  if (!ValidVolumeId(options.volumeId)) {
    throw std::invalid_argument("the volume id is 1 to 16 of the characters A-Z, 0-9 and _");
  }
  if (!options.iso.empty() && options.force && fs::is_regular_file(options.iso, ec) && !IsIsoImage(options.iso)) {
    refuse(Quoted(options.iso) + " exists and is not an image that --force could replace (an ISO 9660 file)");
  }
  RegisterContainerClasses();
  // Every fault before any work: the key, the whole source tree, xorriso.
  Faults faults;
  TLbRSA rsa;
  try {
    LoadPemKeyPair(ReadBytes(keyPem), rsa, options.keyPassphrase ? &*options.keyPassphrase : nullptr);
  } catch (const ELbException& e) {
    faults.push_back("The signing key " + Quoted(keyPem) + ": " + AnsiToUtf8(e.what()));
  } catch (const ENativeFileError& e) {
    faults.push_back(e.what());
  }
  CheckPrograms(options.programs, faults);
  const SourceTree tree = CheckAndScanSource(src, keyPem, options.threads, faults);
  CheckThemeTable(src, tree.numbers, faults);
  if (!options.iso.empty() && !ProgramFound("xorriso")) {
    faults.push_back("xorriso is not installed; it writes the image of --iso (Debian package xorriso)");
  }
  if (!faults.empty()) throw EMasteringError(std::move(faults));
  const std::int64_t date = options.date ? *options.date : static_cast<std::int64_t>(std::time(nullptr));

  fs::path parent = out.parent_path();
  if (parent.empty()) parent = ".";
  fs::create_directories(parent);
  ScratchFolder cd(parent, "." + out.filename().string() + ".partial-");
  fs::permissions(cd.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  std::vector<CopyItem> files;
  CollectTree(src, cd.path(), "", files);
  KnownDigests digests;
  {
    EditionPass pass(cd.path(), tree, std::move(files), options);
    pass.Run();
    pass.Finish(options.programs, digests);
  }
  WriteAutorun(cd.path(), digests);
  // The notices of the libraries inside the menu programs go with them.
  if (WriteNotices(cd.path())) digests.erase(std::string(kNoticesFile));
  const DMap manifest = BuildManifest(cd.path(), src, digests, options);
  WriteControlFiles(cd.path(), manifest, rsa, date, options.threads);

  // The image is written beside its final name and renamed once the CD root
  // is in place.
  std::unique_ptr<TOutputFile> iso;
  if (!options.iso.empty()) {
    Progress(options, "image", 0, 1);
    iso = std::make_unique<TOutputFile>(options.iso, isoRules);
    WriteIso(cd.path(), iso->PartialPath(), manifest, options);
    Progress(options, "image", 1, 1);
    // Read back as the readers' systems read the pressed disc: an image whose
    // Joliet or Rock Ridge tree differs from the manifest is no master.
    Progress(options, "readback", 0, 1);
    std::vector<std::string> failures = VerifyImageTrees(iso->PartialPath());
    if (!failures.empty()) {
      for (std::string& failure : failures) {
        failure = "The image " + Quoted(options.iso) + " does not verify in its " + failure;
      }
      throw EMasteringError(std::move(failures));
    }
    Progress(options, "readback", 1, 1);
  }
  if (replaceOut) {
    // The old CD root and the new one change places in one step; the old one
    // is then removed where the new one was built.
    std::string reason;
    bool exchanged = false;
    cd.PutInPlace([&] { exchanged = ExchangePaths(cd.path(), out, reason); }, true);
    if (!exchanged) throw ENativeFileError("Cannot replace the CD root " + Quoted(out) + ". " + reason);
  } else {
    cd.PutInPlace([&] {
      if (fs::exists(out, ec)) fs::remove(out);  // an empty folder, checked above
      fs::rename(cd.path(), out);
    });
  }
  if (iso) iso->Commit();
}

}  // namespace veridon::edition
