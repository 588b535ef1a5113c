#include "tools/mastering/master.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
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

// A PEM private key block ("-----BEGIN PRIVATE KEY-----", "-----BEGIN RSA
// PRIVATE KEY-----", ...) anywhere in the bytes.
bool HoldsPrivateKey(std::string_view bytes) {
  static constexpr std::string_view kBegin = "-----BEGIN ";
  static constexpr std::string_view kEnd = "PRIVATE KEY-----";
  for (std::size_t at = bytes.find(kBegin); at != std::string_view::npos; at = bytes.find(kBegin, at + 1)) {
    std::size_t p = at + kBegin.size();
    while (p < bytes.size() && p - at < 64 && ((bytes[p] >= 'A' && bytes[p] <= 'Z') || bytes[p] == ' ')) {
      if (bytes.substr(p, kEnd.size()) == kEnd) return true;
      ++p;
    }
  }
  return false;
}

// A private key never goes onto a disc: anyone could read it there and sign
// discs of their own.
void RefusePrivateKey(std::string_view bytes, const fs::path& source) {
  if (HoldsPrivateKey(bytes)) {
    Fault("The file " + Quoted(source) + " holds a private key; it must not be on the disc");
  }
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

// Copies the source tree into the CD root, all but the folder of PDFs and
// names beginning with "." (which the CD's walk would not list).
// Makes the folders of the tree below `to` and collects the files to copy,
// in the order of the walk; faults of the tree are raised here, before any
// file is copied.
void CollectTree(const fs::path& from, const fs::path& to, bool top, std::vector<std::pair<fs::path, fs::path>>& files) {
  for (const auto& e : fs::directory_iterator(from)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // Every CD path is Windows-1252; a name the code page cannot say would be
    // listed under another name than the one on the disc.
    if (AnsiToUtf8(Utf8ToAnsi(name)) != name) {
      Fault("A name with characters outside Windows-1252: " + Quoted(e.path()));
    }
    if (top && Utf8ToAnsi(name) == kSourcePdfFolder) continue;
    const fs::path target = to / e.path().filename();
    if (e.is_directory() && !e.is_symlink()) {
      fs::create_directory(target);
      CollectTree(e.path(), target, false, files);
    } else if (e.is_regular_file()) {
      files.emplace_back(e.path(), target);
    } else {
      Fault("Neither a file nor a folder: " + Quoted(e.path()));
    }
  }
}

// Copies the source tree (without the source PDFs) into the CD root, the
// files on all threads; a failure is that of the first file in walk order.
void CopyTree(const fs::path& from, const fs::path& to, unsigned threads) {
  std::vector<std::pair<fs::path, fs::path>> files;
  CollectTree(from, to, true, files);
  std::vector<std::exception_ptr> faults(files.size());
  ParallelFor(files.size(), threads, [&](std::size_t i) {
    try {
      fs::copy_file(files[i].first, files[i].second);
    } catch (...) {
      faults[i] = std::current_exception();
    }
  });
  for (const std::exception_ptr& fault : faults)
    if (fault) std::rethrow_exception(fault);
}

// The menu programs named on the command line, copied over the source's own.
// They are in the CD root before the manifest is built, so it covers them.
void CopyPrograms(const std::vector<fs::path>& programs, const fs::path& root) {
  for (const fs::path& program : programs) {
    const std::string name = program.filename().string();
    if (name != kWindowsProgram && name != kLinuxProgram) {
      Fault("A menu program is named " + std::string(kWindowsProgram) + " or " + std::string(kLinuxProgram) + ": " +
            Quoted(program));
    }
    if (!fs::is_regular_file(program)) Fault("The menu program " + Quoted(program) + " is not a file");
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

void WriteIndexFiles(const fs::path& root, const WordIndexData& index) {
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

void WriteDataArchive(const fs::path& root, const SourceTree& tree, const MasterOptions& options) {
  const fs::path path = NativePath(root, kDataArchive);
  fs::create_directories(path.parent_path());
  TZipWriter zip(Ansi(path));
  zip.SetEntryTime(kEditionTime);
  // The documents are read and compressed on all threads, then added in
  // order; a fault is that of the first document in order that has one.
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
  Progress(options, "archive", tree.numbers.size(), tree.numbers.size());
}

// autorun.inf for Windows, and for the freedesktop desktops the launcher
// "autorun" that they offer to run from the root of an inserted medium. Both
// start the menu with the CD root as the current directory.
void WriteAutorun(const fs::path& root) {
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
  TMd5 md5;
  // Each read lands behind the last bytes of the one before, so that a key
  // block across two reads is seen whole.
  constexpr std::size_t kKeep = 96;
  std::vector<char> buffer(kKeep + (1 << 16));
  std::size_t kept = 0;
  while (in) {
    in.read(buffer.data() + kept, static_cast<std::streamsize>(buffer.size() - kept));
    const auto got = static_cast<std::size_t>(in.gcount());
    md5.Update(buffer.data() + kept, got);
    RefusePrivateKey(std::string_view(buffer.data(), kept + got), source);
    const std::size_t total = kept + got;
    kept = std::min(kKeep, total);
    std::copy(buffer.begin() + static_cast<std::ptrdiff_t>(total - kept),
              buffer.begin() + static_cast<std::ptrdiff_t>(total), buffer.begin());
  }
  if (in.bad()) throw ENativeFileError("Cannot read file " + Quoted(path));
  return MaskedDigestText(md5.Final(), config::kDigestMask);
}

// The manifest of every file and folder of the CD root, as the verification
// walks it. Folders map to the empty text: they have no digest.
DMap BuildManifest(const fs::path& root, const fs::path& src, const MasterOptions& options) {
  const std::vector<std::string> keys = WalkCdTree(Ansi(root));
  std::vector<std::string> values(keys.size());
  ParallelFor(
      keys.size(), options.threads,
      [&](std::size_t i) {
        if (keys[i][0] != '>') values[i] = FileDigestText(NativePath(root, keys[i]), NativePath(src, keys[i]));
      },
      [&](std::size_t done) {
        if (done % 256 == 0 || done == keys.size()) Progress(options, "manifest", done, keys.size());
      });
  std::vector<std::size_t> order(keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return CompareValues(StreamValue::FromString(keys[a]), StreamValue::FromString(keys[b])) < 0;
  });
  DMap manifest;
  for (std::size_t i : order) manifest.Insert(StreamValue::FromString(keys[i]), StreamValue::FromString(values[i]));
  return manifest;
}

// registry.raw (the manifest) in a ZIP under the archive password, encoded
// into registry.sig; keyspace.pub from the same key. The intermediate files
// live in a private temporary folder that is removed afterwards.
void WriteControlFiles(const fs::path& root, const DMap& manifest, TLbRSA& rsa) {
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
  rsa.EncryptFile(Ansi(archive), Ansi(NativePath(root, kControlFile)));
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
  struct Entry {
    std::string list;
    std::size_t pages = 0;
  };
  std::unordered_map<std::string, Entry> words;
  WordIndexData index;
  for (const auto& [number, page] : pages) {
    index.titles.emplace_back(number, page.title);
    for (const auto& w : page.words) {
      Entry& e = words[w];
      e.list += number;
      ++e.pages;
    }
  }
  // The share of the pages from which on a word is a stop word, at least one
  // page; the small allowance keeps 0.8 * 300 at 240.
  const double threshold = std::max(1.0, std::ceil(stopShare * static_cast<double>(pages.size()) - 1e-9));
  for (auto& [word, e] : words) {
    if (static_cast<double>(e.pages) >= threshold) {
      index.stopWords.push_back(word);
    } else {
      index.words.emplace_back(word, std::move(e.list));
    }
  }
  auto byBytes = [](const auto& a, const auto& b) {
    return CompareValues(StreamValue::FromString(a.first), StreamValue::FromString(b.first)) < 0;
  };
  std::sort(index.words.begin(), index.words.end(), byBytes);
  std::sort(index.titles.begin(), index.titles.end(), byBytes);
  std::sort(index.stopWords.begin(), index.stopWords.end(), [](const std::string& a, const std::string& b) {
    return CompareValues(StreamValue::FromString(a), StreamValue::FromString(b)) < 0;
  });
  return index;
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
  CopyTree(src, cd.path(), options.threads);
  CopyPrograms(options.programs, cd.path());

  InitHtmlParser();
  std::vector<std::pair<std::string, PageText>> pages(tree.numbers.size());
  ParallelFor(
      tree.numbers.size(), options.threads,
      [&](std::size_t i) {
        pages[i] = {tree.numbers[i], ReadPageText(ReadBytes(tree.pages[i]), tree.pages[i].string())};
      },
      [&](std::size_t done) {
        if (done % 64 == 0 || done == pages.size()) Progress(options, "index", done, pages.size());
      });
  WriteIndexFiles(cd.path(), BuildWordIndex(pages, options.stopShare));
  pages.clear();

  WriteDataArchive(cd.path(), tree, options);
  WriteAutorun(cd.path());
  WriteControlFiles(cd.path(), BuildManifest(cd.path(), src, options), rsa);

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
