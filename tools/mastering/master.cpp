#include "tools/mastering/master.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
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
#include "platform/zip.h"
#include "search/query.h"
#include "search/themetable.h"
#include "tools/mastering/data_archive.h"
#include "tools/mastering/digest_scan.h"
#include "tools/mastering/layout.h"
#include "verify/autorun_check.h"
#include "tools/mastering/parallel.h"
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
      } catch (const EFileError&) {
        throw ENativeFileError("Cannot create a temporary folder " + Quoted(parent / (std::string(prefix) + "XXXXXX")));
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
  void Keep() {
    onInterrupt_.Clear();
    path_.clear();
  }

 private:
  fs::path path_;
  TRemoveOnInterrupt onInterrupt_;
};

void Progress(const MasterOptions& options, std::string_view step, std::size_t done, std::size_t total) {
  if (options.progress) options.progress(step, done, total);
}

// ---- the source tree ---------------------------------------------------------

struct SourceTree {
  std::vector<std::string> numbers;  // ascending byte order
  std::vector<fs::path> pages;       // same order
  std::vector<fs::path> pdfs;        // same order
};

bool Generated(std::string_view cdPath) {
  return cdPath == kWordIndexFile || cdPath == kTitleIndexFile || cdPath == kStopWordFile;
}

SourceTree ScanSource(const fs::path& src) {
  std::map<std::string, fs::path> pages;
  std::map<std::string, fs::path> pdfs;
  const fs::path pagesRoot = NativePath(src, kPagesFolder);
  if (fs::is_directory(pagesRoot)) {
    for (const auto& folder : fs::directory_iterator(pagesRoot)) {
      const std::string digit = folder.path().filename().string();
      if (!folder.is_directory() || digit.size() != 1 || digit[0] < '0' || digit[0] > '9') continue;
      for (const auto& e : fs::directory_iterator(folder.path())) {
        const std::string name = Utf8ToAnsi(e.path().filename().string());
        const std::string stem = name.size() > 5 ? name.substr(0, name.size() - 5) : "";
        if (!e.is_regular_file() || !name.ends_with(".html") || !IsProclamationNumber(stem) || stem[0] != digit[0]) {
          Fault("Not a revelation page named by its proclamation number in folder " + digit + ": " +
                Quoted(e.path()));
        }
        pages.emplace(stem, e.path());
      }
    }
  }
  const fs::path pdfRoot = NativePath(src, kSourcePdfFolder);
  if (fs::is_directory(pdfRoot)) {
    for (const auto& e : fs::directory_iterator(pdfRoot)) {
      const std::string name = Utf8ToAnsi(e.path().filename().string());
      const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
      if (!e.is_regular_file() || !name.ends_with(".pdf") || !IsProclamationNumber(stem)) {
        Fault("Not a proclamation PDF named by its number: " + Quoted(e.path()));
      }
      pdfs.emplace(stem, e.path());
    }
  }
  if (pages.empty()) Fault("No revelation pages below " + Quoted(pagesRoot));
  SourceTree tree;
  for (const auto& [number, page] : pages) {
    const auto pdf = pdfs.find(number);
    if (pdf == pdfs.end()) {
      Fault("The proclamation " + number + " has no PDF: " + Quoted(NativePath(pdfRoot, number + ".pdf")));
    }
    tree.numbers.push_back(number);
    tree.pages.push_back(page);
    tree.pdfs.push_back(pdf->second);
  }
  for (const auto& [number, pdf] : pdfs) {
    if (!pages.count(number)) {
      Fault("The PDF " + Quoted(pdf) + " has no revelation page " + Quoted(NativePath(src, RevelationPagePath(number))));
    }
  }
  for (const std::string& important : ImportantFiles()) {
    if (Generated(important)) continue;
    const fs::path p = NativePath(src, important);
    if (!fs::is_regular_file(p)) Fault("The important file " + Quoted(p) + " is missing");
  }
  return tree;
}

bool EndsWithPdf(std::string_view name) {
  return name.size() >= 4 && AnsiSameText(name.substr(name.size() - 4), ".pdf");
}

// Walks the whole source (names beginning with "." excepted, as the copy
// skips them) before anything is written. A link is refused, to a file or to
// a folder: its target could be anything on the machine, and the disc would
// carry it under the link's name. So are the signing key itself, which must
// never reach the disc, and empty PDFs, which no reader opens.
void CheckSourceEntries(const fs::path& folder, const fs::path& keyPem) {
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (e.is_symlink()) {
      Fault("A link in the source: " + Quoted(e.path()) + " (put the file or folder itself there)");
    }
    if (e.is_directory()) {
      CheckSourceEntries(e.path(), keyPem);
    } else if (!e.is_regular_file()) {
      Fault("Neither a file nor a folder: " + Quoted(e.path()));
    } else if (SameNativeFile(e.path(), keyPem)) {
      Fault("The signing key " + Quoted(e.path()) + " lies in the source; it must not be on the disc");
    } else if (EndsWithPdf(Utf8ToAnsi(name)) && e.file_size() == 0) {
      Fault("The PDF " + Quoted(e.path()) + " is empty");
    }
  }
}

// The theme table must be one the menu can use: every line a booklet with a
// title and a list of the edition's proclamation numbers, read with the
// menu's own reader.
void CheckThemeTable(const fs::path& src, const SourceTree& tree) {
  const fs::path path = NativePath(src, kThemeTableFile);
  if (!fs::is_regular_file(path)) Fault("The theme table " + Quoted(path) + " is missing");
  std::vector<std::string> table;
  try {
    ReadThemeTable(table, Ansi(path));
  } catch (const std::exception& e) {
    Fault("Cannot read the theme table " + Quoted(path) + ": " + AnsiToUtf8(e.what()));
  }
  if (table.empty()) Fault("The theme table " + Quoted(path) + " lists no booklet");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string& entry = table[i];
    const auto fault = [&](const std::string& what) {
      Fault("The theme table " + Quoted(path) + ", line " + std::to_string(i + 1) + ": " + what);
    };
    if (std::any_of(entry.begin(), entry.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
      fault("a control character");
    }
    if (std::count(entry.begin(), entry.end(), '|') != 2) fault("a \"|\" in the title or the description");
    const ThemeEntryParts parts = SplitThemeEntry(entry);
    if (parts.title.find_first_not_of(' ') == std::string::npos) fault("no booklet title");
    if (parts.numbers.empty()) fault("no proclamation numbers");
    for (std::string_view list = parts.numbers; !list.empty();) {
      const std::size_t len = list.size() > 4 && (list[4] == 'a' || list[4] == 'b') ? 5 : 4;
      const std::string number(list.substr(0, len));
      if (!IsProclamationNumber(number)) fault("\"" + AnsiToUtf8(number) + "\" is not a proclamation number");
      if (!std::binary_search(tree.numbers.begin(), tree.numbers.end(), number)) {
        fault("the proclamation " + number + " is not in the edition");
      }
      list.remove_prefix(std::min(len, list.size()));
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
// left at `to`, when the file could not be copied so; the caller then leaves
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
    if (created) fs::remove(to, ec);
    return false;
  }
}

// Copies the source tree (without the source PDFs) into the CD root, the
// files on all threads, and notes their digests; a failure is that of the
// first file in walk order. Files are created in one folder at a time per
// thread as far as can be: creating files in the same folder at once makes
// the threads wait on the folder's lock.
void CopyTree(const fs::path& from, const fs::path& to, unsigned threads, KnownDigests& digests) {
  std::vector<CopyItem> files;
  CollectTree(from, to, "", files);
  // The files of each folder in turn, one folder after another: item k of
  // the order goes to the k-th folder (round robin), so that the threads,
  // which take items in order, work in different folders.
  std::vector<std::vector<std::size_t>> byFolder;
  {
    std::unordered_map<std::string, std::size_t> folderOf;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto [at, added] = folderOf.emplace(files[i].to.parent_path().string(), byFolder.size());
      if (added) byFolder.emplace_back();
      byFolder[at->second].push_back(i);
    }
  }
  std::vector<std::size_t> order;
  order.reserve(files.size());
  for (std::size_t round = 0; order.size() < files.size(); ++round) {
    for (const auto& folder : byFolder) {
      if (round < folder.size()) order.push_back(folder[round]);
    }
  }
  std::vector<std::exception_ptr> faults(files.size());
  std::vector<KnownDigest> known(files.size());
  std::vector<char> digested(files.size(), 0);
  ParallelFor(order.size(), threads, [&](std::size_t k) {
    const std::size_t i = order[k];
    try {
      if (CopyDigested(files[i].from, files[i].to, known[i])) {
        digested[i] = 1;
      } else {
        fs::copy_file(files[i].from, files[i].to);
      }
    } catch (...) {
      faults[i] = std::current_exception();
    }
  });
  for (const std::exception_ptr& fault : faults)
    if (fault) std::rethrow_exception(fault);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (digested[i]) digests[files[i].cdPath] = std::move(known[i]);
  }
}

// The menu programs named on the command line, copied over the source's own.
// They are in the CD root before the manifest is built, so it covers them.
void CopyPrograms(const std::vector<fs::path>& programs, const fs::path& root, KnownDigests& digests) {
  for (const fs::path& program : programs) {
    const std::string name = program.filename().string();
    if (name != kWindowsProgram && name != kLinuxProgram) {
      Fault("A menu program is named " + std::string(kWindowsProgram) + " or " + std::string(kLinuxProgram) + ": " +
            Quoted(program));
    }
    if (!fs::is_regular_file(program)) Fault("The menu program " + Quoted(program) + " is not a file");
    digests.erase(name);  // the source's file of that name, replaced
    fs::copy_file(program, root / name, fs::copy_options::overwrite_existing);
    fs::permissions(root / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  }
}

// ---- generated files ------------------------------------------------------

void WriteContainer(const fs::path& path, const TObject& object) {
  fs::create_directories(path.parent_path());
  TObjStream::WriteObjectToFile(Ansi(path), &object, 0);
}

void WriteIndexFiles(const fs::path& root, const WordIndexData& index, KnownDigests& digests) {
  for (std::string_view written : {kWordIndexFile, kTitleIndexFile, kStopWordFile}) digests.erase(std::string(written));
  DMap words;
  for (const auto& [word, list] : index.words) words.Insert(StreamValue::FromString(word), StreamValue::FromString(list));
  DMap titles;
  for (const auto& [number, title] : index.titles) {
    titles.Insert(StreamValue::FromString(number), StreamValue::FromString(title));
  }
  DSet stops;
  for (const auto& w : index.stopWords) stops.Add(std::string_view(w));
  WriteContainer(NativePath(root, kWordIndexFile), words);
  WriteContainer(NativePath(root, kTitleIndexFile), titles);
  WriteContainer(NativePath(root, kStopWordFile), stops);
}

// The data archive through libzip, the documents read and compressed on all
// threads, then added in order; a fault is that of the first document in
// order that has one. For an archive too big for TDataArchiveWriter.
void WriteDataArchiveWithLibzip(const fs::path& path, const SourceTree& tree, const MasterOptions& options) {
  TZipWriter zip(Ansi(path));
  zip.SetEntryTime(kEditionTime);
  const std::size_t count = tree.numbers.size();
  std::vector<TZipDeflated> deflated(count);
  std::vector<std::exception_ptr> faults(count);
  ParallelFor(
      count, options.threads,
      [&](std::size_t i) {
        try {
          const std::string pdf = ReadBytes(tree.pdfs[i]);
          RefusePrivateKey(pdf, tree.pdfs[i]);
          deflated[i] = TZipWriter::Deflate(pdf);
        } catch (...) {
          faults[i] = std::current_exception();
        }
      },
      [&](std::size_t done) {
        if (done % 256 == 0) Progress(options, "archive", done, count);
      });
  for (std::size_t i = 0; i < count; ++i) {
    if (faults[i]) std::rethrow_exception(faults[i]);
    zip.AddDeflated(tree.numbers[i], std::move(deflated[i]));
  }
  zip.Close();
}

// The data archive: the documents read and compressed on all threads, each
// written to the archive as soon as it and all before it are compressed, by
// whichever thread finds it next in line; so the writing and its digest go
// on while the others compress. A fault is that of the first document in
// order that has one. Returns false when the archive turns out too big for
// TDataArchiveWriter; the caller then writes it again.
bool StreamDataArchive(const fs::path& path, const SourceTree& tree, const MasterOptions& options,
                       KnownDigest& known) {
  const std::size_t count = tree.numbers.size();
  TDataArchiveWriter zip(Ansi(path), kEditionTime);
  std::vector<TZipDeflated> deflated(count);
  std::vector<std::exception_ptr> faults(count);
  std::vector<char> ready(count, 0);
  std::mutex mutex;
  std::size_t next = 0;      // the next entry to write
  bool writing = false;      // a thread is writing entries
  bool stopped = false;      // a fault, a write error or an archive too big
  bool tooBig = false;
  std::exception_ptr writeError;
  const auto writeReady = [&](std::unique_lock<std::mutex>& lock) {
    writing = true;
    while (!stopped && next < count && ready[next]) {
      const std::size_t i = next;
      if (faults[i]) {
        stopped = true;
        break;
      }
      lock.unlock();
      bool fits = true;
      try {
        fits = zip.Fits(tree.numbers[i], deflated[i], count - i - 1);
        if (fits) zip.Add(tree.numbers[i], deflated[i]);
      } catch (...) {
        lock.lock();
        writeError = std::current_exception();
        stopped = true;
        break;
      }
      TZipDeflated().data.swap(deflated[i].data);  // written: its memory goes back
      lock.lock();
      if (!fits) {
        tooBig = stopped = true;
        break;
      }
      ++next;
    }
    writing = false;
  };
  ParallelFor(
      count, options.threads,
      [&](std::size_t i) {
        try {
          const std::string pdf = ReadBytes(tree.pdfs[i]);
          RefusePrivateKey(pdf, tree.pdfs[i]);
          deflated[i] = TZipWriter::Deflate(pdf);
        } catch (...) {
          faults[i] = std::current_exception();
        }
        std::unique_lock lock(mutex);
        ready[i] = 1;
        if (!writing) writeReady(lock);
      },
      [&](std::size_t done) {
        if (done % 256 == 0) Progress(options, "archive", done, count);
      });
  for (std::size_t i = 0; i < count; ++i) {
    if (faults[i]) std::rethrow_exception(faults[i]);
  }
  if (writeError) std::rethrow_exception(writeError);
  if (tooBig) return false;
  zip.Close();
  known = Known(zip.Digest());
  return true;
}

void WriteDataArchive(const fs::path& root, const SourceTree& tree, const MasterOptions& options,
                      KnownDigests& digests) {
  const fs::path path = NativePath(root, kDataArchive);
  fs::create_directories(path.parent_path());
  digests.erase(std::string(kDataArchive));
  KnownDigest known;
  if (StreamDataArchive(path, tree, options, known)) {
    digests[std::string(kDataArchive)] = std::move(known);
  } else {
    WriteDataArchiveWithLibzip(path, tree, options);
  }
  Progress(options, "archive", tree.numbers.size(), tree.numbers.size());
}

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
  for (const std::exception_ptr& fault : faults)
    if (fault) std::rethrow_exception(fault);
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Byte order of the keys, as the manifest's map compares them.
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  DMap manifest;
  for (std::size_t i : order) manifest.Insert(StreamValue::FromString(keys[i]), StreamValue::FromString(values[i]));
  return manifest;
}

// registry.raw (the manifest) in a ZIP under the archive password, encoded
// into registry.sig; keyspace.pub from the same key. The intermediate files
// live in a private temporary folder that is removed afterwards.
// The control file of an archive's bytes, as TLbRSA::EncryptStream makes it
// (53-byte pieces, the last one shorter or, for no bytes at all, empty), the
// blocks encoded on all threads.
std::string EncryptControlFile(const TLbRSA& rsa, std::string_view archive, unsigned threads) {
  const std::size_t blocks = std::max<std::size_t>(1, (archive.size() + kRsaMessageBytes - 1) / kRsaMessageBytes);
  std::string out(blocks * kRsaBlockBytes, '\0');
  constexpr std::size_t kRun = 64;  // blocks per work item
  ParallelFor((blocks + kRun - 1) / kRun, threads, [&](std::size_t run) {
    for (std::size_t b = run * kRun; b < std::min(blocks, (run + 1) * kRun); ++b) {
      const std::string block = rsa.EncryptBlock(archive.substr(std::min(archive.size(), b * kRsaMessageBytes),
                                                                kRsaMessageBytes));
      std::copy(block.begin(), block.end(), out.begin() + static_cast<std::ptrdiff_t>(b * kRsaBlockBytes));
    }
  });
  return out;
}

void WriteControlFiles(const fs::path& root, const DMap& manifest, TLbRSA& rsa, unsigned threads) {
  ScratchFolder work(TempBase(), "veridon-master-");
  const fs::path raw = work.path() / "registry.raw";
  const fs::path archive = work.path() / "registry.zip";
  TObjStream::WriteObjectToFile(Ansi(raw), &manifest, 0);
  {
    // No fixed entry time here (unlike the data archive): with a time set on
    // an encrypted entry, libzip writes a password check byte that readers
    // refuse. The encryption's random header makes the bytes differ from run
    // to run in any case.
    TZipWriter zip(Ansi(archive));
    zip.Add("registry.raw", ReadBytes(raw), config::ArchivePassword());
    zip.Close();
  }
  rsa.DecryptionKey().Passphrase = config::ArchivePassword();
  rsa.DecryptionKey().SaveToFile(Ansi(NativePath(root, kKeyFile)));
  const std::string control = EncryptControlFile(rsa, ReadBytes(archive), threads);
  TFileStream(Ansi(NativePath(root, kControlFile)), TFileStream::Mode::Create).Write(control.data(), control.size());
}

// xorriso's messages go to a file of their own and are shown only when it fails.
void WriteIso(const fs::path& root, const fs::path& iso) {
  ScratchFolder work(TempBase(), "veridon-iso-");
  const fs::path log = work.path() / "xorriso.log";
  const std::vector<std::string> args = {"xorriso", "-as", "mkisofs", "-J", "-joliet-long", "-R",
                                         "-V", "VERIDON", "-o", iso.string(), root.string()};
  int status = 0;
  try {
    status = RunProgram(args, log);
  } catch (const std::runtime_error&) {
    throw ENativeFileError("Cannot start xorriso to write " + Quoted(iso));
  }
  if (status != 0) {
    std::string messages;
    try {
      messages = Utf8ToAnsi(ReadBytes(log));
    } catch (const std::exception&) {
    }
    throw ENativeFileError("xorriso could not write " + Quoted(iso) + "\n" + AnsiToUtf8(messages));
  }
}

// ---- the word index ------------------------------------------------------

// The pages on which each word stands, by their places in the list of
// pages: the part that one thread gathered, each word's places ascending.
using WordPages = std::unordered_map<std::string, std::vector<std::uint32_t>>;

void AddPageWords(WordPages& part, std::uint32_t place, const std::set<std::string>& words) {
  for (const std::string& w : words) part[w].push_back(place);
}

// The word index from the parts of all threads: each word's number list in
// page order, and the words of at least the stop share of the pages set
// apart as stop words.
WordIndexData FinishWordIndex(std::vector<WordPages>& parts, const std::vector<std::string>& numbers,
                              std::vector<std::pair<std::string, std::string>> titles, double stopShare,
                              unsigned threads) {
  WordPages& all = parts[0];
  for (std::size_t p = 1; p < parts.size(); ++p) {
    for (auto it = parts[p].begin(); it != parts[p].end();) {
      const auto next = std::next(it);
      const auto into = all.find(it->first);
      if (into == all.end()) {
        all.insert(parts[p].extract(it));
      } else {
        into->second.insert(into->second.end(), it->second.begin(), it->second.end());
      }
      it = next;
    }
    WordPages().swap(parts[p]);
  }
  // The share of the pages from which on a word is a stop word, at least one
  // page; the small allowance keeps 0.8 * 300 at 240.
  const double threshold = std::max(1.0, std::ceil(stopShare * static_cast<double>(numbers.size()) - 1e-9));
  std::vector<WordPages::value_type*> entries;
  entries.reserve(all.size());
  for (auto& e : all) entries.push_back(&e);
  std::vector<std::string> lists(entries.size());
  std::vector<char> stop(entries.size(), 0);
  constexpr std::size_t kRun = 256;  // words per work item
  ParallelFor((entries.size() + kRun - 1) / kRun, threads, [&](std::size_t run) {
    for (std::size_t k = run * kRun; k < std::min(entries.size(), (run + 1) * kRun); ++k) {
      std::vector<std::uint32_t>& places = entries[k]->second;
      if (static_cast<double>(places.size()) >= threshold) {
        stop[k] = 1;
        continue;
      }
      // Each part's places ascend; together they are put in order.
      if (parts.size() > 1) std::sort(places.begin(), places.end());
      std::string& list = lists[k];
      for (std::uint32_t place : places) list += numbers[place];
    }
  });
  WordIndexData index;
  index.titles = std::move(titles);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (stop[k]) {
      index.stopWords.push_back(entries[k]->first);
    } else {
      index.words.emplace_back(entries[k]->first, std::move(lists[k]));
    }
  }
  // Byte order, as the index's maps compare their keys.
  const auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::sort(index.words.begin(), index.words.end(), byKey);
  std::sort(index.titles.begin(), index.titles.end(), byKey);
  std::sort(index.stopWords.begin(), index.stopWords.end());
  return index;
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

WordIndexData BuildWordIndex(const std::vector<std::pair<std::string, PageText>>& pages, double stopShare) {
  std::vector<std::string> numbers;
  std::vector<std::pair<std::string, std::string>> titles;
  std::vector<WordPages> parts(1);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    numbers.push_back(pages[i].first);
    titles.emplace_back(pages[i].first, pages[i].second.title);
    AddPageWords(parts[0], static_cast<std::uint32_t>(i), pages[i].second.words);
  }
  return FinishWordIndex(parts, numbers, std::move(titles), stopShare, 1);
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
  RegisterContainerClasses();
  TLbRSA rsa;
  LoadPemKeyPair(ReadBytes(keyPem), rsa);

  CheckSourceEntries(src, keyPem);
  const SourceTree tree = ScanSource(src);
  CheckThemeTable(src, tree);

  fs::path parent = out.parent_path();
  if (parent.empty()) parent = ".";
  fs::create_directories(parent);
  ScratchFolder cd(parent, "." + out.filename().string() + ".partial-");
  fs::permissions(cd.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  KnownDigests digests;
  CopyTree(src, cd.path(), options.threads, digests);
  CopyPrograms(options.programs, cd.path(), digests);

  InitHtmlParser();
  const std::size_t count = tree.numbers.size();
  std::vector<WordPages> parts(WorkerCount(options.threads));
  std::vector<std::pair<std::string, std::string>> titles(count);
  ParallelForWorkers(
      count, options.threads,
      [&](std::size_t i, unsigned worker) {
        PageText page = ReadPageText(ReadBytes(tree.pages[i]), tree.pages[i].string());
        titles[i] = {tree.numbers[i], std::move(page.title)};
        AddPageWords(parts[worker], static_cast<std::uint32_t>(i), page.words);
      },
      [&](std::size_t done) {
        if (done % 64 == 0 || done == count) Progress(options, "index", done, count);
      });
  WriteIndexFiles(cd.path(), FinishWordIndex(parts, tree.numbers, std::move(titles), options.stopShare, options.threads),
                  digests);
  parts.clear();

  WriteDataArchive(cd.path(), tree, options, digests);
  WriteAutorun(cd.path(), digests);
  WriteControlFiles(cd.path(), BuildManifest(cd.path(), src, digests, options), rsa, options.threads);

  // The image is written beside its final name and renamed once the CD root
  // is in place.
  std::unique_ptr<TOutputFile> iso;
  if (!options.iso.empty()) {
    Progress(options, "image", 0, 1);
    iso = std::make_unique<TOutputFile>(options.iso, isoRules);
    WriteIso(cd.path(), iso->PartialPath());
    Progress(options, "image", 1, 1);
  }
  if (replaceOut) {
    // The old CD root and the new one change places in one step; the old one
    // is then removed where the new one was built.
    std::string reason;
    if (!ExchangePaths(cd.path(), out, reason)) {
      throw ENativeFileError("Cannot replace the CD root " + Quoted(out) + ". " + reason);
    }
  } else {
    if (fs::exists(out, ec)) fs::remove(out);  // an empty folder, checked above
    fs::rename(cd.path(), out);
    cd.Keep();
  }
  if (iso) iso->Commit();
}

}  // namespace veridon::edition
