// A small window of the Win32 toolkit's own, for looking at the controls as
// a reader sees them (screenshots under Wine): a borderless white form with a
// bordered panel, the background picture, a shadowed and an underlined
// title, glyph buttons (one disabled), search fields in the scroll-bar colour,
// a link label, and beside it a progress window (layered, on top, with its
// meter) and a tool window. No window of the program and no behaviour: it
// runs until it is closed (Alt+F4) or the argument's seconds have passed.
#include <cstdlib>

#include "platform/application.h"
#include "platform/ui/glyphs.h"
#include "platform/ui/layout.h"
#include "platform/win32/win32_paint.h"
#include "platform/win32/win32_toolkit.h"

using namespace veridon;
using namespace veridon::ui;

namespace {

// Two windows are described as plain data, a form with a list of controls, and the toolkit builds
// real windows from them. The helper here fills in what the controls of the main window share and
// puts each of them on Panel1. The entry point installs the application first and the toolkit over
// it, creates both forms, then finds controls by name to set their starting state. The message
// loop runs until the main form closes, by hand or by the timer.
ControlDesc Make(const char* name, ControlKind kind, Rect rect, const char* caption = "", int glyph = -1) {
  ControlDesc c;
  c.name = name;
  c.kind = kind;
  c.rect = rect;
  c.caption = caption;
  c.glyph = glyph;
  c.parent = "Panel1";
  return c;
}

FormDesc SampleWindow() {
  FormDesc d;
  d.name = "frmSample";
  d.caption = "Sample";
  d.border = FormBorder::None;
  d.size = {579, 433};
  d.font = {"MS Sans Serif", 11};
  d.background = Colour::Rgb(255, 255, 255);
  d.isMainForm = true;
  ControlDesc panel = Make("Panel1", ControlKind::Panel, {0, 0, 579, 433});
  // The helper has named Panel1 as the parent, which would make the panel its own parent.
  panel.parent.clear();
  panel.border = true;
  d.controls.push_back(panel);
  // The picture is listed before the labels, fields and buttons that lie over it.
  ControlDesc picture = Make("imgBackground", ControlKind::Picture, {8, 8, 353, 417});
  picture.picture = PictureId::Background;
  d.controls.push_back(picture);
  // A width and height of 0 let the label take the size of its caption.
  ControlDesc title = Make("Label1", ControlKind::Label, {392, 19, 0, 0}, "Contents");
  title.font = {"Arial", 29, true, true, true};
  d.controls.push_back(title);
  ControlDesc shadow = Make("lblShadow", ControlKind::PictureLabel, {384, 60, 0, 0}, "Theme Booklets");
  shadow.font = {"Arial", 16, true};
  shadow.colour = Colour::Rgb(0, 0, 128);
  d.controls.push_back(shadow);
  d.controls.push_back(Make("btnInstallAcrobat", ControlKind::PushButton, {384, 89, 177, 25}, "Install Adobe Reader", glyphInstall));
  // The description says nothing of the disabled state; the entry point sets it once the form
  // exists.
  ControlDesc disabled = Make("btnInstallSoftware", ControlKind::PushButton, {384, 113, 177, 25}, "Install CD on Hard Disk", glyphSoftware);
  d.controls.push_back(disabled);
  const char* captions[] = {"CD Contents", "Introduction", "Print Order Form"};
  const char* names[] = {"btnContent", "btnIntroduction", "btnBestellformular"};
  for (int i = 0; i < 3; ++i) {
    // The tops are 143, 167 and 191: with a height of 25 and a step of 24, neighbouring buttons
    // share one row of pixels.
    d.controls.push_back(Make(names[i], ControlKind::PushButton, {384, 143 + 24 * i, 177, 25}, captions[i], glyphDocument));
  }
  ControlDesc bold = Make("lblKundgaben", ControlKind::Label, {376, 224, 0, 0}, "Proclamations of Kalvenor");
  bold.font.bold = bold.font.underline = true;
  d.controls.push_back(bold);
  d.controls.push_back(Make("btnHefte", ControlKind::PushButton, {384, 244, 177, 25}, "All Translated Proclamations", glyphProclamations));
  d.controls.push_back(Make("btnThemenSeite", ControlKind::PushButton, {384, 325, 177, 25}, "Theme Booklets", glyphBooklets));
  d.controls.push_back(Make("btnClose", ControlKind::PushButton, {423, 379, 97, 25}, "Close", glyphClose));
  ControlDesc label = Make("Label3", ControlKind::Label, {17, 376, 0, 0}, "Open Proclamation");
  d.controls.push_back(label);
  ControlDesc field = Make("SucheKundgabe", ControlKind::Edit, {157, 372, 47, 21}, "0182");
  field.background = Colour::Of(SystemColour::ScrollBar);
  // Tab goes from the field to Search and on to Print, numbered 0, 1 and 2; the other controls are
  // given no number.
  field.tabOrder = 0;
  d.controls.push_back(field);
  ControlDesc search = Make("btnSearchRevelation", ControlKind::PushButton, {202, 371, 65, 22}, "Search", glyphSearch);
  search.tabOrder = 1;
  d.controls.push_back(search);
  ControlDesc print = Make("btnPrintRevelation", ControlKind::PushButton, {266, 371, 71, 22}, "Print", glyphPrint);
  print.tabOrder = 2;
  d.controls.push_back(print);
  d.controls.push_back(Make("OvcURL1", ControlKind::LinkLabel, {31, 401, 0, 0}, "Help"));
  return d;
}

// The controls are filled in directly, because the helper would place them on Panel1 and this form
// has no such panel.
FormDesc ProgressWindow() {
  FormDesc d;
  d.name = "frmProgress";
  d.caption = "Progress";
  d.border = FormBorder::None;
  d.size = {312, 61};
  d.font = {"Tahoma", 11};
  d.innerBorder = 2;
  d.stayOnTop = true;
  // 192 of 255 is about three quarters, so what lies behind still shows through.
  d.opacity = 192;
  // This window is shown after the main one and would otherwise take the activation, and with it
  // the keyboard, away from the search field.
  d.showWithoutActivating = true;
  d.placement = FormPlacement::Explicit;
  d.position = {16, 700};
  ControlDesc text;
  text.name = "Hinweis";
  text.kind = ControlKind::Label;
  text.rect = {8, 8, 300, 33};
  text.caption = "Checking the CD: the important files";
  text.wordWrap = true;
  text.transparent = true;
  d.controls.push_back(text);
  ControlDesc meter;
  meter.name = "Fortschritt";
  meter.kind = ControlKind::Meter;
  meter.rect = {8, 48, 300, 8};
  d.controls.push_back(meter);
  return d;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Comes first because the DPI awareness of a process has to be settled before it creates a
  // window.
  win32::DeclareDpiAwareness();
  auto app = std::make_unique<Win32Application>();
  // The reference is taken before the pointer is moved away; afterwards app is empty, but the
  // toolkit still needs the object.
  Win32Application& application = *app;
  SetApplication(std::move(app));
  SetToolkit(win32::MakeWin32Toolkit(application));
  auto main = GetToolkit().CreateForm(SampleWindow(), nullptr);
  main->Get<PushButton>("btnInstallSoftware").SetEnabled(false);
  main->Get<Edit>("SucheKundgabe").SetFocus();
  main->Get<Edit>("SucheKundgabe").SelectAll();
  // The main form is passed as the owner and is declared earlier, so the progress form is
  // destroyed before it.
  auto progress = GetToolkit().CreateForm(ProgressWindow(), main.get());
  progress->Get<Meter>("Fortschritt").SetValue(60);
  main->Show();
  progress->Show();
  // Without an argument, or with one that is not a number, this is 0 and no timer is started.
  int seconds = __argc > 1 ? _wtoi(__wargv[1]) : 0;
  auto timer = GetToolkit().CreateTimer();
  if (seconds > 0) {
    timer->SetInterval(seconds * 1000);
    // Closing the main form is what ends the message loop below.
    timer->OnTimer = [&] { main->Close(); };
    timer->SetEnabled(true);
  }
  return GetToolkit().RunMessageLoop();
}
