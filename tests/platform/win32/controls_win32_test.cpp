// The Win32 controls: where they land, the keys the windows rely on, and the
// events each control sends. Runs without a display (Wine's null driver).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_paint.h"
#include "support/look_pixels.h"
#include "tests/platform/win32/msaa_name.h"

namespace veridon::win32 {
namespace {

// The tests build real forms, add controls to them and read the outcome back through window
// handles, so the system's own view is checked and not only the toolkit's. No message loop runs:
// key presses are handed to the form's KeyboardMessage, while characters, mouse clicks and
// notifications are sent straight to the window concerned. A window's rectangle comes in screen
// coordinates and is mapped to its parent's client area, where it can be compared with the
// rectangle the control was given.
RECT ClientRectOf(const Control& c) {
  RECT r;
  GetWindowRect(c.Handle(), &r);
  // The RECT is passed as two points, its left-top and right-bottom corners; a null source window
  // means screen coordinates.
  MapWindowPoints(nullptr, GetParent(c.Handle()), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

FormStyle Borderless() {
  FormStyle style;
  style.border = FormStyle::Border::None;
  style.clientWidth = 579;
  style.clientHeight = 433;
  style.colour = RGB(255, 255, 255);
  return style;
}

TEST(Win32Controls, LandAtTheirRectanglesInAClientAreaOfTheFormsSize) {
  Form form(L"Veridon", Borderless());
  // An ASSERT, because the pixel numbers below hold at 96 dpi only and would all fail together at
  // another scale.
  ASSERT_EQ(form.Dpi(), 96u) << "the layout below is for 100 %";
  RECT client;
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(client.right, 579);
  EXPECT_EQ(client.bottom, 433);
  auto& button = form.Add<GlyphButton>(Rect96{384, 89, 177, 25}, 0);
  auto& edit = form.Add<EditField>(Rect96{157, 372, 47, 21}, L"0182");
  auto& link = form.Add<LinkLabel>(Rect96{31, 401, 30, 13}, L"Help");
  const struct {
    const Control* control;
    // A RECT holds edges, not a size: the button given as 384, 89, 177, 25 ends at 384 + 177 = 561
    // and 89 + 25 = 114.
    RECT expected;
  } cases[] = {{&button, {384, 89, 561, 114}}, {&edit, {157, 372, 204, 393}}, {&link, {31, 401, 61, 414}}};
  for (const auto& c : cases) {
    const RECT r = ClientRectOf(*c.control);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
  }
  button.SetTop(113);
  EXPECT_EQ(ClientRectOf(button).top, 113);
  EXPECT_EQ(edit.Text(), L"0182");
}

// The search fields' first text is seen whole, "Enter search word(s)", at the
// scales a reader may set: the width it takes in the field's font fits the
// field's text rectangle.
TEST(Win32Controls, AFieldsTextFitsItAtEveryScale) {
  const std::wstring text = L"Enter search word(s)";
  for (const UINT dpi : {96u, 120u, 144u, 192u}) {
    Form form(L"Veridon", Borderless());
    auto& field = form.Add<EditField>(Rect96{157, 322, 111, 21}, text);
    form.ApplyDpi(dpi, nullptr);
    ASSERT_EQ(form.Dpi(), dpi);
    HDC dc = GetDC(field.Handle());
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(field.Handle(), WM_GETFONT, 0, 0)));
    SIZE extent;
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(dc, old);
    ReleaseDC(field.Handle(), dc);
    RECT area;
    SendMessageW(field.Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_LE(extent.cx, area.right - area.left) << "at " << dpi << " dpi";
  }
}

// A disabled button's glyph is drawn light and grey, as on Linux: a black
// glyph greyed on a white face comes out a light grey, neither black nor
// gone; drawn as it is, it stays black.
TEST(Win32Controls, AGreyedPictureIsLight) {
  const Picture black{4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 0)};
  Picture opaque = black;
  for (std::size_t i = 3; i < opaque.bgra.size(); i += 4) opaque.bgra[i] = 255;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all = {0, 0, 4, 4};
  auto drawn = [&](bool greyed) {
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawPicture(dc, opaque, all, greyed);
    return GetPixel(dc, 1, 1);
  };
  const COLORREF greyed = drawn(true);
  EXPECT_EQ(GetRValue(greyed), GetGValue(greyed));
  EXPECT_GT(GetRValue(greyed), 150) << "a greyed glyph is light";
  EXPECT_LT(GetRValue(greyed), 240) << "and still seen";
  EXPECT_EQ(drawn(false), RGB(0, 0, 0));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

TEST(Win32Controls, FormsOfEveryBorderHaveTheirClientSize) {
  for (auto border : {FormStyle::Border::None, FormStyle::Border::Dialog, FormStyle::Border::Sizeable,
                      FormStyle::Border::Tool}) {
    FormStyle style;
    style.border = border;
    style.clientWidth = 312;
    style.clientHeight = 61;
    // Only the borderless form gets an opacity below 255, so the client size is also checked for a
    // translucent window.
    style.opacity = border == FormStyle::Border::None ? 192 : 255;
    Form form(L"x", style);
    RECT client;
    GetClientRect(form.Handle(), &client);
    EXPECT_EQ(client.right, 312) << static_cast<int>(border);
    EXPECT_EQ(client.bottom, 61) << static_cast<int>(border);
  }
}

// Fills only what the checks need; the repeat count and scan code in lParam stay zero.
MSG KeyDown(HWND hwnd, WPARAM key) {
  MSG msg = {};
  msg.hwnd = hwnd;
  msg.message = WM_KEYDOWN;
  msg.wParam = key;
  return msg;
}

// Tab goes round the tab order, past hidden and disabled controls; Enter on a
// focused button clicks it; an edit field sees its characters and its focus.
TEST(Win32Controls, TabOrderEnterOnAButtonAndTheFieldsEvents) {
  Form form(L"Veridon", Borderless());
  form.Show();
  auto& first = form.Add<EditField>(Rect96{10, 10, 50, 21}, L"a");
  auto& hidden = form.Add<GlyphButton>(Rect96{10, 40, 50, 25}, 1);
  auto& disabled = form.Add<GlyphButton>(Rect96{10, 70, 50, 25}, 2);
  auto& last = form.Add<GlyphButton>(Rect96{10, 100, 50, 25}, 3);
  hidden.SetVisible(false);
  disabled.SetEnabled(false);
  form.SetTabOrder({&first, &hidden, &disabled, &last});
  int clicks = 0, enters = 0, exits = 0;
  std::wstring typed;
  last.OnClick = [&] { ++clicks; };
  first.OnEnter = [&] { ++enters; };
  first.OnExit = [&] { ++exits; };
  first.OnKeyPress = [&](wchar_t c) { typed += c; };
  // The handlers are attached before the focus is set, so this first entry is counted.
  first.SetFocus();
  EXPECT_EQ(enters, 1);
  // True means the form has used the key up itself. One Tab must pass two controls here, the
  // hidden and the disabled one, and land on the last.
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(first.Handle(), VK_TAB)));
  EXPECT_EQ(GetFocus(), last.Handle());
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(last.Handle(), VK_RETURN)));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(last.Handle(), VK_TAB)));
  EXPECT_EQ(GetFocus(), first.Handle()) << "round to the first";
  EXPECT_FALSE(form.KeyboardMessage(KeyDown(first.Handle(), VK_RETURN))) << "Enter in a field is the field's";
  // Nothing translates key presses into characters here, so the characters are sent on their own;
  // the Enter above has added nothing to the typed text.
  SendMessageW(first.Handle(), WM_CHAR, 13, 0);
  SendMessageW(first.Handle(), WM_CHAR, L'x', 0);
  EXPECT_EQ(typed, L"\rx");
}

// The main window's background picture is made before the fields and buttons
// drawn on it; a click on one of them must reach it, not the picture.
TEST(Win32Controls, ClicksOverThePictureReachTheControlsOnIt) {
  Form form(L"Veridon", Borderless());
  form.Add<PictureBox>(Rect96{8, 8, 353, 417});
  auto& field = form.Add<EditField>(Rect96{157, 347, 111, 21}, L"Enter search word(s)");
  auto& button = form.Add<GlyphButton>(Rect96{268, 347, 69, 21}, 0);
  form.Show();
  // Above the windows of the tests that run beside it on the same display.
  SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  for (const Control* c : {static_cast<const Control*>(&field), static_cast<const Control*>(&button)}) {
    RECT r;
    GetWindowRect(c->Handle(), &r);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(centre), c->Handle());
  }
}

// The fields on the background picture show their sunken border from the
// first paint, not only once focused: the picture, painted after them, leaves
// their frames alone.
TEST(Win32Controls, AFieldOnThePictureKeepsItsBorder) {
  Form form(L"Veridon", Borderless());
  auto& picture = form.Add<PictureBox>(Rect96{8, 8, 353, 417});
  Picture red{353, 417, {}};
  for (int i = 0; i < red.width * red.height; ++i) red.bgra.insert(red.bgra.end(), {0, 0, 255, 255});
  picture.SetPicture(red);
  auto& field = form.Add<EditField>(Rect96{157, 347, 111, 21}, L"Enter search word(s)");
  form.Show();
  SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateWindow(form.Handle());
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  // The frame's outer line, in the field's window, on its left edge.
  HDC dc = GetWindowDC(field.Handle());
  RECT r;
  GetWindowRect(field.Handle(), &r);
  const COLORREF edge = GetPixel(dc, 0, (r.bottom - r.top) / 2);
  ReleaseDC(field.Handle(), dc);
  EXPECT_NE(edge, RGB(255, 0, 0)) << "the picture covers the field's border";
  EXPECT_NE(edge, CLR_INVALID);
}

// Paints the form and its controls now, as the screen shows them.
void PaintNow(Form& form) {
  RedrawWindow(form.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

ui::Rgb PixelAt(HDC dc, int x, int y) {
  const COLORREF c = GetPixel(dc, x, y);
  return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

// Where a colour lies in a control's client area as painted (copied at once:
// a pixel at a time from the screen is slow under Wine).
test::ColourExtent ExtentIn(const Control& control, ui::Rgb colour) {
  RECT r;
  GetClientRect(control.Handle(), &r);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = r.right;
  info.bmiHeader.biHeight = -r.bottom;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = GetDC(control.Handle());
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* bgra = static_cast<const std::uint8_t*>(bits);
  const test::ColourExtent e = test::ExtentOf(
      r.right, r.bottom,
      [&](int x, int y) {
        const std::uint8_t* p = bgra + (static_cast<std::size_t>(y) * r.right + x) * 4;
        return ui::Rgb{p[2], p[1], p[0]};
      },
      colour);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(control.Handle(), dc);
  return e;
}

// The windows' own look is the one platform/ui/look.h names: the link in its
// colour and, under the mouse, in the other; the title's shadow in its grey,
// its depth below and right of the text; the meter filled in its green.
TEST(Win32Controls, TheOwnLookIsTheNamedOne) {
  if (HighContrast()) GTEST_SKIP() << "a high-contrast scheme draws these in the system's colours";
  Form form(L"Veridon", Borderless());
  auto& link = form.Add<LinkLabel>(Rect96{8, 8, 30, 13}, L"Help");
  auto& title = form.Add<ShadowLabel>(Rect96{8, 30, 250, 32}, L"Search Result");
  title.SetFont({L"Arial", 24, true});
  title.SetTextColour(RGB(0, 0, 0));
  auto& meter = form.Add<Meter>(Rect96{8, 80, 200, 16});
  form.Show();
  SetWindowPos(form.Handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  PaintNow(form);

  EXPECT_TRUE(ExtentIn(link, ui::look::kLink).any);
  EXPECT_FALSE(ExtentIn(link, ui::look::kLinkHovered).any);
  SendMessageW(link.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  PaintNow(form);
  EXPECT_TRUE(ExtentIn(link, ui::look::kLinkHovered).any);
  EXPECT_FALSE(ExtentIn(link, ui::look::kLink).any);

  const test::ColourExtent shadow = ExtentIn(title, ui::look::kTitleShadow);
  const test::ColourExtent text = ExtentIn(title, {0, 0, 0});
  ASSERT_TRUE(shadow.any && text.any);
  EXPECT_EQ(shadow.right - text.right, ui::look::kTitleShadowDepth);
  EXPECT_EQ(shadow.bottom - text.bottom, ui::look::kTitleShadowDepth);

  meter.SetValue(50);
  PaintNow(form);
  HDC dc = GetDC(meter.Handle());
  RECT r;
  GetClientRect(meter.Handle(), &r);
  EXPECT_EQ(PixelAt(dc, r.right / 4, r.bottom / 2), ui::look::kMeterFill);
  EXPECT_NE(PixelAt(dc, r.right * 3 / 4, r.bottom / 2), ui::look::kMeterFill);
  EXPECT_NE(PixelAt(dc, 0, r.bottom / 2), ui::look::kMeterFill) << "the border";
  ReleaseDC(meter.Handle(), dc);
}

TEST(Win32Controls, LinkClickListDoubleClickMeterAndMenu) {
  Form form(L"Veridon", Borderless());
  auto& link = form.Add<LinkLabel>(Rect96{31, 401, 30, 13}, L"Help");
  int linkClicks = 0;
  link.OnClick = [&] { ++linkClicks; };
  // Mouse positions are relative to the link, which is 30 wide: 5 is inside, 100 is not.
  SendMessageW(link.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(link.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  SendMessageW(link.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(link.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(100, 5));  // released outside: no click
  EXPECT_EQ(linkClicks, 1);

  auto& list = form.Add<ListBox>(Rect96{8, 8, 200, 100});
  list.SetLines({L"0182 First", L"0183 Second"});
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Selected(), -1);
  list.Select(1);
  EXPECT_EQ(list.Line(list.Selected()), L"0183 Second");
  int doubleClicks = 0;
  list.OnDoubleClick = [&] { ++doubleClicks; };
  // A list box reports a double click to its parent, with the code in the high word and its own
  // handle in lParam.
  SendMessageW(form.Handle(), WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), reinterpret_cast<LPARAM>(list.Handle()));
  EXPECT_EQ(doubleClicks, 1);

  auto& meter = form.Add<Meter>(Rect96{8, 48, 300, 8});
  meter.SetValue(105);
  EXPECT_EQ(meter.Value(), 105) << "the meter keeps the value; it fills at most all of it";

  PopupMenu menu;
  // The returned number names the submenu in the calls that add and count its items.
  const int part1 = menu.AddSubmenu(L"Theme Booklets Part 1");
  const int part2 = menu.AddSubmenu(L"Theme Booklets Part 2");
  menu.AddItem(part1, L"1 - First", 1);
  menu.AddItem(part2, L"31 - Later", 31);
  menu.AddItem(part2, L"32 - Later still", 32);
  EXPECT_EQ(menu.ItemCount(part1), 1);
  EXPECT_EQ(menu.ItemCount(part2), 2);
}

// Dialog keys in a form without a tab order of its own (a result window):
// the tab stops in the order they were made, the first of them focused when
// the form is shown, Enter on a list line opens it, Enter and Space on a
// link open it, Tab into a list selects nothing, Space is left to the
// buttons, Escape clicks the cancel button wherever the focus is.
TEST(Win32Controls, DialogKeysOfAFormWithoutATabOrder) {
  FormStyle style;
  style.clientWidth = 339;
  style.clientHeight = 453;
  Form form(L"Search Result", style);
  form.Add<TextLabel>(Rect96{16, 40, 313, 81}, L"Your search for 'grace' yielded the following result.", true);
  auto& list = form.Add<ListBox>(Rect96{8, 136, 321, 273});
  auto& open = form.Add<GlyphButton>(Rect96{8, 416, 97, 25}, 0);
  auto& link = form.Add<LinkLabel>(Rect96{120, 8, 30, 13}, L"Help");
  auto& close = form.Add<GlyphButton>(Rect96{232, 416, 99, 25}, 1);
  link.SetTabStop(true);
  form.SetCancelButton(&close);
  list.SetLines({L"0182 First", L"0183 Second"});
  std::vector<std::wstring> events;
  list.OnDoubleClick = [&] { events.push_back(L"open " + list.Line(list.Selected())); };
  list.OnSelect = [&] { events.push_back(L"select " + list.Line(list.Selected())); };
  open.OnClick = [&] { events.push_back(L"Open"); };
  link.OnClick = [&] { events.push_back(L"link"); };
  close.OnClick = [&] { events.push_back(L"Close"); };
  form.Show();
  SetActiveWindow(form.Handle());
  ASSERT_EQ(form.FocusedControl(), &list) << "the first tab stop has the focus";

  EXPECT_FALSE(form.KeyboardMessage(KeyDown(list.Handle(), VK_RETURN))) << "no line selected: nothing to open";
  list.Select(1);
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(list.Handle(), VK_RETURN)));
  list.Select(-1);  // Tab back into it selects nothing
  const struct {
    WPARAM key;
    bool shift;
    const Control* focused;
  } walk[] = {{VK_TAB, false, &open}, {VK_TAB, false, &link}, {VK_TAB, false, &close}, {VK_TAB, false, &list},
              {VK_TAB, true, &close}, {VK_TAB, true, &link}};
  for (const auto& step : walk) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_SHIFT] = step.shift ? 0x80 : 0;
    SetKeyboardState(keys);
    EXPECT_TRUE(form.KeyboardMessage(KeyDown(GetFocus(), step.key)));
    EXPECT_EQ(GetFocus(), step.focused->Handle());
  }
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(link.Handle(), VK_RETURN)));
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(link.Handle(), VK_SPACE)));
  open.SetFocus();
  EXPECT_FALSE(form.KeyboardMessage(KeyDown(open.Handle(), VK_SPACE))) << "the button clicks on releasing Space";
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(open.Handle(), VK_RETURN)));
  EXPECT_TRUE(form.KeyboardMessage(KeyDown(open.Handle(), VK_ESCAPE)));
  EXPECT_EQ(list.Selected(), -1);
  EXPECT_EQ(events, (std::vector<std::wstring>{L"open 0183 Second", L"link", L"link", L"Open", L"Close"}));

  Form plain(L"Veridon", Borderless());
  auto& field = plain.Add<EditField>(Rect96{10, 10, 50, 21}, L"a");
  plain.SetTabOrder({&field});
  EXPECT_FALSE(plain.KeyboardMessage(KeyDown(field.Handle(), VK_ESCAPE))) << "no cancel button: Escape is the field's";
}

std::vector<std::pair<DWORD, LONG>>* g_events = nullptr;  // what SeeEvent saw: the event and the child

void CALLBACK SeeEvent(HWINEVENTHOOK, DWORD event, HWND, LONG object, LONG child, DWORD, DWORD) {
  if (g_events != nullptr && object == OBJID_CLIENT) g_events->emplace_back(event, child);
}

// A focused list with no selected line: Enter opens nothing; the first
// Down, Up, Home or Page Up selects its first line as a click does (the list
// itself would move on from it) and tells a screen reader of it, selected
// and focused (child 1), as the list's own keys do; the other keys, and
// every key once a line is selected, are the list's own.
TEST(Win32Controls, ListWithNoSelectedLineStartsOnItsFirstLine) {
  const struct {
    WPARAM key;
    int selected;  // before the key; -1: none
    bool used;     // taken by the form (not passed on to the list)
    int after;
    int selects;   // OnSelect, and the first line announced
    int opens;     // OnDoubleClick
  } cases[] = {
      {VK_RETURN, -1, false, -1, 0, 0}, {VK_DOWN, -1, true, 0, 1, 0}, {VK_UP, -1, true, 0, 1, 0},
      {VK_HOME, -1, true, 0, 1, 0},     {VK_PRIOR, -1, true, 0, 1, 0}, {VK_END, -1, false, -1, 0, 0},
      {VK_NEXT, -1, false, -1, 0, 0},   {VK_DOWN, 1, false, 1, 0, 0},  {VK_HOME, 1, false, 1, 0, 0},
      {VK_RETURN, 1, true, 1, 0, 1},
  };
  FormStyle style;
  style.clientWidth = 339;
  style.clientHeight = 453;
  Form form(L"Search Result", style);
  auto& list = form.Add<ListBox>(Rect96{8, 136, 321, 273});
  list.SetLines({L"0182 First", L"0183 Second", L"0184 Third"});
  int selects = 0, opens = 0;
  list.OnSelect = [&] { ++selects; };
  list.OnDoubleClick = [&] { ++opens; };
  form.Show();
  list.SetFocus();
  std::vector<std::pair<DWORD, LONG>> events;
  g_events = &events;
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_SELECTION, nullptr, &SeeEvent,
                                       GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  const auto told = [&](DWORD event) { return std::count(events.begin(), events.end(), std::pair{event, 1L}); };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " with line " << c.selected << " selected");
    list.Select(c.selected);
    selects = opens = 0;
    events.clear();
    EXPECT_EQ(form.KeyboardMessage(KeyDown(list.Handle(), c.key)), c.used);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    EXPECT_EQ(list.Selected(), c.after);
    EXPECT_EQ(selects, c.selects);
    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(told(EVENT_OBJECT_SELECTION), c.selects);
    EXPECT_EQ(told(EVENT_OBJECT_FOCUS), c.selects);
  }
  UnhookWinEvent(hook);
  g_events = nullptr;
}

// A window too large for the work area at the screen's scale is laid out at
// the largest scale at which it fits; one that fits keeps the screen's.
TEST(Win32Controls, AWindowTooLargeForTheWorkAreaIsScaledDownUntilItFits) {
  const auto mainWindowAt = [](UINT dpi) { return SIZE{MulDiv(579, dpi, 96), MulDiv(433, dpi, 96)}; };
  const struct {
    UINT dpi;
    SIZE work;
    UINT expected;
  } cases[] = {
      {96, {1280, 1024}, 96},   // fits: unchanged
      {192, {2560, 1400}, 192}, // fits at 200 %
      {192, {1366, 768}, 170},  // 200 % on a laptop: 1025 x 767
      {192, {1024, 768}, 169},  // here the width is the limit: 1019 x 762
      {144, {1366, 728}, 144},  // 150 % fits above a taskbar
      {96, {20, 20}, kSmallestDpi},
  };
  for (const auto& c : cases) {
    const UINT dpi = FittingDpi(c.dpi, c.work, mainWindowAt);
    EXPECT_EQ(dpi, c.expected) << c.dpi << " on " << c.work.cx << "x" << c.work.cy;
    if (dpi < c.dpi && dpi > kSmallestDpi) {
      const SIZE fitting = mainWindowAt(dpi), bigger = mainWindowAt(dpi + 1);
      EXPECT_TRUE(fitting.cx <= c.work.cx && fitting.cy <= c.work.cy);
      EXPECT_TRUE(bigger.cx > c.work.cx || bigger.cy > c.work.cy) << "the largest that fits";
    }
  }
}

// A form moved by code stays inside the work area of its screen.
TEST(Win32Controls, AFormIsNeverPlacedOutsideTheWorkArea) {
  Form form(L"Veridon", Borderless());
  RECT work;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const SIZE size = form.OuterSize();
  const struct {
    int left, top;
    LONG expectedLeft, expectedTop;
  } cases[] = {
      {-68, -50, work.left, work.top},
      {100000, 100000, work.right - size.cx, work.bottom - size.cy},
      {work.left + 10, work.top + 20, work.left + 10, work.top + 20},
  };
  for (const auto& c : cases) {
    form.MoveTo(c.left, c.top);
    RECT r;
    GetWindowRect(form.Handle(), &r);
    EXPECT_EQ(r.left, c.expectedLeft) << c.left;
    EXPECT_EQ(r.top, c.expectedTop) << c.top;
  }
}

// In a high-contrast scheme every text takes the system's pair of its
// surface: window text on the window colour for a window of a fixed colour
// and for fields, button text on the button face for a window in the
// system's dialog colour; a field's text colour is set with its background.
TEST(Win32Controls, HighContrastDrawsEveryTextInTheSystemsColourPairs) {
  struct Restore {
    ~Restore() { SetHighContrast(false); }
  } restore;
  Form white(L"Veridon", Borderless());
  FormStyle dialog;
  dialog.clientWidth = 200;
  dialog.clientHeight = 100;
  Form face(L"Search Result", dialog);
  auto& heading = white.Add<TextLabel>(Rect96{392, 19, 100, 30}, L"Contents");
  heading.SetTextColour(RGB(0, 0, 128));
  auto& field = white.Add<EditField>(Rect96{157, 372, 47, 21}, L"0182");
  field.SetScrollBarColour(true);
  auto& notice = face.Add<TextLabel>(Rect96{16, 40, 150, 40}, L"Your search", true);

  HDC dc = CreateCompatibleDC(nullptr);
  const auto fieldColours = [&] {
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkColor(dc, RGB(1, 2, 3));
    SendMessageW(white.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(field.Handle()));
    return std::pair{GetTextColor(dc), GetBkColor(dc)};
  };
  SetHighContrast(false);
  EXPECT_EQ(heading.TextColour(), RGB(0, 0, 128));
  EXPECT_EQ(heading.BackgroundColour(), RGB(255, 255, 255));
  EXPECT_EQ(fieldColours(), std::pair(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_SCROLLBAR)));

  SetHighContrast(true);
  const struct {
    const Control* control;
    int text, background;
  } cases[] = {{&heading, COLOR_WINDOWTEXT, COLOR_WINDOW}, {&notice, COLOR_BTNTEXT, COLOR_BTNFACE},
               {&field, COLOR_WINDOWTEXT, COLOR_WINDOW}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.control->TextColour(), GetSysColor(c.text));
    EXPECT_EQ(c.control->BackgroundColour(), GetSysColor(c.background));
  }
  EXPECT_EQ(white.Colour(), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(face.Colour(), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(fieldColours(), std::pair(GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)));
  DeleteDC(dc);
}

// The names that assistive technology reads from window texts: a button's
// name where its caption does not say it (the caption stays on screen), a
// label's class, and a field named by the "Static" label before it.
TEST(Win32Controls, NamesThatReadersTakeFromWindowTexts) {
  StartAccessibility();
  Form form(L"Veridon", Borderless());
  auto& label = form.Add<TextLabel>(Rect96{16, 352, 0, 0}, L"Search Full Text:");
  auto& field = form.Add<EditField>(Rect96{157, 347, 111, 21}, L"Enter search word(s)");
  auto& button = form.Add<GlyphButton>(Rect96{267, 346, 70, 22}, 0);
  button.SetCaption(L"Search");
  button.SetAccessibleName(L"Search full text");
  label.SetAccessibleName(L"Search Full Text");
  field.SetAccessibleName(L"Search Full Text");
  wchar_t text[64] = {};
  GetClassNameW(label.Handle(), text, 64);
  EXPECT_STREQ(text, L"Static");
  GetWindowTextW(button.Handle(), text, 64);
  EXPECT_STREQ(text, L"Search full text");
  EXPECT_EQ(button.Caption(), L"Search") << "the caption shown stays";
  button.SetCaption(L"Search");
  GetWindowTextW(button.Handle(), text, 64);
  EXPECT_STREQ(text, L"Search full text") << "a new caption keeps the name";
  GetWindowTextW(field.Handle(), text, 64);
  EXPECT_STREQ(text, L"Enter search word(s)") << "a field's window text stays its text";
  EXPECT_EQ(MsaaName(button.Handle()), L"Search full text");
  EXPECT_EQ(MsaaName(field.Handle()), L"Search Full Text");
}

}  // namespace
}  // namespace veridon::win32
