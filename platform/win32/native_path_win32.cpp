// NativePath on Windows: UTF-16 text, its parts split at "\" and "/".
#include "platform/native_path.h"

#include "platform/win32/win32.h"

namespace veridon {
namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

}  // namespace

NativePath::NativePath(std::string_view utf8) {
  if (utf8.empty()) return;
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  text_.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text_.data(), n);
}

// As the C++ runtime's path on Windows reads a path: a drive letter and ":"
// are its root name, one separator after them (or at the start) its root
// directory; a server's name ("\\server") is no root of its own.
std::size_t NativePath::RootNameLength() const {
  return text_.size() >= 2 && text_[1] == L':' && IsDriveLetter(text_[0]) ? 2 : 0;
}

std::size_t NativePath::RootLength() const {
  const std::size_t n = RootNameLength();
  return n < text_.size() && IsSeparator(text_[n]) ? n + 1 : n;
}

NativePath& NativePath::operator/=(const NativePath& part) {
  const std::size_t partRootName = part.RootNameLength();
  const bool partHasRootDir = part.RootLength() > partRootName;
  const std::wstring_view partName = std::wstring_view(part.text_).substr(0, partRootName);
  if ((partRootName > 0 && partHasRootDir) ||
      (partRootName > 0 && partName != std::wstring_view(text_).substr(0, RootNameLength()))) {
    text_ = part.text_;
    return *this;
  }
  if (partHasRootDir) {
    text_.resize(RootNameLength());
  } else if (!filename().empty()) {
    text_ += preferred_separator;
  }
  text_.append(part.text_, partRootName, std::wstring::npos);
  return *this;
}

NativePath NativePath::parent_path() const {
  const std::size_t root = RootLength();
  if (text_.size() <= root) return *this;
  std::size_t end = text_.size();
  if (!IsSeparator(text_.back())) {
    // Without the last name; the separators before it go too.
    const std::size_t last = text_.find_last_of(L"\\/");
    end = last == std::wstring::npos || last < root ? root : last;
  }
  while (end > root && IsSeparator(text_[end - 1])) --end;
  return NativePath(text_.substr(0, end));
}

NativePath NativePath::filename() const {
  const std::size_t rootName = RootNameLength();
  if (text_.size() <= rootName || IsSeparator(text_.back())) return {};
  const std::size_t last = text_.find_last_of(L"\\/");
  const std::size_t start = last == std::wstring::npos || last < rootName ? rootName : last + 1;
  return NativePath(text_.substr(start));
}

NativePath& NativePath::make_preferred() {
  for (wchar_t& c : text_) {
    if (c == L'/') c = preferred_separator;
  }
  return *this;
}

int NativePath::Compare(const NativePath& other) const {
  // Each text with "\" for "/" and a run of separators as one.
  const auto normal = [](const NativePath& path) {
    std::wstring out;
    out.reserve(path.text_.size());
    for (const wchar_t c : path.text_) {
      if (!IsSeparator(c)) {
        out += c;
      } else if (out.empty() || out.back() != L'\\') {
        out += L'\\';
      }
    }
    return out;
  };
  return normal(*this).compare(normal(other));
}

}  // namespace veridon
