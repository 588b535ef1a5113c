// The Win32 toolkit of the window seam: a window built from a description of
// its own (no window of the program), its controls found by name at their
// places, the events each kind sends, the focus rules of the edit fields, the
// main form's close ending the loop, timers and idle handlers from the loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/instance.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/layout.h"
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_toolkit.h"
#include "win32_folder.h"

namespace veridon::ui {
namespace {

// The tests work through the toolkit's general interface: a form is described as data, created,
// and its controls are fetched by name and kind. The fixture installs a new application and
// toolkit before each test and takes the toolkit away afterwards; the forms are locals of the test
// body, so they are gone by then. Events are collected in lists or counters and compared at the
// end. Native messages are sent only where a key or a notification has to come from the system's
// side.
FormDesc SampleDesc() {
  FormDesc d;
  d.name = "frmSample";
  d.caption = "Sample";
  d.border = FormBorder::None;
  d.size = {300, 200};
  d.font = {"MS Sans Serif", 11};
  d.background = Colour::Rgb(255, 255, 255);
  d.isMainForm = true;
  // Takes the control by value and moves that copy into the list.
  auto add = [&](ControlDesc c) { d.controls.push_back(std::move(c)); };
  ControlDesc panel{"Panel1", ControlKind::Panel, {0, 0, 300, 200}};
  panel.border = true;
  add(panel);
  // Zero width and height ask for a label sized to its caption, which the first test checks.
  ControlDesc title{"Label1", ControlKind::Label, {10, 5, 0, 0}, "Contents"};
  title.font = {"Arial", 29, true, true, true};
  title.parent = "Panel1";
  add(title);
  ControlDesc field{"SucheKundgabe", ControlKind::Edit, {20, 60, 47, 21}, "0182"};
  field.background = Colour::Of(SystemColour::ScrollBar);
  field.tabOrder = 0;
  field.parent = "Panel1";
  add(field);
  ControlDesc search{"btnSearch", ControlKind::PushButton, {70, 60, 65, 22}, "Search"};
  search.glyph = glyphSearch;
  search.tabOrder = 1;
  search.parent = "Panel1";
  add(search);
  ControlDesc other{"SucheThemen", ControlKind::Edit, {20, 90, 111, 21}, "Enter search word(s)"};
  other.tabOrder = 2;
  other.parent = "Panel1";
  add(other);
  ControlDesc link{"OvcURL1", ControlKind::LinkLabel, {31, 170, 0, 0}, "Help"};
  link.parent = "Panel1";
  add(link);
  ControlDesc list{"BegriffBox", ControlKind::ListBox, {150, 60, 140, 60}};
  list.tabOrder = 3;
  list.parent = "Panel1";
  add(list);
  // The only control besides the panel without a parent, so it belongs to the form itself.
  add({"Fortschritt", ControlKind::Meter, {150, 130, 140, 8}});
  return d;
}

class Win32ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto app = std::make_unique<Win32Application>();
    app_ = app.get();
    SetApplication(std::move(app));
    SetToolkit(win32::MakeWin32Toolkit(*app_));
  }
  void TearDown() override { SetToolkit(nullptr); }
  // The sample form under a caption of its own, and the Win32 form behind it
  // (whose DPI a test sets; nullptr when none was found).
  static std::unique_ptr<Form> SampleCalled(const std::string& caption, win32::Form*& native) {
    FormDesc d = SampleDesc();
    d.caption = caption;
    auto form = GetToolkit().CreateForm(d, nullptr);
    native = win32::Form::FromHandle(FindWindowW(L"VeridonForm", std::wstring(caption.begin(), caption.end()).c_str()));
    return form;
  }
  Win32Application* app_ = nullptr;
};

TEST_F(Win32ToolkitTest, BuildsTheDescriptionWithItsControlsAtTheirPlaces) {
  auto form = GetToolkit().CreateForm(SampleDesc(), nullptr);
  EXPECT_EQ(form->Name(), "frmSample");
  EXPECT_EQ(form->Caption(), "Sample");
  EXPECT_EQ(form->ClientSize(), (Size{300, 200}));
  EXPECT_EQ(form->Get<Edit>("SucheKundgabe").Bounds(), (Rect{20, 60, 47, 21}));
  EXPECT_EQ(form->Get<Edit>("SucheKundgabe").Text(), "0182");
  EXPECT_EQ(form->Get<PushButton>("btnSearch").Caption(), "Search");
  // A label without a size takes its caption's.
  const Rect title = form->Get<Label>("Label1").Bounds();
  // Only lower bounds are checked, since the exact text size depends on the fonts installed.
  EXPECT_GT(title.width, 60);
  EXPECT_GE(title.height, 29);
  auto& link = form->Get<LinkLabel>("OvcURL1");
  const Rect before = link.Bounds();
  link.SetCaption("Help and more");
  EXPECT_GT(link.Bounds().width, before.width) << "a label sized to its caption follows it";
  // An unknown name gives null from FindControl, while Get throws for a control that exists but is
  // of another kind: SucheKundgabe is an edit field, not a button.
  EXPECT_EQ(form->FindControl("missing"), nullptr);
  EXPECT_THROW(form->Get<PushButton>("SucheKundgabe"), std::logic_error);
  auto& button = form->Get<PushButton>("btnSearch");
  button.MoveTo(70, 113);
  EXPECT_EQ(button.Bounds().top, 113);
}

TEST_F(Win32ToolkitTest, EventsOfButtonsFieldsListsAndTheFocusRules) {
  auto form = GetToolkit().CreateForm(SampleDesc(), nullptr);
  // Shown with no focused control, the form would give the focus to its
  // first tab stop, the field watched below.
  form->Get<ListBox>("BegriffBox").SetFocus();
  form->Show();
  auto& field = form->Get<Edit>("SucheKundgabe");
  auto& other = form->Get<Edit>("SucheThemen");
  auto& button = form->Get<PushButton>("btnSearch");
  auto& list = form->Get<ListBox>("BegriffBox");
  std::vector<std::string> events;
  field.OnEnter = [&] { events.push_back("enter field"); };
  field.OnExit = [&] { events.push_back("exit field"); };
  other.OnEnter = [&] { events.push_back("enter other"); };
  field.OnKeyPress = [&](char key) { events.push_back(std::string("key ") + std::to_string(key)); };
  button.OnClick = [&] { events.push_back("click"); };
  list.OnDblClick = [&] { events.push_back("double-click " + list.SelectedText()); };

  field.SetFocus();
  field.SelectAll();
  EXPECT_TRUE(field.Focused());
  EXPECT_EQ(field.SelStart(), 0);
  EXPECT_EQ(field.SelLength(), 4);
  HWND hwnd = GetFocus();
  SendMessageW(hwnd, WM_CHAR, 13, 0);
  other.SetFocus();
  button.Click();
  button.SetEnabled(false);
  button.Click();  // disabled: nothing
  list.Add("0182 First");
  list.Add("0183 Second");
  list.SetItemIndex(1);
  EXPECT_EQ(list.SelectedText(), "0183 Second");
  list.SetItemIndex(7);
  EXPECT_EQ(list.ItemIndex(), -1);
  list.SetItemIndex(0);
  SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(0, LBN_DBLCLK), 0);  // no control: ignored
  EXPECT_EQ(events, (std::vector<std::string>{"enter field", "key 13", "exit field", "enter other", "click"}));

  auto& meter = form->Get<Meter>("Fortschritt");
  meter.SetValue(105);
  EXPECT_EQ(meter.Value(), 105);
}

// Closing the main form runs its OnClose and ends the loop; a timer ticks
// and the idle handlers run from the loop.
TEST_F(Win32ToolkitTest, TimersIdleHandlersAndClosingTheMainForm) {
  auto form = GetToolkit().CreateForm(SampleDesc(), nullptr);
  form->Show();
  int ticks = 0, idles = 0;
  bool closed = false;
  auto timer = GetToolkit().CreateTimer();
  timer->SetInterval(10);
  // Closing on exactly the third tick ends the loop, so the count must still be 3 afterwards; a
  // further tick would show.
  timer->OnTimer = [&] {
    if (++ticks == 3) form->Close();
  };
  timer->SetEnabled(true);
  const int idle = GetToolkit().AddIdleHandler([&] { ++idles; });
  form->OnClose = [&] { closed = true; };
  EXPECT_EQ(GetToolkit().RunMessageLoop(), 0);
  // The handler refers to a local counter, so it is removed before the test ends.
  GetToolkit().RemoveIdleHandler(idle);
  EXPECT_EQ(ticks, 3);
  EXPECT_TRUE(closed);
  // Closing hides the form but does not destroy the object, which can still be asked.
  EXPECT_FALSE(form->Visible());
  // How often the loop falls idle depends on timing, so any number above zero will do.
  EXPECT_GT(idles, 0);
}

// What the description says for readers reaches the windows: a field named
// by its label (the label's window right before the field's, with the
// field's name as its text), a button's name beside its caption, a link in
// the tab order, the cancel button that Escape clicks.
TEST_F(Win32ToolkitTest, NamesLabelsTheLinkAndEscapeFromTheDescription) {
  FormDesc d;
  d.name = "frmSample";
  d.caption = "Sample";
  d.size = {300, 200};
  d.role = FormRole::Dialog;
  d.cancelButton = "btnClose";
  d.controls.push_back({"Label6", ControlKind::Label, {16, 12, 0, 0}, "Search Full Text:"});
  ControlDesc search{"btnSearch", ControlKind::PushButton, {200, 10, 70, 22}, "Search"};
  search.tabOrder = 1;
  search.accessibleName = "Search full text";
  d.controls.push_back(search);
  ControlDesc field{"SucheVolltext", ControlKind::Edit, {100, 10, 90, 21}, "grace"};
  field.tabOrder = 0;
  field.labelledBy = "Label6";
  d.controls.push_back(field);
  ControlDesc help{"OvcURL1", ControlKind::LinkLabel, {16, 150, 0, 0}, "Help"};
  help.tabOrder = 2;
  d.controls.push_back(help);
  ControlDesc close{"btnClose", ControlKind::PushButton, {200, 150, 70, 22}, "Close"};
  close.tabOrder = 3;
  d.controls.push_back(close);
  auto form = GetToolkit().CreateForm(d, nullptr);
  auto& edit = form->Get<Edit>("SucheVolltext");
  auto& link = form->Get<LinkLabel>("OvcURL1");
  int closes = 0, links = 0;
  form->Get<PushButton>("btnClose").OnClick = [&] { ++closes; };
  link.OnClick = [&] { ++links; };
  form->Show();
  EXPECT_TRUE(edit.Focused()) << "the first in the tab order";
  HWND fieldWindow = GetFocus();
  HWND labelWindow = GetWindow(fieldWindow, GW_HWNDPREV);
  wchar_t text[64] = {};
  GetClassNameW(labelWindow, text, 64);
  EXPECT_STREQ(text, L"Static");
  GetWindowTextW(labelWindow, text, 64);
  EXPECT_STREQ(text, L"Search Full Text") << "the label names the field, without its colon";
  EXPECT_EQ(form->Get<Label>("Label6").Caption(), "Search Full Text:") << "the label shows its caption";
  EXPECT_EQ(form->Get<PushButton>("btnSearch").Caption(), "Search");
  HWND buttonWindow = GetWindow(fieldWindow, GW_HWNDNEXT);
  while (buttonWindow != nullptr && GetWindowTextW(buttonWindow, text, 64) >= 0 &&
         std::wstring_view(text) != L"Search full text") {
    buttonWindow = GetWindow(buttonWindow, GW_HWNDNEXT);
  }
  EXPECT_NE(buttonWindow, nullptr) << "the button's window text is its name";

  const auto press = [](WPARAM key) {
    MSG msg = {};
    msg.hwnd = GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    return win32::Form::FromHandle(GetAncestor(msg.hwnd, GA_ROOT))->KeyboardMessage(msg);
  };
  EXPECT_TRUE(press(VK_TAB));
  EXPECT_TRUE(press(VK_TAB));
  EXPECT_TRUE(link.Focused()) << "the link is a tab stop";
  EXPECT_TRUE(press(VK_RETURN));
  EXPECT_EQ(links, 1);
  EXPECT_TRUE(press(VK_ESCAPE));
  EXPECT_EQ(closes, 1);
}

// A label sized to its caption holds it whole at a scale that text does
// not follow exactly (a 200 % window shrunk to fit a small screen).
TEST_F(Win32ToolkitTest, ALabelSizedToItsCaptionHoldsItAtAnyScale) {
  win32::Form* native = nullptr;
  auto form = SampleCalled("Scaled sample", native);
  ASSERT_NE(native, nullptr);
  auto& label = form->Get<Label>("Label1");
  for (const UINT dpi : {96u, 120u, 144u, 170u, 177u, 192u}) {
    native->ApplyDpi(dpi, nullptr);
    label.SetCaption("Description of Theme Booklets");
    // The label's window among those on Panel1, by its text.
    HWND hwnd = GetWindow(GetWindow(native->Handle(), GW_CHILD), GW_CHILD);
    while (hwnd != nullptr) {
      wchar_t text[64] = {};
      GetWindowTextW(hwnd, text, 64);
      if (std::wstring_view(text) == L"Description of Theme Booklets") break;
      hwnd = GetWindow(hwnd, GW_HWNDNEXT);
    }
    ASSERT_NE(hwnd, nullptr);
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE text = {};
    GetTextExtentPoint32W(dc, L"Description of Theme Booklets", 29, &text);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_GE(client.right, text.cx) << "at " << dpi << " dpi";
  }
}

// A form reports the scale it is laid out at (the screen's DPI, lowered
// where it was shrunk to fit): a control's place in the layout, scaled and
// put beside the form's place on the screen, is where its window is.
TEST_F(Win32ToolkitTest, FormReportsTheScaleItIsLaidOutAt) {
  win32::Form* native = nullptr;
  auto form = SampleCalled("Scale sample", native);
  ASSERT_NE(native, nullptr);
  form->Show();
  auto& button = form->Get<PushButton>("btnSearch");
  for (const UINT dpi : {96u, 144u, 163u, 192u}) {
    SCOPED_TRACE(dpi);
    native->ApplyDpi(dpi, nullptr);
    EXPECT_DOUBLE_EQ(form->Scale(), dpi / 96.0);
    EXPECT_EQ(button.Bounds().left, 70) << "in the layout's pixels";
    HWND hwnd = FindWindowExW(GetWindow(native->Handle(), GW_CHILD), nullptr, L"Button", nullptr);
    ASSERT_NE(hwnd, nullptr);
    RECT onScreen;
    GetWindowRect(hwnd, &onScreen);
    EXPECT_NEAR(onScreen.left, form->Bounds().left + button.Bounds().left * form->Scale(), 1.0);
    EXPECT_NEAR(onScreen.top, form->Bounds().top + button.Bounds().top * form->Scale(), 1.0);
  }
}

TEST_F(Win32ToolkitTest, MenusHoldTheirItemsInSubmenus) {
  auto form = GetToolkit().CreateForm(SampleDesc(), nullptr);
  auto menu = GetToolkit().CreatePopupMenu(*form);
  // The references are used after more entries have been added, so adding a submenu or an item
  // must not move the existing ones.
  MenuItem& part1 = menu->AddSubmenu("Theme Booklets Part 1");
  MenuItem& part2 = menu->AddSubmenu("Theme Booklets Part 2");
  part1.AddItem("1 - First", 1);
  part2.AddItem("31 - Later", 31);
  MenuItem& last = part2.AddItem("32 - Later still", 32);
  EXPECT_EQ(menu->Count(), 2);
  // Items count from 0, so this is the second submenu.
  EXPECT_EQ(menu->Item(1).Count(), 2);
  EXPECT_EQ(last.Tag(), 32);
  EXPECT_EQ(last.Caption(), "32 - Later still");
  EXPECT_TRUE(GetToolkit().WorkArea().has_value());
}

// A later start on the same disc (here on a thread of its own, as in another
// process) finds the running menu's main window, brings it back from the
// taskbar to the front and ends; once the menu has ended, the next start is
// the menu.
TEST_F(Win32ToolkitTest, ALaterStartBringsTheRunningMenusWindowToTheFront) {
  // The running menu's thread goes on serving its windows meanwhile.
  auto heldByAnotherStart = [](const std::filesystem::path& root) {
    std::atomic<bool> done{false};
    bool held = false;
    std::thread start([&] {
      held = TDiscClaim(root).Held();
      done = true;
    });
    while (!done) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }
    start.join();
    // What the start asked of the window (restoring it) arrives as messages.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return held;
  };
  test::Win32Folder cd;
  const std::filesystem::path root = cd.path() / L"\u0434\u0438\u0441\u043A \u5149\u76D8";
  std::filesystem::create_directories(root);
  {
    TDiscClaim menu(root);
    ASSERT_TRUE(menu.Held());
    auto form = GetToolkit().CreateForm(SampleDesc(), nullptr);
    form->Show();
    const HWND window = win32::NativeWindow(*form);
    menu.Announce(reinterpret_cast<std::uintptr_t>(window), {});
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window));
    EXPECT_FALSE(heldByAnotherStart(root));
    EXPECT_FALSE(IsIconic(window));
    test::Win32Folder other;
    EXPECT_TRUE(heldByAnotherStart(other.path()));
  }
  EXPECT_TRUE(heldByAnotherStart(root));
}

}  // namespace
}  // namespace veridon::ui
