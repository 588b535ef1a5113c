// The Win32 controls: where they land, the keys the windows rely on, and the
// events each control sends. Runs without a display (Wine's null driver).
#include <gtest/gtest.h>

#include "platform/win32/win32_controls.h"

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
  // The picture covers 8 to 361 across and 8 to 425 down, so the field and the button both lie
  // wholly inside it.
  form.Add<PictureBox>(Rect96{8, 8, 353, 417});
  auto& field = form.Add<EditField>(Rect96{157, 347, 111, 21}, L"Enter search word(s)");
  auto& button = form.Add<GlyphButton>(Rect96{268, 347, 69, 21}, 0);
  form.Show();
  for (const Control* c : {static_cast<const Control*>(&field), static_cast<const Control*>(&button)}) {
    RECT r;
    GetWindowRect(c->Handle(), &r);
    // WindowFromPoint takes screen coordinates, which GetWindowRect gives, so nothing is mapped;
    // it passes over hidden windows, hence the Show before.
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    EXPECT_EQ(WindowFromPoint(centre), c->Handle());
  }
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

}  // namespace
}  // namespace veridon::win32
