#include "platform/win32/win32.h"

#include "platform/ansi.h"

namespace veridon::win32 {

// wchar_t is UTF-16 on Windows, so the project's own Windows-1252 table does
// the conversion; the system's code page of the day plays no part.
std::wstring Wide(std::string_view ansi) {
  const std::u16string utf16 = AnsiToUtf16(ansi);
  return std::wstring(utf16.begin(), utf16.end());
}

std::string Ansi(std::wstring_view wide) { return Utf16ToAnsi(std::u16string(wide.begin(), wide.end())); }

std::wstring WidePath(std::string_view path) {
  std::wstring wide = Wide(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

std::string ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n > 0 && buffer != nullptr ? std::wstring(buffer, n) : L"Error " + Wide(std::to_string(error));
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return Ansi(text);
}

}  // namespace veridon::win32
