/*
 * Implements the toolkit interface of the ui layer on Win32 windows. A form description goes into
 * W32Form, which creates the native window, builds a native control and a thin wrapper for each
 * described control, and only then links labels and sets the tab order. Calls from the program go
 * through the wrappers to the native controls; native events come back through callbacks that the
 * wrappers and the form install, and the program's handlers are run through ui::RunHandler. Modal
 * forms run a message loop of their own, which shares its keyboard handling with the application's
 * main loop. Timers and menu items are found again from the numbers Windows reports by way of
 * static maps.
 */
#include "platform/win32/win32_toolkit.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/ansi.h"
#include "platform/application.h"
#include "platform/jpeg.h"
#include "platform/ui/actions.h"
#include "platform/win32/win32_controls.h"
#include "platform/win32/win32_glyphs.h"

namespace veridon::win32 {
namespace {

// The COLOR_ index of a system colour; -1 for a fixed colour or none.
int SystemIndex(const ui::Colour& c) {
  if (c.rgb) return -1;
  switch (c.system) {
    case ui::SystemColour::ButtonFace: return COLOR_BTNFACE;
    case ui::SystemColour::Window: return COLOR_WINDOW;
    case ui::SystemColour::ScrollBar: return COLOR_SCROLLBAR;
    case ui::SystemColour::WindowText: return COLOR_WINDOWTEXT;
    case ui::SystemColour::None: break;
  }
  return -1;
}

AccessibleRole RoleOf(ui::FormRole role) {
  switch (role) {
    case ui::FormRole::Dialog: return AccessibleRole::Dialog;
    case ui::FormRole::Alert: return AccessibleRole::Alert;
    case ui::FormRole::Window: break;
  }
  return AccessibleRole::Default;
}

// The counterpart of SystemIndex: that one keeps a system colour as an index, this one reads its
// value at the moment of the call, so the result does not follow a later change of the system
// colours. The fallback is used only when no colour is set.
COLORREF ColourRef(const ui::Colour& c, COLORREF fallback) {
  if (c.rgb) return RGB(c.r, c.g, c.b);
  switch (c.system) {
    case ui::SystemColour::ButtonFace: return GetSysColor(COLOR_BTNFACE);
    case ui::SystemColour::Window: return GetSysColor(COLOR_WINDOW);
    case ui::SystemColour::ScrollBar: return GetSysColor(COLOR_SCROLLBAR);
    case ui::SystemColour::WindowText: return GetSysColor(COLOR_WINDOWTEXT);
    case ui::SystemColour::None: break;
  }
  return fallback;
}

// An empty family or a size of 0 or less is taken from base, but bold, italic and underline always
// come from f: a control in a bold form is not bold unless its own description says so.
FontSpec FontOf(const ui::Font& f, const FontSpec& base) {
  FontSpec wanted = base;
  if (!f.family.empty()) wanted.family = Wide(f.family);
  if (f.pixels > 0) wanted.pixels = f.pixels;
  wanted.bold = f.bold;
  wanted.italic = f.italic;
  wanted.underline = f.underline;
  return wanted;
}

Rect96 R(const ui::Rect& r) { return {r.left, r.top, r.width, r.height}; }
ui::Rect U(const Rect96& r) { return {r.left, r.top, r.width, r.height}; }

// The size at 100 % of a caption in a font, for the labels sized to it:
// measured at the scale the label is shown at (text does not grow exactly
// with the scale) and rounded up, so that the scaled label holds it whole.
ui::Size TextSize(const std::wstring& text, const FontSpec& wanted, int extra, UINT dpi) {
  // The device context of the whole screen serves for measuring, so no window is needed.
  HDC dc = GetDC(nullptr);
  HFONT font = MakeFont(wanted.family, wanted.pixels, dpi, wanted.bold, wanted.italic, wanted.underline);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The height is the font's line height, not that of the text, so an empty caption still gets a
  // label one line high.
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  // The earlier font goes back in first, because GDI does not delete a font that is still selected
  // into a device context.
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(nullptr, dc);
  // Adding dpi - 1 before the division rounds up. 101 pixels at 144 dpi give (9696 + 143) / 144 =
  // 68, and 68 scaled by 1.5 is 102, enough for the text; rounding down would give 67 and cut it
  // off at 100.
  const auto at100 = [dpi](LONG pixels) {
    return static_cast<int>((static_cast<long long>(pixels) * 96 + dpi - 1) / dpi);
  };
  return {at100(size.cx) + extra, at100(metrics.tmHeight) + extra};
}

// The main window's background: the JPEG picture among the program's
// resources (RCDATA "BACKGROUND"), decoded with libjpeg.
Picture BackgroundPicture() {
  HRSRC found = FindResourceW(nullptr, L"BACKGROUND", MAKEINTRESOURCEW(10));  // RT_RCDATA
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  RgbPicture rgb;
  // A missing resource and one that cannot be decoded end alike, in an empty picture, so the
  // window is still built.
  if (!DecodeJpegRgb(std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, found)), rgb)) return {};
  Picture picture;
  picture.width = static_cast<int>(rgb.width);
  picture.height = static_cast<int>(rgb.height);
  picture.bgra.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
  // Turns three bytes per pixel (red, green, blue) into four (blue, green, red, opaque alpha). Six
  // source bytes give two rounds, i = 0 and 3 with j = 0 and 4; an incomplete pixel at the end
  // would be left out.
  for (std::size_t i = 0, j = 0; i + 2 < rgb.pixels.size(); i += 3, j += 4) {
    picture.bgra[j] = rgb.pixels[i + 2];
    picture.bgra[j + 1] = rgb.pixels[i + 1];
    picture.bgra[j + 2] = rgb.pixels[i];
    picture.bgra[j + 3] = 255;
  }
  return picture;
}

// ---- the controls as the window seam sees them ------------------------------

template <class Base, class C>
class W32Control : public Base {
 public:
  W32Control(const ui::ControlDesc& d, C& c) : Base(d.name, d.kind), c_(c) {}
  ui::Rect Bounds() const override { return U(c_.Bounds()); }
  void SetBounds(const ui::Rect& bounds) override { c_.SetBounds(R(bounds)); }
  bool Visible() const override { return c_.Visible(); }
  void SetVisible(bool visible) override { c_.SetVisible(visible); }
  bool Enabled() const override { return c_.Enabled(); }
  void SetEnabled(bool enabled) override { c_.SetEnabled(enabled); }
  void SetFocus() override { c_.SetFocus(); }
  bool Focused() const override { return c_.Focused(); }

 protected:
  // Not owned: the native control comes from form_->Add in W32Form::Build, and this wrapper must
  // not be used after that form is gone.
  C& c_;
};

// Labels sized to their caption follow it.
template <class Base, class C>
class W32Label : public W32Control<Base, C> {
 public:
  // A label is sized to its caption only when both width and height are 0 in the description; with
  // just one of them 0 it keeps its rectangle. Fit runs here already, so the native control must
  // have its final font before the wrapper is made.
  W32Label(const ui::ControlDesc& d, C& c, int extra)
      : W32Control<Base, C>(d, c), autoSize_(d.rect.width == 0 && d.rect.height == 0), extra_(extra) {
    Fit();
  }
  std::string Caption() const override { return Ansi(this->c_.Caption()); }
  void SetCaption(const std::string& text) override {
    this->c_.SetCaption(Wide(text));
    Fit();
  }
  void SetWideCaption(const std::u16string& text) override {
    // wchar_t is 16 bits wide on Windows, so the UTF-16 units are copied one for one, surrogate
    // pairs included, without the detour through the 8-bit text that SetCaption takes.
    this->c_.SetCaption(std::wstring(text.begin(), text.end()));
    Fit();
  }
  // RDW_UPDATENOW paints before the call returns, so the label changes on screen even if the
  // caller then keeps the message loop waiting.
  void Repaint() override { RedrawWindow(this->c_.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }

 private:
  void Fit() {
    if (!autoSize_) return;
    const ui::Size size = TextSize(this->c_.Caption(), this->c_.Font(), extra_, this->c_.Dpi());
    // Only the width and height change; left and top stay, so the label grows to the right and
    // downwards.
    Rect96 b = this->c_.Bounds();
    b.width = size.width;
    b.height = size.height;
    this->c_.SetBounds(b);
  }
  bool autoSize_;
  int extra_;
};

class W32LinkLabel : public W32Label<ui::LinkLabel, win32::LinkLabel> {
 public:
  W32LinkLabel(const ui::ControlDesc& d, win32::LinkLabel& c) : W32Label(d, c, 0) {
    // The program's handler is looked up at the click, not here, so it may be set or replaced
    // after the form is built. The lambda holds this, which works because the wrapper lives on the
    // heap and keeps its address when its Entry is moved into the map.
    c.OnClick = [this] {
      if (OnClick) ui::RunHandler(OnClick);
    };
  }
  bool Hovered() const override { return c_.Hovered(); }
};

class W32Button : public W32Control<ui::PushButton, GlyphButton> {
 public:
  W32Button(const ui::ControlDesc& d, GlyphButton& c) : W32Control(d, c) {
    c.OnClick = [this] { Click(); };
  }
  std::string Caption() const override { return Ansi(c_.Caption()); }
  void SetCaption(const std::string& text) override { c_.SetCaption(Wide(text)); }
};

class W32Edit : public W32Control<ui::Edit, EditField> {
 public:
  W32Edit(const ui::ControlDesc& d, EditField& c) : W32Control(d, c) {
    c.OnEnter = [this] {
      if (OnEnter) ui::RunHandler(OnEnter);
    };
    c.OnExit = [this] {
      if (OnExit) ui::RunHandler(OnExit);
    };
    c.OnClick = [this] {
      if (OnClick) ui::RunHandler(OnClick);
    };
    c.OnKeyPress = [this](wchar_t key) {
      // The program's handler takes a single char, so the UTF-16 key is converted as a string of
      // one character and the first byte of the result is passed on.
      if (OnKeyPress) ui::RunHandler([&] { OnKeyPress(Ansi(std::wstring(1, key))[0]); });
    };
  }
  std::string Text() const override { return Ansi(c_.Text()); }
  void SetText(const std::string& text) override { c_.SetText(Wide(text)); }
  // The text as typed, in UTF-16.
  std::u16string WideText() const {
    const std::wstring text = c_.Text();
    return std::u16string(text.begin(), text.end());
  }
  void SelectAll() override { c_.SelectAll(); }
  int SelStart() const override { return c_.SelStart(); }
  int SelLength() const override { return c_.SelLength(); }
};

class W32Memo : public W32Control<ui::Memo, MemoBox> {
 public:
  using W32Control::W32Control;
  std::string Text() const override { return Ansi(c_.Text()); }
  void Clear() override { c_.SetText(L""); }
  void SetText(const std::string& text) override { c_.SetText(Wide(text)); }
  void ScrollToTop() override { c_.ScrollToTop(); }
};

class W32ListBox : public W32Control<ui::ListBox, win32::ListBox> {
 public:
  W32ListBox(const ui::ControlDesc& d, win32::ListBox& c) : W32Control(d, c) {
    c.SetItemHeight(d.itemHeight);
    // Selecting a line in the native list is what the program sees as OnClick.
    c.OnSelect = [this] {
      if (OnClick) ui::RunHandler(OnClick);
    };
    c.OnDoubleClick = [this] {
      if (OnDblClick) ui::RunHandler(OnDblClick);
    };
  }
  void Clear() override {
    lines_.clear();
    c_.SetLines(lines_);
  }
  // Sends just the new line to the native list instead of handing over the whole of lines_ again,
  // as Clear does with its empty list. Both must change together: lines_ is the copy on this side,
  // while Count and Item ask the native control.
  void Add(const std::string& line) override {
    lines_.push_back(Wide(line));
    SendMessageW(c_.Handle(), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lines_.back().c_str()));
  }
  int Count() const override { return c_.Count(); }
  std::string Item(int index) const override { return Ansi(c_.Line(index)); }
  int ItemIndex() const override { return c_.Selected(); }
  // An index outside the list clears the selection instead of failing: with three lines, 0 to 2
  // select and 3 or -5 both become -1.
  void SetItemIndex(int index) override { c_.Select(index >= 0 && index < Count() ? index : -1); }

 private:
  std::vector<std::wstring> lines_;
};

class W32Picture : public W32Control<ui::Picture, win32::PictureBox> {
 public:
  W32Picture(const ui::ControlDesc& d, PictureBox& c, UINT dpi) : W32Control(d, c), dpi_(dpi) { SetPicture(d.picture); }
  ui::PictureId Shown() const override { return shown_; }
  void SetPicture(ui::PictureId picture) override {
    shown_ = picture;
    // The background is a JPEG picture; the others are drawn (none: empty).
    c_.SetPicture(picture == ui::PictureId::Background ? BackgroundPicture() : DrawnPicture(picture));
  }

 private:
  UINT dpi_;
  ui::PictureId shown_ = ui::PictureId::None;
};

class W32Meter : public W32Control<ui::Meter, win32::Meter> {
 public:
  using W32Control::W32Control;
  int Value() const override { return c_.Value(); }
  void SetValue(int value) override { c_.SetValue(value); }
  // Unlike a label's repaint this one does not ask for the background to be erased first.
  void Repaint() override { RedrawWindow(c_.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
};

class W32Panel : public W32Control<ui::Panel, win32::Panel> {
 public:
  using W32Control::W32Control;
};

// ---- forms --------------------------------------------------------------------

FormStyle StyleOf(const ui::FormDesc& d) {
  FormStyle style;
  switch (d.border) {
    case ui::FormBorder::None: style.border = FormStyle::Border::None; break;
    case ui::FormBorder::ToolWindow: style.border = FormStyle::Border::Tool; break;
    case ui::FormBorder::Sizeable: style.border = FormStyle::Border::Sizeable; break;
    case ui::FormBorder::Dialog: style.border = FormStyle::Border::Dialog; break;
  }
  style.clientWidth = d.size.width;
  style.clientHeight = d.size.height;
  style.sizeIncludesFrame = d.sizeIncludesFrame;
  // The background is stored twice. A system colour gives its present value and its index; a fixed
  // colour gives its value and -1; no colour gives CLR_INVALID and -1.
  style.colour = ColourRef(d.background, CLR_INVALID);
  style.colourIndex = SystemIndex(d.background);
  style.role = RoleOf(d.role);
  style.description = Wide(d.description);
  // The form's font starts from the default FontSpec and is in turn the base for the fonts of its
  // controls, which Build reads back from the form's style.
  style.font = FontOf(d.font, FontSpec{});
  style.topmost = d.stayOnTop;
  style.opacity = d.opacity;
  style.innerBorder = d.innerBorder;
  return style;
}

// A window made from a description, together with its controls. The native form and its controls
// do the work on screen; this class adds what the description asks for beyond that: ownership,
// placement at first showing, tab order, modal running and lookup of controls by name.
class W32Form : public ui::Form {
 public:
  W32Form(const ui::FormDesc& desc, ui::Form* owner)
      : desc_(desc), form_(std::make_unique<win32::Form>(Wide(desc.caption), StyleOf(desc))) {
    // A null owner, or a form of another class, leaves the window without an owner. For a
    // top-level window GWLP_HWNDPARENT sets the owner, not a parent, which keeps this form above
    // the owner's window.
    if (auto* o = dynamic_cast<W32Form*>(owner)) {
      owner_ = o->form_->Handle();
      SetWindowLongPtrW(form_->Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner_));
    }
    // Two passes, because the name of a label may refer to a control that comes later in the
    // description. Parents are looked up during the first pass, so a panel must be listed before
    // the controls inside it.
    for (const ui::ControlDesc& c : desc_.controls) Build(c);
    for (const ui::ControlDesc& c : desc_.controls) Name(c);
    if (!desc_.cancelButton.empty()) {
      // An unknown name, or one that is not a button, means no cancel button; it does not throw,
      // as an unknown parent or label does.
      const auto it = controls_.find(desc_.cancelButton);
      form_->SetCancelButton(it != controls_.end() ? dynamic_cast<GlyphButton*>(it->second.native) : nullptr);
    }
    // The map runs in the order of the names, so the positions are sorted here. Positions 2, 0 and
    // -1 give the controls at 0 and 2, and the third is left out. The sort is not stable: two
    // controls with the same position come in no defined order.
    std::vector<std::pair<int, win32::Control*>> order;
    for (const auto& [name, entry] : controls_) {
      if (entry.desc.tabOrder >= 0) order.emplace_back(entry.desc.tabOrder, entry.native);
    }
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<win32::Control*> tab;
    for (const auto& [position, control] : order) tab.push_back(control);
    form_->SetTabOrder(std::move(tab));
    form_->OnActivate = [this] {
      if (OnActivate) ui::RunHandler(OnActivate);
    };
    form_->OnClose = [this] { CloseNow(); };
  }

  const std::string& Name() const override { return desc_.name; }
  std::string Caption() const override { return Ansi(form_->Caption()); }
  void SetCaption(const std::string& text) override { form_->SetCaption(Wide(text)); }
  void SetBackground(const ui::Colour& colour) override {
    // Without a colour the form goes back to the button face, as both value and index; a fixed
    // colour passes -1 as its index, so that no system colour is tied to it.
    form_->SetColour(ColourRef(colour, GetSysColor(COLOR_BTNFACE)),
                     colour.IsSet() ? SystemIndex(colour) : COLOR_BTNFACE);
  }

  void Show() override {
    // Placed before it is shown, so that the window does not appear in one spot and jump to
    // another.
    Place();
    ShowWindow(form_->Handle(), desc_.showWithoutActivating ? SW_SHOWNOACTIVATE : SW_SHOW);
    if (!desc_.showWithoutActivating) SetForegroundWindow(form_->Handle());
    // Paints the window now instead of when the queue is next empty, so it is not blank if the
    // caller goes on working.
    UpdateWindow(form_->Handle());
  }
  void Hide() override { form_->Hide(); }
  bool Visible() const override { return form_->Visible(); }

  // Shows the form and returns only when it has been closed or the program is ending. Messages for
  // the whole thread are handled meanwhile, so timers and repaints of the other windows go on.
  void ShowModal() override {
    // Every other window of the program takes no input while it is up.
    std::vector<HWND> disabled;
    struct Disabling {
      HWND keep;
      std::vector<HWND>* list;
      static BOOL CALLBACK Each(HWND hwnd, LPARAM p) {
        auto* self = reinterpret_cast<Disabling*>(p);
        // Only windows that are enabled now are disabled and noted. With one modal form opened
        // from another, the windows the outer one disabled are not in the inner list, and so stay
        // disabled when the inner form closes.
        if (hwnd != self->keep && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
          EnableWindow(hwnd, FALSE);
          self->list->push_back(hwnd);
        }
        return TRUE;
      }
    } disabling{form_->Handle(), &disabled};
    EnumThreadWindows(GetCurrentThreadId(), &Disabling::Each, reinterpret_cast<LPARAM>(&disabling));
    // Set before Show, because a handler that runs while the form is being shown may close it
    // already. CloseNow then clears the flag and the loop below is not entered; set afterwards, it
    // would undo that and the loop would wait for a close that has already happened.
    modal_ = true;
    Show();
    MSG msg;
    while (modal_ && !GetApplication().Terminated()) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got <= 0) {
        // GetMessageW returns 0 for WM_QUIT and has then taken it off the queue. It is posted
        // again with the same exit code so that the loop outside this one ends too; an error (-1)
        // only leaves this loop.
        if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (PreTranslate(msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    modal_ = false;
    // The other windows are enabled before the owner is activated, since a disabled window takes
    // no keyboard or mouse input.
    for (HWND hwnd : disabled) EnableWindow(hwnd, TRUE);
    if (owner_ != nullptr) SetActiveWindow(owner_);
  }
  // SendMessageW returns only after the window has dealt with WM_CLOSE, so the closing is not left
  // for a later turn of the message loop.
  void Close() override { SendMessageW(form_->Handle(), WM_CLOSE, 0, 0); }

  ui::Rect Bounds() const override {
    RECT r;
    GetWindowRect(form_->Handle(), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  ui::Size ClientSize() const override {
    RECT r;
    GetClientRect(form_->Handle(), &r);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    return {r.right, r.bottom};
  }
  // The form is laid out at its DPI (the screen's, lowered where it was
  // shrunk to fit the work area); 96 is the layout's.
  double Scale() const override { return static_cast<double>(form_->Dpi()) / 96.0; }
  void MoveTo(int left, int top) override {
    form_->MoveTo(left, top);
    // A form moved before it is first shown stays there: Place then skips the placement of the
    // description.
    placed_ = true;
  }
  ui::Control* FindControl(const std::string& name) override {
    const auto it = controls_.find(name);
    return it == controls_.end() ? nullptr : it->second.control.get();
  }

  HWND Handle() const { return form_->Handle(); }

  // Tab, Shift+Tab and Enter on a button, for the form that a message is for.
  static bool PreTranslate(MSG& msg) {
    // Called from the loop in ShowModal and, through the keyboard handler set by W32Toolkit, for
    // the application's own loop. True means the message is used up and must not be dispatched.
    if (msg.message != WM_KEYDOWN) return false;
    // The message is addressed to the control with the focus, so the form is found from its
    // top-level window. A window that belongs to no form yields null and its keys take the normal
    // way.
    win32::Form* form = win32::Form::FromHandle(GetAncestor(msg.hwnd, GA_ROOT));
    return form != nullptr && form->KeyboardMessage(msg);
  }

 private:
  // One control of the form: a copy of its description, the native control (not owned here) and
  // the wrapper that FindControl hands out.
  struct Entry {
    ui::ControlDesc desc;
    win32::Control* native = nullptr;
    std::unique_ptr<ui::Control> control;
  };

  // Creates the native control for one description, applies what all kinds have in common through
  // add, and files it under its name. A parent that has not been built yet, or does not exist, is
  // an error in the description and throws.
  void Build(const ui::ControlDesc& d) {
    HWND parent = nullptr;
    win32::Control* parentControl = nullptr;
    if (!d.parent.empty()) {
      const auto it = controls_.find(d.parent);
      if (it == controls_.end()) throw std::logic_error("form " + desc_.name + ": no panel " + d.parent);
      parent = it->second.native->Handle();
      parentControl = it->second.native;
    }
    const Rect96 rect = R(d.rect);
    const std::wstring caption = Wide(d.caption);
    Entry entry;
    entry.desc = d;
    auto add = [&](auto& native, auto control) {
      entry.native = &native;
      native.SetParentControl(parentControl);
      native.SetFont(FontOf(d.font, form_->Style().font));
      if (d.colour.IsSet()) native.SetTextColour(ColourRef(d.colour, CLR_INVALID));
      // The test is for 0 or more because COLOR_SCROLLBAR is index 0; only -1 means there is no
      // system colour. A system background is passed as an index, a fixed one as a value.
      if (SystemIndex(d.background) >= 0) {
        native.SetSystemBackground(SystemIndex(d.background));
      } else if (d.background.IsSet()) {
        native.SetBackground(ColourRef(d.background, CLR_INVALID));
      }
      // A link with a place in the tab order takes the focus.
      if (d.kind == ui::ControlKind::LinkLabel && d.tabOrder >= 0) native.SetTabStop(true);
      entry.control = std::move(control);
    };
    switch (d.kind) {
      case ui::ControlKind::Panel: {
        auto& n = form_->Add<Panel>(rect, d.border);
        add(n, std::make_unique<W32Panel>(d, n));
        break;
      }
      case ui::ControlKind::Label: {
        auto& n = form_->Add<TextLabel>(rect, caption, d.wordWrap, d.alignment == ui::Alignment::Centre, parent);
        // The label kinds are made in two steps: add sets the font first, with no wrapper yet, and
        // the wrapper follows. Its constructor measures the caption, and if it were made as an
        // argument of add, as for the other kinds, it would measure in the font the control had
        // before.
        add(n, nullptr);
        entry.control = std::make_unique<W32Label<ui::Label, TextLabel>>(d, n, 0);
        break;
      }
      case ui::ControlKind::LinkLabel: {
        auto& n = form_->Add<LinkLabel>(rect, caption, parent);
        add(n, nullptr);
        entry.control = std::make_unique<W32LinkLabel>(d, n);
        break;
      }
      case ui::ControlKind::PictureLabel: {
        auto& n = form_->Add<ShadowLabel>(rect, caption, parent);
        add(n, nullptr);
        // The depth of the shadow is added to the measured width and height, so the size covers
        // the shadow as well as the text.
        entry.control = std::make_unique<W32Label<ui::Label, ShadowLabel>>(d, n, ui::look::kTitleShadowDepth);
        break;
      }
      case ui::ControlKind::Picture: {
        auto& n = form_->Add<PictureBox>(rect, parent);
        add(n, std::make_unique<W32Picture>(d, n, form_->Dpi()));
        break;
      }
      case ui::ControlKind::PushButton: {
        auto& n = form_->Add<GlyphButton>(rect, d.glyph, parent);
        n.SetCaption(caption);
        add(n, std::make_unique<W32Button>(d, n));
        break;
      }
      case ui::ControlKind::Edit: {
        auto& n = form_->Add<EditField>(rect, caption, parent);
        add(n, std::make_unique<W32Edit>(d, n));
        break;
      }
      case ui::ControlKind::Memo: {
        auto& n = form_->Add<MemoBox>(rect, parent);
        n.SetText(caption);
        add(n, std::make_unique<W32Memo>(d, n));
        break;
      }
      case ui::ControlKind::ListBox: {
        auto& n = form_->Add<ListBox>(rect, parent);
        add(n, std::make_unique<W32ListBox>(d, n));
        break;
      }
      case ui::ControlKind::Meter: {
        auto& n = form_->Add<Meter>(rect, LookColour(ui::look::kMeterFill), parent);
        add(n, std::make_unique<W32Meter>(d, n));
        break;
      }
    }
    if (!d.visible) entry.native->SetVisible(false);
    // Names must be unique within a form: a second control of the same name would take the place
    // of the first entry.
    controls_[d.name] = std::move(entry);
  }

  // What assistive technology reads of a control, once every control is
  // built: its name, its description, the label that names it.
  void Name(const ui::ControlDesc& d) {
    win32::Control* native = controls_.at(d.name).native;
    if (!d.accessibleName.empty()) native->SetAccessibleName(Wide(d.accessibleName));
    if (!d.accessibleDescription.empty()) native->SetAccessibleDescription(Wide(d.accessibleDescription));
    if (d.labelledBy.empty()) return;
    const auto it = controls_.find(d.labelledBy);
    if (it == controls_.end()) throw std::logic_error("form " + desc_.name + ": no label " + d.labelledBy);
    // The description names the label from the side of the control; the native call goes the other
    // way, from the label to the control it stands for.
    it->second.native->SetLabelFor(*native);
  }

  // The placement of the description, once, when the form is first shown.
  void Place() {
    if (placed_) return;
    placed_ = true;
    const ui::Rect outer = Bounds();
    switch (desc_.placement) {
      case ui::FormPlacement::Explicit: form_->MoveTo(desc_.position.x, desc_.position.y); break;
      case ui::FormPlacement::CentreOfScreen: form_->CentreOnScreen(); break;
      case ui::FormPlacement::CentreOfDesktop: {
        const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
        const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        // The virtual screen spans all monitors and may begin at a negative position. With x =
        // -1920, a width of 3840 and a form 800 wide, left becomes -1920 + 1520 = -400.
        form_->MoveTo(x + (w - outer.width) / 2, y + (h - outer.height) / 2);
        break;
      }
    }
  }

  // The program's handler runs first, while the form is still visible, and has no say in whether
  // the form closes. Clearing modal_ ends the loop in ShowModal. The window is only hidden, not
  // destroyed, so the form can be shown again.
  void CloseNow() {
    if (OnClose) ui::RunHandler(OnClose);
    form_->Hide();
    modal_ = false;
    // Closing the main form ends the program: the quit message stops the running loop, and a modal
    // loop passes it on.
    if (desc_.isMainForm) PostQuitMessage(0);
  }

  ui::FormDesc desc_;
  // Declared before controls_ and so destroyed after it: the wrappers there refer to native
  // controls that come from this form.
  std::unique_ptr<win32::Form> form_;
  std::map<std::string, Entry> controls_;
  HWND owner_ = nullptr;
  // Set by the first Show or by MoveTo; from then on showing the form leaves its position alone.
  bool placed_ = false;
  bool modal_ = false;
};

// ---- timers and menus -----------------------------------------------------------

class W32Timer : public ui::Timer {
 public:
  // Switching off also takes the timer out of the map, so that Tick cannot find an object that is
  // gone.
  ~W32Timer() override { SetEnabled(false); }
  int Interval() const override { return interval_; }
  void SetInterval(int milliseconds) override {
    interval_ = milliseconds;
    // A running timer is started again with the new interval, so the time already waited does not
    // count.
    if (enabled_) Start();
  }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override {
    // Enabling a timer that already runs does nothing; in particular it does not start the period
    // afresh.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
      Start();
    } else if (id_ != 0) {
      KillTimer(nullptr, id_);
      // KillTimer does not remove WM_TIMER messages already in the queue. With the id gone from
      // the map, a late one finds no timer and is ignored.
      Timers().erase(id_);
      id_ = 0;
    }
  }

 private:
  // Timers without a window report only their id to the callback, so this map leads from the id
  // back to the object.
  static std::map<UINT_PTR, W32Timer*>& Timers() {
    static std::map<UINT_PTR, W32Timer*> timers;
    return timers;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Timers().find(id);
    if (it != Timers().end() && it->second->OnTimer) ui::RunHandler(it->second->OnTimer);
  }
  void Start() {
    // Given the id of a running timer, SetTimer replaces that timer; with 0 it makes a new one.
    // The id it returns is the one that counts, so the old entry goes first and the new id is
    // filed.
    if (id_ != 0) Timers().erase(id_);
    id_ = SetTimer(nullptr, id_, static_cast<UINT>(interval_), &W32Timer::Tick);
    Timers()[id_] = this;
  }
  int interval_ = 1000;
  bool enabled_ = false;
  UINT_PTR id_ = 0;
};

// Either a plain item, with no menu handle, or a submenu with a popup menu of its own that holds
// further items.
class W32MenuItem : public ui::MenuItem {
 public:
  W32MenuItem(std::string caption, int tag, bool submenu)
      : menu_(submenu ? CreatePopupMenu() : nullptr), caption_(std::move(caption)), tag_(tag) {}
  ~W32MenuItem() override {
    // Destroying a menu also destroys the submenus attached to it. A submenu that has been added
    // to a parent is therefore left to the parent's handle; destroying it here as well would free
    // it twice.
    if (menu_ != nullptr && !owned_) DestroyMenu(menu_);
  }
  std::string Caption() const override { return caption_; }
  int Tag() const override { return tag_; }
  int Count() const override { return static_cast<int>(items_.size()); }
  ui::MenuItem& Item(int index) override { return *items_.at(static_cast<std::size_t>(index)); }
  ui::MenuItem& AddItem(const std::string& caption, int tag) override {
    auto item = std::make_unique<W32MenuItem>(caption, tag, false);
    // The map keeps the item's address. It stays good when items_ grows, because the vector moves
    // the pointers and not the items.
    const UINT id = Register(item.get());
    AppendMenuW(menu_, MF_STRING, id, Wide(caption).c_str());
    items_.push_back(std::move(item));
    return *items_.back();
  }
  ui::MenuItem& AddSubmenu(const std::string& caption) override {
    auto item = std::make_unique<W32MenuItem>(caption, 0, true);
    // With MF_POPUP the argument that otherwise carries the command id carries the submenu's
    // handle. A submenu is thus not registered and cannot itself be the chosen item.
    AppendMenuW(menu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(item->menu_), Wide(caption).c_str());
    item->owned_ = true;  // destroyed with this menu
    items_.push_back(std::move(item));
    return *items_.back();
  }
  static W32MenuItem* ById(UINT id) {
    const auto it = Ids().find(id);
    return it == Ids().end() ? nullptr : it->second;
  }

 protected:
  HMENU menu_;

 private:
  static std::map<UINT, W32MenuItem*>& Ids() {
    static std::map<UINT, W32MenuItem*> ids;
    return ids;
  }
  static UINT Register(W32MenuItem* item) {
    // Ids start at 1 because TrackPopupMenu returns 0 when nothing was chosen. The counter is
    // shared by all menus, so an id alone identifies the item.
    static UINT next = 1;
    Ids()[next] = item;
    return next++;
  }
  std::string caption_;
  int tag_;
  bool owned_ = false;
  std::vector<std::unique_ptr<W32MenuItem>> items_;
};

class W32PopupMenu : public ui::PopupMenu {
 public:
  // The root is made as a submenu without a caption so that it has a popup menu to show; as it is
  // never attached to a parent, it destroys that menu itself.
  explicit W32PopupMenu(HWND owner) : owner_(owner), root_("", 0, true) {}
  std::string Caption() const override { return {}; }
  int Tag() const override { return 0; }
  int Count() const override { return root_.Count(); }
  ui::MenuItem& Item(int index) override { return root_.Item(index); }
  ui::MenuItem& AddItem(const std::string& caption, int tag) override { return root_.AddItem(caption, tag); }
  ui::MenuItem& AddSubmenu(const std::string& caption) override { return root_.AddSubmenu(caption); }
  void Popup(ui::Point screen) override {
    // Without its owner in the foreground a popup menu may stay open when the user clicks
    // elsewhere.
    SetForegroundWindow(owner_);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to the
    // owner. After a dismissal the id is 0, ById finds nothing and no handler runs.
    const UINT id = static_cast<UINT>(TrackPopupMenu(root_.Menu(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN |
                                                                      TPM_LEFTBUTTON,
                                                     screen.x, screen.y, 0, owner_, nullptr));
    // TrackPopupMenu runs a loop of its own; the chosen item's event runs
    // once it has returned.
    W32MenuItem* item = W32MenuItem::ById(id);
    if (item != nullptr && item->OnClick) ui::RunHandler([item] { item->OnClick(*item); });
  }

 private:
  class Root : public W32MenuItem {
   public:
    using W32MenuItem::W32MenuItem;
    // Gives W32PopupMenu the handle, which is protected in W32MenuItem.
    HMENU Menu() const { return menu_; }
  };
  HWND owner_;
  Root root_;
};

// ---- the toolkit ----------------------------------------------------------------

class W32Toolkit : public ui::Toolkit {
 public:
  explicit W32Toolkit(Win32Application& app) : app_(app) {
    app_.SetKeyboardHandler(&W32Form::PreTranslate);
    app_.SetIdleHandler([this] { RunIdle(); });
  }
  std::unique_ptr<ui::Form> CreateForm(const ui::FormDesc& desc, ui::Form* owner) override {
    return std::make_unique<W32Form>(desc, owner);
  }
  std::unique_ptr<ui::Timer> CreateTimer() override { return std::make_unique<W32Timer>(); }
  std::unique_ptr<ui::PopupMenu> CreatePopupMenu(ui::Form& owner) override {
    auto* form = dynamic_cast<W32Form*>(&owner);
    // A form of another class gives a menu without an owner window, where NativeWindow would
    // throw.
    return std::make_unique<W32PopupMenu>(form != nullptr ? form->Handle() : nullptr);
  }
  ui::Rect ScreenRect() const override {
    // The primary screen only, which begins at 0, 0; DesktopRect covers all monitors and may begin
    // at negative coordinates.
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  ui::Rect DesktopRect() const override {
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
  }
  std::optional<ui::Rect> WorkArea() const override {
    RECT r;
    // The primary monitor's area without the taskbar; if Windows cannot tell, the caller gets no
    // value instead of an unset rectangle.
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) return std::nullopt;
    return ui::Rect{r.left, r.top, r.right - r.left, r.bottom - r.top};
  }
  int AddIdleHandler(std::function<void()> handler) override {
    // Counted up before use, so the first id is 1 and 0 is not given out.
    idle_[++nextIdle_] = std::move(handler);
    return nextIdle_;
  }
  void RemoveIdleHandler(int id) override { idle_.erase(id); }
  int RunMessageLoop() override { return app_.Run(); }

 private:
  void RunIdle() {
    // Runs over a copy, so a handler may add or remove handlers, itself included, without
    // upsetting the loop. Such changes count from the next round: a handler removed during this
    // one may still run once.
    const auto handlers = idle_;
    for (const auto& [id, handler] : handlers) ui::RunHandler(handler);
  }
  Win32Application& app_;
  std::map<int, std::function<void()>> idle_;
  int nextIdle_ = 0;
};

}  // namespace

std::unique_ptr<ui::Toolkit> MakeWin32Toolkit(Win32Application& application) {
  StartAccessibility();
  // A window can be created only from a registered class, so this comes before the toolkit that
  // creates the forms.
  RegisterWindowClasses();
  return std::make_unique<W32Toolkit>(application);
}

// The cast is to a reference, so a form that another toolkit made throws std::bad_cast.
HWND NativeWindow(ui::Form& form) { return dynamic_cast<W32Form&>(form).Handle(); }

}  // namespace veridon::win32
