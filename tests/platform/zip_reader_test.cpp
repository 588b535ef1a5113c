// The archive reader against libzip. TAbUnZipper reads archives itself; for
// archives written by TZipWriter, for archives made here with the records a
// reader must know (ZIP64, comments, data descriptors, Unicode path fields,
// code page 437 names), and for damaged copies of them, it must name the same
// entries, extract the same bytes and fail for the same reasons as the same
// component over libzip: LibzipUnZipper below is that component, kept as the
// reference, which words libzip's error codes as the reader words the same
// faults.
#include <gtest/gtest.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ansi.h"
#include "platform/cdpath.h"
#include "platform/files.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "scratch.h"

namespace veridon {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// ------------------------------------------------------------ the reference

// The reader's words for the fault that libzip's error names.
std::string ReaderWords(const zip_error_t* error) {
  const int system = zip_error_code_system(error);
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOPASSWD:
      return "the entry is encrypted and no password is set";
    case ZIP_ER_WRONGPASSWD:
      return "wrong password";
    case ZIP_ER_ENCRNOTSUPP:
      return "encrypted by a method other than the traditional PKWARE encryption";
    case ZIP_ER_COMPNOTSUPP:
      return "compressed by a method other than store and deflate";
    case ZIP_ER_INVAL:
    case ZIP_ER_SEEK:
      return "its data lie beyond the end of the archive";
    case ZIP_ER_EOF:
      return "the archive ends within its data";
    case ZIP_ER_INCONS:
      return "its stored data are not as long as its header says";
    case ZIP_ER_ZLIB:
      return "its compressed data are damaged";
    case ZIP_ER_CRC:
      return "its content does not match its CRC";
    case ZIP_ER_READ:
      return "read error: " + std::generic_category().message(system);
    default:
      return "libzip's error " + std::to_string(zip_error_code_zip(error));
  }
}

std::string ReaderWords(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string text = ReaderWords(&ze);
  zip_error_fini(&ze);
  return text;
}

std::string SystemWords(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string text = std::generic_category().message(zip_error_code_system(&ze));
  zip_error_fini(&ze);
  return text;
}

// The archive reader as it was over libzip, with the same interface.
class LibzipUnZipper {
 public:
  ~LibzipUnZipper() { Close(); }
  void SetBaseDirectory(std::string dir) { base_ = std::move(dir); }
  void SetPassword(std::string password) { password_ = std::move(password); }
  void SetMaxEntrySize(std::uint64_t bytes) { max_ = bytes; }
  void SetFileName(const std::string& path) {
    Close();
    if (!FileExists(path)) throw EZipError("Cannot open archive " + QuotedPath(path) + ": file not found");
    const fs::path native(ResolvePath(path));
    std::error_code sizeError;
    if (fs::file_size(native, sizeError) == 0 && !sizeError) throw EZipError(QuotedPath(path) + " is not a valid archive");
    int error = 0;
    za_ = zip_open(native.string().c_str(), ZIP_RDONLY, &error);
    if (za_ == nullptr) {
      // (libzip's "not found" here is a missing ZIP64 field of a file that
      // exists: the reader calls that no valid archive.)
      if (error == ZIP_ER_OPEN || error == ZIP_ER_READ) {
        throw EZipError("Cannot open archive " + QuotedPath(path) + ": " + SystemWords(error));
      }
      throw EZipError(QuotedPath(path) + " is not a valid archive");
    }
    path_ = path;
  }
  std::vector<std::string> EntryNames() const {
    std::vector<std::string> names;
    for (zip_int64_t i = 0; i < Count(); ++i) names.push_back(Name(i));
    return names;
  }
  int FindFile(std::string_view name) const {
    for (zip_int64_t i = 0; i < Count(); ++i) {
      if (AnsiSameText(Name(i), name)) return static_cast<int>(i);
    }
    return -1;
  }
  void ExtractFile(std::string_view name) {
    const int i = FindFile(name);
    if (i >= 0) Extract(i);
  }
  void ExtractFiles(std::string_view mask) {
    if (za_ == nullptr) throw EZipError("Cannot extract " + Quoted(mask) + ": no archive is open");
    for (zip_int64_t i = 0; i < Count(); ++i) {
      const std::string stored = Name(i);
      if (!stored.empty() && (stored.back() == '/' || stored.back() == '\\')) continue;
      if (!MatchesMask(ExtractFileName(stored), mask)) continue;
      const std::string failure = Extract(i);
      if (!failure.empty()) {
        throw EZipError("Cannot extract " + Quoted(stored) + " from archive " + QuotedPath(path_) + ": " + failure);
      }
    }
  }

 private:
  static std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
  static std::string QuotedPath(std::string_view p) { return Quoted(DisplayPath(p)); }
  void Close() {
    if (za_ != nullptr) zip_discard(za_);
    za_ = nullptr;
  }
  zip_int64_t Count() const { return za_ == nullptr ? 0 : zip_get_num_entries(za_, 0); }
  std::string Name(zip_int64_t i) const {
    const char* name = zip_get_name(za_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    return name == nullptr ? std::string() : Utf8ToAnsi(name);
  }
  std::string Extract(zip_int64_t i) {
    std::string bare = ExtractFileName(Name(i));
    if (bare == "." || bare == "..") bare.clear();
    if (bare.empty()) return "no file name";
    std::string dir = base_;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += "\\";
    const fs::path target(ResolvePath(dir + bare));
    const std::string failure = Copy(static_cast<zip_uint64_t>(i), target);
    if (!failure.empty()) {
      std::error_code ec;
      if (fs::exists(fs::symlink_status(target, ec)) && !fs::is_directory(fs::symlink_status(target, ec))) {
        fs::remove(target, ec);
      }
    }
    return failure;
  }
  std::string Copy(zip_uint64_t i, const fs::path& target) {
    zip_file_t* entry = password_.empty() ? zip_fopen_index(za_, i, 0)
                                          : zip_fopen_index_encrypted(za_, i, 0, password_.c_str());
    if (entry == nullptr) return ReaderWords(zip_get_error(za_));
    TReplacingFile file(target);
    if (!file.Open()) {
      zip_fclose(entry);
      return file.Error();
    }
    std::string failure;
    char buffer[64 * 1024];
    std::uint64_t written = 0;
    for (;;) {
      const zip_int64_t n = zip_fread(entry, buffer, sizeof buffer);
      if (n < 0) {
        failure = ReaderWords(zip_file_get_error(entry));
        break;
      }
      if (n == 0) break;
      written += static_cast<std::uint64_t>(n);
      if (max_ != 0 && written > max_) {
        failure = "the entry expands to more than " + std::to_string(max_) + " bytes";
        break;
      }
      if (!file.Write(buffer, static_cast<std::size_t>(n))) {
        failure = file.Error();
        break;
      }
    }
    const int closeError = zip_fclose(entry);
    if (failure.empty() && closeError != 0) failure = ReaderWords(closeError);
    if (!failure.empty()) return failure;
    if (!file.Commit()) return file.Error();
    return {};
  }

  // Owned by this class and null while no archive is open; Close resets it.
  zip_t* za_ = nullptr;
  std::string base_;
  std::string password_;
  std::uint64_t max_ = 0;
  // The path as the caller gave it, set only after a successful open and used in the messages of
  // ExtractFiles.
  std::string path_;
};

// ------------------------------------------------------------ transcripts

std::string Escaped(std::string_view s) {
  std::string out;
  for (const char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Printable ASCII stays as it is; any other byte becomes \x and two hex digits. 0xFC gives 15
    // for the high half and 12 for the low, so "\xfc". Names in any encoding can thus be compared
    // and printed.
    if (b >= 32 && b < 127) {
      out.push_back(c);
    } else {
      out += "\\x" + std::string(1, "0123456789abcdef"[b >> 4]) + "0123456789abcdef"[b & 15];
    }
  }
  return out;
}

// The files in dir (name, size, CRC), which are then removed.
std::string TakeFiles(const fs::path& dir) {
  std::vector<std::string> lines;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string bytes = ScratchDir::Read(e.path());
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    lines.push_back(Escaped(e.path().filename().string()) + " " + std::to_string(bytes.size()) + " " +
                    std::to_string(crc));
  }
  // Emptying the folder makes the next call report only what the next extraction left, and gives
  // the second reader the same empty folder the first one had.
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  // The order of a directory listing is unspecified, so the lines are sorted before two
  // transcripts are compared.
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out += "  " + line + "\n";
  return out;
}

// The defaults mean no password and no size limit.
struct Options {
  std::string password;
  std::uint64_t maxEntrySize = 0;
};

// Everything a caller sees of an archive: the open failure, or the names,
// what FindFile gives for each, what each ExtractFile leaves, and what
// ExtractFiles("*.*") raises and leaves.
template <class Reader>
std::string Transcript(const std::string& archive, const Options& options) {
  const fs::path out = fs::current_path() / "out";
  fs::create_directories(out);
  // Reader may be any class with the methods called here; TAbUnZipper and LibzipUnZipper are both
  // run through this same code, so a difference in the text comes from the readers.
  Reader reader;
  reader.SetBaseDirectory(out.string());
  reader.SetPassword(options.password);
  reader.SetMaxEntrySize(options.maxEntrySize);
  try {
    reader.SetFileName(archive);
  } catch (const EZipError& e) {
    // Nothing has been extracted at this point, so the message is the whole transcript. Only
    // EZipError is caught; another exception type would fail the test.
    return std::string("open: ") + Escaped(e.what()) + "\n";
  }
  std::string t;
  const std::vector<std::string> names = reader.EntryNames();
  for (const std::string& name : names) {
    // For duplicate names the index shows which entry the lookup settles on: the third "same" is
    // also found at 0.
    t += "entry " + Escaped(name) + " found at " + std::to_string(reader.FindFile(name)) + "\n";
    reader.ExtractFile(name);
    t += TakeFiles(out);
  }
  try {
    // This run stops at the first entry that fails, so the files listed after the message show how
    // far it got.
    reader.ExtractFiles("*.*");
    t += "all extracted\n";
  } catch (const EZipError& e) {
    t += std::string("extract: ") + Escaped(e.what()) + "\n";
  }
  t += TakeFiles(out);
  return t;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether both readers give the same transcript for bytes as an archive.
::testing::AssertionResult SameAsLibzip(std::string_view bytes, const Options& options = {"pexin-marvol", 0}) {
  // Both readers open the same path in turn, so messages that quote the archive name can be
  // compared as they are. The file is overwritten by the next call.
  WriteFile("a.zip", bytes);
  const std::string ours = Transcript<TAbUnZipper>("a.zip", options);
  const std::string reference = Transcript<LibzipUnZipper>("a.zip", options);
  if (ours == reference) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ours:\n" << ours << "libzip:\n" << reference;
}

// ------------------------------------------------------------ archives

std::string Le(std::uint64_t v, int bytes) {
  std::string s;
  // Lowest byte first, as zip records store numbers: Le(0x0314, 2) gives the bytes 14 03 in hex.
  // Bits above the asked width are dropped without notice.
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

std::uint32_t Crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// Only the compressed bytes are taken; Build works out the CRC and the sizes from the content
// itself.
std::string Deflated(std::string_view bytes) { return TZipWriter::Deflate(bytes).data; }

// An entry of an archive made by hand.
struct Made {
  // The defaults let a case give only the leading values it needs: {"a.txt", text, 8, 0, "", "",
  // true} sets everything up to zip64 and leaves the descriptor and the claimed size off.
  Made(std::string n, std::string c, std::uint16_t m = 8, std::uint16_t f = 0, std::string cx = {},
       std::string lx = {}, bool z = false, bool d = false, std::uint64_t claimed = 0)
      : name(std::move(n)), content(std::move(c)), method(m), flags(f), centralExtra(std::move(cx)),
        localExtra(std::move(lx)), zip64(z), dataDescriptor(d), claimedSize(claimed) {}
  std::string name;
  std::string content;
  std::uint16_t method = 8;  // 0 stored, 8 deflated
  // Written as given to both headers; Build adds the data descriptor bit itself.
  std::uint16_t flags = 0;
  // Raw bytes, so a case brings the id and length of each field along and can make them wrong. The
  // ZIP64 field is appended after them.
  std::string centralExtra;
  std::string localExtra;
  bool zip64 = false;  // sizes and offset in a ZIP64 extra field
  bool dataDescriptor = false;
  std::uint64_t claimedSize = 0;  // the size the ZIP64 field gives, when not the content's
};

struct MadeArchive {
  MadeArchive(std::vector<Made> e = {}, std::string c = {}, bool z = false)
      : entries(std::move(e)), comment(std::move(c)), zip64End(z) {}
  std::vector<Made> entries;
  std::string comment;
  bool zip64End = false;  // a ZIP64 end record and locator before the end record
};

// Local headers and data go straight into file while the matching central records gather in
// central, which follows once all entries are written. Offsets are the size of file just before a
// record is added, so the order of the appends matters.
std::string Build(const MadeArchive& a) {
  std::string file;
  std::string central;
  for (const Made& e : a.entries) {
    // Only method 8 is compressed. Methods such as 12, 14 and 99 carry the plain content under a
    // number that says otherwise.
    const std::string data = e.method == 8 ? Deflated(e.content) : e.content;
    const std::uint32_t crc = Crc(e.content);
    const std::uint64_t offset = file.size();
    const std::uint16_t flags = static_cast<std::uint16_t>(e.flags | (e.dataDescriptor ? 8 : 0));
    std::string localExtra = e.localExtra;
    std::string centralExtra = e.centralExtra;
    if (e.zip64) {
      const std::uint64_t size = e.claimedSize != 0 ? e.claimedSize : e.content.size();
      // The local field holds the two sizes, 16 bytes; the central one adds the offset of the
      // local header, 24 bytes.
      localExtra += Le(1, 2) + Le(16, 2) + Le(size, 8) + Le(data.size(), 8);
      centralExtra += Le(1, 2) + Le(24, 2) + Le(size, 8) + Le(data.size(), 8) + Le(offset, 8);
    }
    // All ones in a 32-bit field sends the reader to the ZIP64 field for the real value.
    const std::uint32_t size32 = e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(e.content.size());
    const std::uint32_t comp32 = e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(data.size());
    const std::string time = Le(0x6000, 2) + Le(0x5121, 2);  // 2020-09-01 12:00
    file += "PK\3\4" + Le(e.zip64 ? 45 : 20, 2) + Le(flags, 2) + Le(e.method, 2) + time;
    // With a descriptor the local header has zeros for CRC and sizes. The real values follow the
    // data and also stand in the central record.
    if (e.dataDescriptor) {
      file += Le(0, 4) + Le(0, 4) + Le(0, 4);
    } else {
      file += Le(crc, 4) + Le(comp32, 4) + Le(size32, 4);
    }
    file += Le(e.name.size(), 2) + Le(localExtra.size(), 2) + e.name + localExtra + data;
    // The escapes are octal, so \7\10 are the bytes 7 and 8 of the descriptor's signature.
    if (e.dataDescriptor) file += "PK\7\10" + Le(crc, 4) + Le(data.size(), 4) + Le(e.content.size(), 4);
    central += "PK\1\2" + Le(0x0314, 2) + Le(e.zip64 ? 45 : 20, 2) + Le(flags, 2) + Le(e.method, 2) + time +
               Le(crc, 4) + Le(comp32, 4) + Le(size32, 4) + Le(e.name.size(), 2) + Le(centralExtra.size(), 2) +
               Le(0, 2) + Le(0, 2) + Le(0, 2) + Le(0, 4) + Le(e.zip64 ? 0xFFFFFFFFu : offset, 4) + e.name +
               centralExtra;
  }
  const std::uint64_t cdOffset = file.size();
  file += central;
  const std::uint64_t count = a.entries.size();
  if (a.zip64End) {
    const std::uint64_t eocd64 = file.size();
    // The 44 is the length of the rest of this record after the signature and the length field
    // itself: 2+2+4+4 and four times 8.
    file += "PK\6\6" + Le(44, 8) + Le(45, 2) + Le(45, 2) + Le(0, 4) + Le(0, 4) + Le(count, 8) + Le(count, 8) +
            Le(central.size(), 8) + Le(cdOffset, 8);
    // The locator points at the ZIP64 end record, so eocd64 had to be taken before that record was
    // added.
    file += "PK\6\7" + Le(0, 4) + Le(eocd64, 8) + Le(1, 4);
    // The counts, size and offset are all ones here, so the values must come from the ZIP64 end
    // record.
    file += "PK\5\6" + Le(0, 2) + Le(0, 2) + Le(0xFFFF, 2) + Le(0xFFFF, 2) + Le(0xFFFFFFFFu, 4) + Le(0xFFFFFFFFu, 4);
  } else {
    file += "PK\5\6" + Le(0, 2) + Le(0, 2) + Le(count, 2) + Le(count, 2) + Le(central.size(), 4) + Le(cdOffset, 4);
  }
  // The comment length closes either form of the end record, and the comment must be the last
  // bytes of the file.
  file += Le(a.comment.size(), 2) + a.comment;
  return file;
}

// An Info-ZIP Unicode path field for a stored name.
std::string UnicodePath(std::string_view stored, std::string_view utf8) {
  // The length covers a version byte, four CRC bytes and the name: nine bytes of UTF-8 give 14.
  // The CRC is that of the stored name, so a field made for "other" does not fit an entry called
  // "ueber.txt".
  return Le(0x7075, 2) + Le(5 + utf8.size(), 2) + "\1" + Le(Crc(stored), 4) + std::string(utf8);
}

std::string Random(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    // A fixed sequence for each seed, so a failure can be repeated; unsigned arithmetic wraps
    // without harm. The bytes have too little pattern for deflate to shrink them.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return s;
}

struct Written {
  std::string name;
  std::string content;
  std::string password;
};

std::string WriteWithTZipWriter(const std::vector<Written>& entries) {
  {
    TZipWriter writer("w.zip");
    // A fixed time instead of the clock keeps the time fields the same from run to run.
    writer.SetEntryTime(1220270400);
    for (const Written& e : entries) writer.Add(e.name, e.content, e.password);
    writer.Close();
  }
  return ScratchDir::Read("w.zip");
}

std::string Text(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "line " + std::to_string(i) + " of a proclamation\n";
  return s;
}

// ------------------------------------------------------------ the tests

// What TZipWriter writes (stored when deflate does not shrink it, deflated,
// encrypted both ways, empty, a folder) reads the same with every password
// and with a size limit.
TEST(ZipReader, ArchivesOfTZipWriterReadAsWithLibzip) {
  ScratchDir dir;
  const std::string archive = WriteWithTZipWriter({{"0182", Text(200), ""},
                                                   {"random.bin", Random(3000, 7), ""},
                                                   {"empty", "", ""},
                                                   {"sub/", "", ""},
                                                   {"registry.raw", Text(50), "pexin-marvol"},
                                                   {"noise.raw", Random(500, 9), "pexin-marvol"},
                                                   {"sub/0012a", Text(3), ""},
                                                   {"Grüße", "umlauts", ""},
                                                   {"ÄÖÜ x", "umlauts", ""}});
  // The third password differs from the right one only in the case of its last letter. Text(200)
  // is 5290 bytes, so a limit of 4000 stops "0182" but lets the 3000 random bytes through; a limit
  // of 100 still passes Text(3), which is 75 bytes.
  for (const Options& options : {Options{"", 0}, Options{"pexin-marvol", 0}, Options{"pexin-marvoL", 0},
                                 Options{"pexin-marvol", 4000}, Options{"pexin-marvol", 100}}) {
    EXPECT_TRUE(SameAsLibzip(archive, options)) << "password " << options.password << ", limit "
                                                << options.maxEntrySize;
  }
}

// Archives with what other writers put in them.
TEST(ZipReader, RecordsOfOtherWritersReadAsWithLibzip) {
  const std::string text = Text(40);
  // In the case beyond 32 bits the claimed sizes do not fit the content. The low half of
  // 0x100000006 is 6, the true length of "stored", so a reader that dropped the high half would
  // accept that entry. The padding case leaves two bytes, fewer than the four of a field header,
  // and the overrunning field claims nine bytes where three follow.
  struct Case {
    const char* what;
    MadeArchive archive;
  } cases[] = {
      {"stored and deflated", {{{"a.txt", text, 0}, {"b.txt", text, 8}}}},
      {"ZIP64 entries and end record", {{{"a.txt", text, 8, 0, "", "", true}, {"b.txt", "bb", 0, 0, "", "", true}}, "", true}},
      {"ZIP64 sizes beyond 32 bits",
       {{{"big.txt", text, 8, 0, "", "", true, false, 0x100000005ull},
         {"big.bin", "stored", 0, 0, "", "", true, false, 0x100000006ull}},
        "",
        true}},
      {"ZIP64 end record only", {{{"a.txt", text}}, "", true}},
      {"archive comment", {{{"a.txt", text}}, "made by hand; PK\5\6 in a comment"}},
      {"data descriptor", {{{"a.txt", text, 8, 0, "", "", false, true}}}},
      {"code page 437 name", {{{"\x81" "ber \x94", text}}}},
      {"UTF-8 name without the flag", {{{"\xc3\xbc" "ber.txt", text}}}},
      {"UTF-8 flag on an ASCII name", {{{"plain.txt", text, 8, 0x0800}}}},
      {"UTF-8 flag on a name ending in a multi-byte character", {{{"gr\xc3\xbc\xc3\x9f", text, 8, 0x0800}}}},
      {"UTF-8 flag on bytes that are no UTF-8", {{{"\xff\xfe.txt", text, 8, 0x0800}}}},
      {"Unicode path field", {{{"ueber.txt", text, 8, 0, UnicodePath("ueber.txt", "\xc3\xbc" "ber.txt")}}}},
      {"Unicode path field for another name", {{{"ueber.txt", text, 8, 0, UnicodePath("other", "\xc3\xbc" "ber.txt")}}}},
      {"NUL in a name", {{{std::string("a\0b", 3), text}}}},
      {"duplicate names", {{{"same", "first"}, {"SAME", "second"}, {"same", "third"}}}},
      {"unknown extra field", {{{"a.txt", text, 8, 0, Le(0xCAFE, 2) + Le(3, 2) + "xyz", Le(0xCAFE, 2) + Le(0, 2)}}}},
      {"padding after the extra fields", {{{"a.txt", text, 8, 0, Le(0xCAFE, 2) + Le(0, 2) + std::string(2, '\0')}}}},
      {"extra field overrunning", {{{"a.txt", text, 8, 0, Le(0xCAFE, 2) + Le(9, 2) + "xyz"}}}},
      {"strong encryption flag", {{{"a.txt", text, 8, 0x41}}}},
      {"WinZip AES without its field", {{{"a.txt", text, 99}}}},
      {"method not known", {{{"a.txt", text, 14}}}},
      {"no entries", {}},
      {"empty name", {{{"", text}}}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string bytes = Build(c.archive);
    // Run once with a password set and once without, since the two take different ways to open an
    // entry.
    EXPECT_TRUE(SameAsLibzip(bytes)) << c.what;
    EXPECT_TRUE(SameAsLibzip(bytes, {"", 0})) << c.what;
  }
}

// The places of the DOS times and dates of the encrypted entries' headers,
// local and central (found by their signatures: a stray one in the data only
// adds a place).
std::vector<std::size_t> EncryptedTimePlaces(const std::string& archive) {
  std::vector<std::size_t> places;
  for (std::size_t at = 0; at + 16 <= archive.size(); ++at) {
    const bool local = archive.compare(at, 4, "PK\3\4") == 0;
    const bool central = archive.compare(at, 4, "PK\1\2") == 0;
    if (!local && !central) continue;
    const std::size_t flags = at + (local ? 6 : 8);
    if ((static_cast<unsigned char>(archive[flags]) & 1) == 0) continue;
    for (std::size_t i = 0; i < 4; ++i) places.push_back(flags + 4 + i);
  }
  return places;
}

// Damaged copies: every byte of small archives changed, and every length
// they can be cut to. Each must open, list and extract (or fail) as with
// libzip, for the same reason; except where a changed byte lies in an
// encrypted entry's time or date: libzip takes the password check byte from
// the time turned into the system's time and back (mktime), whose invalid
// fields and daylight-saving gaps it shifts, where the reader takes the
// stored byte as it is; there the reader must only never crash.
TEST(ZipReader, DamagedArchivesFailAsWithLibzip) {
  ScratchDir dir;
  const std::string text = Text(8);
  const std::vector<std::pair<const char*, std::string>> bases = {
      {"TZipWriter", WriteWithTZipWriter({{"a.txt", text, ""}, {"k.raw", "secret text", "pexin-marvol"},
                                          {"s.bin", Random(40, 3), ""}})},
      {"ZIP64", Build({{{"a.txt", text, 8, 0, "", "", true}, {"b", "stored", 0, 0, "", "", true}}, "", true})},
      {"descriptor and comment", Build({{{"a.txt", text, 8, 0, "", "", false, true}, {"b", "bb", 0}}, "note"})},
  };
  // Under Wine every file written and opened costs some milliseconds: the
  // Windows run takes every eighth byte and length (the same code reads them).
#ifdef _WIN32
  constexpr std::size_t kStep = 8;
#else
  constexpr std::size_t kStep = 1;
#endif
  for (const auto& [what, base] : bases) {
    const std::vector<std::size_t> timePlaces = EncryptedTimePlaces(base);
    for (std::size_t at = 0; at < base.size(); at += kStep) {
      for (const unsigned char flip : {0xFF, 0x01}) {
        std::string damaged = base;
        damaged[at] = static_cast<char>(damaged[at] ^ flip);
        if (std::find(timePlaces.begin(), timePlaces.end(), at) != timePlaces.end()) {
          WriteFile("a.zip", damaged);
          (void)Transcript<TAbUnZipper>("a.zip", Options{"pexin-marvol", 0});
          continue;
        }
        EXPECT_TRUE(SameAsLibzip(damaged)) << what << ": byte " << at << " ^ " << int{flip};
      }
    }
    for (std::size_t length = 1; length < base.size(); length += kStep) {
      EXPECT_TRUE(SameAsLibzip(base.substr(0, length))) << what << ": cut to " << length;
    }
  }
}

// Where the reader does less than the shared libzip of the system: no bzip2,
// xz or AES. An archive of such entries opens; the entries fail, each with
// its reason.
TEST(ZipReader, MethodsWithoutSupportFailWithTheirReason) {
  ScratchDir dir;
  dir.Mkdir("out");
  const std::string text = Text(5);
  const std::string aes = Le(0x9901, 2) + Le(7, 2) + Le(2, 2) + "AE" + "\3" + Le(8, 2);
  WriteFile("m.zip", Build({{{"bzip2.txt", text, 12}, {"aes.txt", text, 99, 1, aes}, {"plain.txt", text}}}));
  TAbUnZipper unzip;
  unzip.SetBaseDirectory("out");
  unzip.SetPassword("pexin-marvol");
  unzip.SetFileName("m.zip");
  EXPECT_EQ(unzip.EntryNames(), (std::vector<std::string>{"bzip2.txt", "aes.txt", "plain.txt"}));
  struct Case {
    const char* mask;
    const char* message;
  } cases[] = {
      {"bzip2.txt",
       "Cannot extract \"bzip2.txt\" from archive \"m.zip\": compressed by a method other than store and deflate"},
      {"aes.txt", "Cannot extract \"aes.txt\" from archive \"m.zip\": encrypted by a method other than the "
                  "traditional PKWARE encryption"},
  };
  for (const Case& c : cases) {
    try {
      unzip.ExtractFiles(c.mask);
      ADD_FAILURE() << c.mask << " extracted";
    } catch (const EZipError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  unzip.ExtractFiles("plain.txt");
  EXPECT_EQ(ScratchDir::Read(dir.root() / "out/plain.txt"), text);
}

}  // namespace
}  // namespace veridon
