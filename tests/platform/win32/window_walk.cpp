// A reader's-eye view of the running veridon.exe, for scripts/test-windows:
// walks the Win32 windows of one of its top-level windows and checks what
// assistive technology and the keyboard find there.
//
//   win32_window_walk check WINDOW     each control's class, window text, tab stop and the name MSAA
//                                      reports, against the table below; exit 1 naming each difference
//   win32_window_walk focus WINDOW     the control that has the keyboard focus, as "class|text|name"
//   win32_window_walk state WINDOW     each list and text box, one a line: "name|selected|count", its
//                                      selected line (-1: none) and number of lines; a text box has no
//                                      selected line and counts the characters of its text
//   win32_window_walk contrast WINDOW MIN
//                                      the contrast of every text as it is on the screen (each line of
//                                      a control: its background, the commonest other colour on it);
//                                      exit 1 when one is below MIN
//
// WINDOW is main, fulltext, themes or defective. Only what Wine 8 provides
// is checked: names from window texts and from the "Static" label before a
// field; Wine's proxies report no roles of buttons and lists and no list
// items, and Wine has no annotation service.
#include <oleacc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "tests/platform/win32/msaa_name.h"

namespace {

using veridon::win32::MsaaName;

struct Expected {
  const wchar_t* className;
  const wchar_t* text;  // the window text; nullptr: not checked (a field's typed text, a list's lines)
  bool tabStop;
  const wchar_t* name;  // what MSAA reports
};

// Each window's visible controls in the order of their windows (the order
// the system's proxies and the label rule see them).
const std::map<std::string, std::vector<Expected>>& Tables() {
  static const std::map<std::string, std::vector<Expected>> tables = {
      {"main",
       {
           {L"VeridonControl", L"", false, L""},  // Panel1
           {L"VeridonControl", L"", false, L""},  // imgBackground
           {L"Static", L"Contents", false, L"Contents"},
           {L"Static", L"June 2009", false, L"June 2009"},
           {L"Button", L"Install Adobe Reader", true, L"Install Adobe Reader"},
           {L"Button", L"Install CD on Hard Disk", true, L"Install CD on Hard Disk"},
           {L"Button", L"CD Contents", true, L"CD Contents"},
           {L"Button", L"Introduction", true, L"Introduction"},
           {L"Button", L"Print Order Form", true, L"Print Order Form"},
           {L"Static", L"Proclamations of Kalvenor", false, L"Proclamations of Kalvenor"},
           {L"Button", L"All Translated Proclamations", true, L"All Translated Proclamations"},
           {L"Static", L"Theme Booklets", false, L"Theme Booklets"},
           {L"Button", L"Index of Theme Booklets", true, L"Index of Theme Booklets"},
           {L"Button", L"Theme Booklets", true, L"Theme Booklets"},
           {L"Button", L"Close", true, L"Close"},
           {L"Static", L"Search Theme Booklets", false, L"Search Theme Booklets"},
           {L"Edit", nullptr, true, L"Search Theme Booklets"},
           {L"Button", L"Search theme booklets", true, L"Search theme booklets"},
           {L"Static", L"Search Full Text", false, L"Search Full Text"},
           {L"Edit", nullptr, true, L"Search Full Text"},
           {L"Button", L"Search full text", true, L"Search full text"},
           {L"Static", L"Open Proclamation", false, L"Open Proclamation"},
           {L"Edit", nullptr, true, L"Open Proclamation"},
           {L"Button", L"Open proclamation", true, L"Open proclamation"},
           {L"Button", L"Print proclamation", true, L"Print proclamation"},
           {L"VeridonControl", L"Help", true, L"Help"},
       }},
      {"fulltext",
       {
           {L"Static", L"Full Text Search", false, L"Full Text Search"},
           {L"Static", nullptr, false, nullptr},  // txtNotify: the search text in it
           {L"ListBox", L"Proclamations found", true, L"Proclamations found"},
           {L"Button", L"Open", true, L"Open"},
           {L"Button", L"Print", true, L"Print"},
           {L"Button", L"Close", true, L"Close"},
       }},
      {"themes",
       {
           {L"Static", L"Search Theme Booklets", false, L"Search Theme Booklets"},
           {L"Static", nullptr, false, nullptr},  // txtNotify
           {L"Static", L"Description of Theme Booklets", false, L"Description of Theme Booklets"},
           {L"Edit", nullptr, true, L"Description of Theme Booklets"},  // Subtitle
           {L"Static", L"matching proclamations", false, L"matching proclamations"},
           {L"ListBox", L"matching proclamations", true, L"matching proclamations"},  // X
           {L"ListBox", L"Theme booklets found", true, L"Theme booklets found"},      // BegriffBox
           {L"Button", L"Close", true, L"Close"},
           {L"Button", L"Open", true, L"Open"},
           {L"Button", L"Print", true, L"Print"},
       }},
      {"defective",
       {
           {L"Static", nullptr, false, nullptr},           // the heading
           {L"VeridonControl", L"", false, L""},          // the picture
           {L"Static", nullptr, false, nullptr},           // the message
           {L"Static", nullptr, false, nullptr},           // the note on Adobe Reader
           {L"Button", nullptr, true, nullptr},
           {L"Button", nullptr, true, nullptr},
           {L"Button", L"Close Window", true, L"Close Window"},
       }},
  };
  return tables;
}

const std::map<std::string, std::wstring>& Captions() {
  static const std::map<std::string, std::wstring> captions = {
      {"main", L"Veridon"}, {"fulltext", L"Search Result"}, {"themes", L"Search Result"}, {"defective", L"CD defective"}};
  return captions;
}

std::string Utf8(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t name[64] = {};
  GetClassNameW(hwnd, name, 64);
  return name;
}

std::wstring TextOf(HWND hwnd) {
  wchar_t text[1024] = {};
  // WM_GETTEXT reaches another process's window; GetWindowText would not
  // ask a control of another process.
  SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
  return text;
}

struct FormSearch {
  std::wstring caption;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK EachWindow(HWND hwnd, LPARAM p) {
  auto* s = reinterpret_cast<FormSearch*>(p);
  if (!IsWindowVisible(hwnd) || ClassOf(hwnd) != L"VeridonForm" || TextOf(hwnd) != s->caption) return TRUE;
  if (!s->title.empty()) {
    HWND first = GetWindow(hwnd, GW_CHILD);
    if (first == nullptr || TextOf(first) != s->title) return TRUE;
  }
  s->found = hwnd;
  return FALSE;
}

// The window of that kind: a result window is told apart by its title.
HWND FindForm(const std::string& which) {
  FormSearch search{Captions().at(which),
                    which == "fulltext" ? L"Full Text Search" : which == "themes" ? L"Search Theme Booklets" : L""};
  EnumWindows(&EachWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The visible controls, depth first, each window before the ones it holds.
void Collect(HWND parent, std::vector<HWND>& out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (!IsWindowVisible(c)) continue;
    out.push_back(c);
    Collect(c, out);
  }
}

int Check(const std::string& which, HWND form) {
  std::vector<HWND> controls;
  Collect(form, controls);
  const std::vector<Expected>& table = Tables().at(which);
  int faults = 0;
  auto fault = [&](std::size_t i, const char* what, const std::wstring& got, const wchar_t* wanted) {
    std::printf("%s control %zu: %s is \"%s\", not \"%s\"\n", which.c_str(), i, what, Utf8(got).c_str(),
                Utf8(wanted).c_str());
    ++faults;
  };
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const HWND c = controls[i];
    const bool tabStop = (GetWindowLongPtrW(c, GWL_STYLE) & WS_TABSTOP) != 0;
    std::printf("%-14s | %-32s | %-3s | %s\n", Utf8(ClassOf(c)).c_str(), Utf8(TextOf(c)).substr(0, 32).c_str(),
                tabStop ? "tab" : "", Utf8(MsaaName(c)).c_str());
    if (i >= table.size()) continue;
    const Expected& e = table[i];
    if (_wcsicmp(ClassOf(c).c_str(), e.className) != 0) fault(i, "the class", ClassOf(c), e.className);
    if (e.text != nullptr && TextOf(c) != e.text) fault(i, "the window text", TextOf(c), e.text);
    if (tabStop != e.tabStop) fault(i, "the tab stop", tabStop ? L"yes" : L"no", e.tabStop ? L"yes" : L"no");
    if (e.name != nullptr && MsaaName(c) != e.name) fault(i, "the MSAA name", MsaaName(c), e.name);
  }
  if (controls.size() != table.size()) {
    std::printf("%s: %zu visible controls, not %zu\n", which.c_str(), controls.size(), table.size());
    ++faults;
  }
  return faults == 0 ? 0 : 1;
}

int Focus(HWND form) {
  GUITHREADINFO info = {};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info) || info.hwndFocus == nullptr) {
    std::printf("(none)\n");
    return 1;
  }
  std::printf("%s|%s|%s\n", Utf8(ClassOf(info.hwndFocus)).c_str(), Utf8(TextOf(info.hwndFocus)).c_str(),
              Utf8(MsaaName(info.hwndFocus)).c_str());
  return 0;
}

int State(HWND form) {
  std::vector<HWND> controls;
  Collect(form, controls);
  for (HWND c : controls) {
    const std::wstring cls = ClassOf(c);
    DWORD_PTR selected = 0, count = 0;
    if (_wcsicmp(cls.c_str(), L"ListBox") == 0) {
      SendMessageTimeoutW(c, LB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selected);
      SendMessageTimeoutW(c, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
      std::printf("%s|%d|%d\n", Utf8(MsaaName(c)).c_str(), static_cast<int>(selected), static_cast<int>(count));
    } else if (_wcsicmp(cls.c_str(), L"Edit") == 0) {
      SendMessageTimeoutW(c, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &count);
      std::printf("%s||%d\n", Utf8(MsaaName(c)).c_str(), static_cast<int>(count));
    }
  }
  return 0;
}

double Luminance(COLORREF c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
}

double Ratio(COLORREF a, COLORREF b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int Contrast(const std::string& which, HWND form, double minimum) {
  std::vector<HWND> controls;
  Collect(form, controls);
  const UINT dpi = static_cast<UINT>(GetDeviceCaps(GetDC(nullptr), LOGPIXELSX));
  const int line = MulDiv(13, static_cast<int>(dpi), 96);
  int faults = 0;
  HDC screen = GetDC(nullptr);
  for (HWND c : controls) {
    const std::wstring cls = ClassOf(c);
    const bool framed = cls == L"Button" || cls == L"Edit" || cls == L"ListBox";
    if (cls == L"VeridonControl" && TextOf(c).empty()) continue;  // panels and pictures
    RECT r;
    GetWindowRect(c, &r);
    const int inset = framed ? MulDiv(3, static_cast<int>(dpi), 96) : 0;
    InflateRect(&r, -inset, -inset);
    // A scroll bar is no text (Wine draws it in its theme's colours).
    if ((GetWindowLongPtrW(c, GWL_STYLE) & WS_VSCROLL) != 0) r.right -= GetSystemMetrics(SM_CXVSCROLL);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) continue;
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    // A button's glyph comes first, left of its caption: its colours are no
    // text, so the columns from the first drawn one to past the glyph are
    // left out.
    int from = 0;
    if (cls == L"Button") {
      const COLORREF face = GetPixel(memory, 0, h / 2);
      while (from < w && [&] {
        for (int y = 0; y < h; ++y) {
          if (GetPixel(memory, from, y) != face) return false;
        }
        return true;
      }()) {
        ++from;
      }
      from += MulDiv(16 + 4, static_cast<int>(dpi), 96);
    }
    double worst = 1e9;
    COLORREF worstText = 0, worstBack = 0;
    // Each line of text by itself: a selected line has colours of its own.
    for (int top = 0; top < h; top += line) {
      std::map<COLORREF, int> counts;
      for (int y = top; y < std::min(h, top + line); ++y) {
        for (int x = from; x < w; ++x) ++counts[GetPixel(memory, x, y)];
      }
      COLORREF back = 0, text = 0;
      int backCount = 0, textCount = 0;
      for (const auto& [colour, n] : counts) {
        if (n > backCount) back = colour, backCount = n;
      }
      for (const auto& [colour, n] : counts) {
        if (colour != back && n > textCount) text = colour, textCount = n;
      }
      if (textCount < 6) continue;  // no text on this line
      const double ratio = Ratio(text, back);
      if (ratio < worst) worst = ratio, worstText = text, worstBack = back;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    if (worst > 1e8) continue;
    const bool low = worst < minimum;
    faults += low ? 1 : 0;
    std::printf("%-8s %-14s %-34s %5.1f:1  text #%02X%02X%02X on #%02X%02X%02X%s\n", which.c_str(),
                Utf8(cls).c_str(), ("\"" + Utf8(TextOf(c)).substr(0, 30) + "\"").c_str(), worst,
                GetRValue(worstText), GetGValue(worstText), GetBValue(worstText), GetRValue(worstBack),
                GetGValue(worstBack), GetBValue(worstBack), low ? "  LOW" : "");
  }
  ReleaseDC(nullptr, screen);
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || Captions().count(argv[2]) == 0) {
    std::fprintf(stderr, "usage: win32_window_walk check|focus|state|contrast main|fulltext|themes|defective [MIN]\n");
    return 2;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string command = argv[1], which = argv[2];
  const HWND form = FindForm(which);
  if (form == nullptr) {
    std::printf("no %s window\n", which.c_str());
    return 1;
  }
  if (command == "check") return Check(which, form);
  if (command == "focus") return Focus(form);
  if (command == "state") return State(form);
  if (command == "contrast") return Contrast(which, form, argc > 3 ? std::atof(argv[3]) : 4.5);
  std::fprintf(stderr, "win32_window_walk: no command %s\n", command.c_str());
  return 2;
}
