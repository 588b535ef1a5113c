// The system's own paths (the temporary folder, the current directory, the
// files made there), as the platform's interfaces take and give them.
//
// On POSIX systems a NativePath is a std::filesystem::path. On Windows it is
// the UTF-16 text that the wide-character calls take, with the few operations
// the program uses: the C++ runtime's std::filesystem::path there brings its
// whole locale and stream library into the program (about 0.7 MB of the
// 32-bit program file, which Wine reads whole from the disc at every start),
// because its conversions of narrow text go through the locale's facets. The
// operations below behave as std::filesystem::path's do on Windows.
#pragma once

#if !defined(_WIN32)

#include <filesystem>

namespace veridon {
using NativePath = std::filesystem::path;
}  // namespace veridon

#else

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace veridon {

class NativePath {
 public:
  using value_type = wchar_t;
  using string_type = std::wstring;
  static constexpr wchar_t preferred_separator = L'\\';

  NativePath() = default;
  NativePath(std::wstring text) : text_(std::move(text)) {}
  NativePath(std::wstring_view text) : text_(text) {}
  NativePath(const wchar_t* text) : text_(text) {}
  // Narrow text is UTF-8, as NativeFromText reads it.
  NativePath(std::string_view utf8);
  NativePath(const std::string& utf8) : NativePath(std::string_view(utf8)) {}
  NativePath(const char* utf8) : NativePath(std::string_view(utf8)) {}
  // The tests' paths; the program itself makes none (so that nothing of
  // std::filesystem is linked into it). A path is converted back only when
  // asked: std::filesystem::path(native).
  NativePath(const std::filesystem::path& path) : text_(path.native()) {}
  explicit operator std::filesystem::path() const { return std::filesystem::path(text_); }

  const std::wstring& native() const noexcept { return text_; }
  const wchar_t* c_str() const noexcept { return text_.c_str(); }
  std::wstring wstring() const { return text_; }
  bool empty() const noexcept { return text_.empty(); }

  // Appends a part with a separator between, as std::filesystem::path's "/":
  // a part with a drive of its own, or an absolute one, takes the place of
  // the whole; one with a leading separator keeps only this path's drive;
  // "" appends a separator after a name ("C:\x" / "" is "C:\x\").
  NativePath& operator/=(const NativePath& part);
  friend NativePath operator/(NativePath path, const NativePath& part) { return path /= part; }

  // Without its last part ("C:\a\b" -> "C:\a", "C:\a" -> "C:\", "a\" -> "a");
  // a root alone stays itself.
  NativePath parent_path() const;
  // The last part ("C:\a\b.pdf" -> "b.pdf"); empty after a trailing
  // separator or for a root alone.
  NativePath filename() const;
  // Every "/" as "\".
  NativePath& make_preferred();

  // Equal when their parts are: "\" and "/" alike, a run of separators as one.
  friend bool operator==(const NativePath& a, const NativePath& b) { return a.Compare(b) == 0; }
  friend bool operator!=(const NativePath& a, const NativePath& b) { return a.Compare(b) != 0; }
  friend bool operator<(const NativePath& a, const NativePath& b) { return a.Compare(b) < 0; }

 private:
  // How many characters the root name ("C:") takes, and with the root
  // directory (one separator after it) the whole root.
  std::size_t RootNameLength() const;
  std::size_t RootLength() const;
  int Compare(const NativePath& other) const;

  std::wstring text_;
};

}  // namespace veridon

#endif
