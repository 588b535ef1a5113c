// The Win32 controls of the windows: a form (a top-level window) and the
// controls on it, each placed by its rectangle at 100 % and scaled with the
// screen of the form. The standard controls serve where they look as the
// windows ask (edit field, list box, menus); the button with its glyph, the
// labels, the link label, the shadowed title label, the picture and the meter
// are drawn by the form itself; the labels are "Static" windows, so that the
// system's accessibility proxies name a field by the label before it. No
// window's behaviour lives here: every event goes to a handler that the
// window installs.
//
// Keys as on any Windows dialog: Tab and Shift+Tab through the tab order,
// Enter on the focused button, list line or link, Space on a button or link,
// Escape on the form's cancel button. In a high-contrast colour scheme every
// text is drawn in the system's colour pairs, without fixed colours and
// without the pictures behind text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win32.h"
#include "platform/win32/win32_accessibility.h"
#include "platform/win32/win32_paint.h"

namespace veridon::win32 {

// A rectangle in pixels at 100 % (96 dpi).
struct Rect96 {
  int left = 0, top = 0, width = 0, height = 0;
};

struct FontSpec {
  std::wstring family = L"MS Sans Serif";
  int pixels = 11;  // character height at 100 %
  bool bold = false, italic = false, underline = false;
};

class Form;

class Control {
 public:
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  HWND Handle() const { return hwnd_; }
  // The scale its form is laid out at (96 at 100 %).
  UINT Dpi() const;
  const Rect96& Bounds() const { return bounds_; }
  void SetBounds(const Rect96& bounds);
  void SetTop(int top) {
    Rect96 b = bounds_;
    b.top = top;
    SetBounds(b);
  }
  void SetVisible(bool visible);
  bool Visible() const { return visible_; }
  virtual void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  void SetFont(const FontSpec& font);
  const FontSpec& Font() const { return font_; }
  void SetCaption(const std::wstring& caption);
  const std::wstring& Caption() const { return caption_; }
  void SetTextColour(COLORREF colour) {
    textColour_ = colour;
    Invalidate();
  }
  // The colour behind it: its own (a fixed one, or one of the system's by
  // its COLOR_ index), else its parent panel's, else the form's.
  void SetBackground(COLORREF colour);
  void SetSystemBackground(int index);
  bool HasOwnBackground() const { return background_ != CLR_INVALID || backgroundIndex_ >= 0; }
  COLORREF OwnBackground() const;
  COLORREF BackgroundColour() const;
  // The surface it lies on in a high-contrast scheme, and the colour of its
  // text: the system's pair for that surface then, else its own or the
  // system's window text colour.
  Surface SurfaceOf() const;
  COLORREF TextColour() const;
  // What assistive technology reads for it where its caption does not say
  // it. A control whose window text is its caption (buttons, labels, the
  // link) shows the name as its window text, which every reader reads; the
  // others (fields, lists) have it by annotation and by their label.
  void SetAccessibleName(const std::wstring& name);
  const std::wstring& AccessibleName() const { return accessibleName_; }
  void SetAccessibleDescription(const std::wstring& description);
  // Makes it the label that names `field`: its window comes right before
  // the field's (the system's proxies name a field by the "Static" window
  // before it) and its window text is the field's name. A field with no name
  // of its own is named by the label's caption, without the colon that ends
  // it, also when the caption changes.
  void SetLabelFor(Control& field);
  // Whether Tab stops at it when its form has no tab order of its own.
  void SetTabStop(bool on);
  bool TabStop() const;
  void SetParentControl(Control* parent) { parentControl_ = parent; }
  // Makes it its form's focused control (and the keyboard's while the form
  // is active).
  void SetFocus();
  bool Focused() const;
  void Invalidate() { InvalidateRect(hwnd_, nullptr, TRUE); }

 protected:
  Control(Form& form, const Rect96& bounds, HWND parent = nullptr);
  // Creates the window; kinds drawn by the form pass the class "VeridonControl".
  void Create(const wchar_t* windowClass, DWORD style, DWORD exStyle = 0);
  virtual void CaptionChanged() {}
  // The window text is the caption (not the text typed into it).
  virtual bool TextIsCaption() const { return true; }
  virtual AccessibleRole Role() const { return AccessibleRole::Default; }
  // A font the kind insists on (the link's underline).
  virtual void AdjustFont(FontSpec&) const {}
  // Screen pixels by which its window exceeds its rectangle on each side
  // (its caption is drawn inside them).
  virtual int Margin() const { return 0; }
  void Annotate();
  HFONT FontHandle() const { return font_handle_; }
  // Draws the caption over the client area in the control's font and colour.
  void DrawCaption(HDC dc, COLORREF colour, UINT format);

  friend class Form;
  friend void RegisterWindowClasses();
  // The brush of its own background, for the colour messages of standard
  // controls; nullptr when it has none.
  HBRUSH OwnBrush();
  // Painting of the controls that the form draws (none for standard ones).
  virtual void Paint(HDC) {}
  virtual bool OwnerDrawn() const { return false; }
  // A message to the control's own window; true when it was dealt with.
  virtual bool Message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }
  // Notifications the form receives for the control (WM_COMMAND, WM_DRAWITEM).
  virtual void Command(WORD) {}
  virtual void DrawItem(const DRAWITEMSTRUCT&) {}
  // The control became / stopped being its form's focused control.
  virtual void FocusEntered() {}
  virtual void FocusLeft() {}
  // A key pressed while it has the focus, offered before its window sees
  // it; true when it was used (Enter on a button).
  virtual bool Key(WPARAM) { return false; }
  void Rescale();

  Form& form_;
  HWND parent_ = nullptr;  // the form's window, or a panel's
  HWND hwnd_ = nullptr;
  Rect96 bounds_;
  FontSpec font_;
  HFONT font_handle_ = nullptr;
  std::wstring caption_;
  COLORREF textColour_ = CLR_INVALID;  // the system's window text colour
  COLORREF background_ = CLR_INVALID;  // none of its own
  int backgroundIndex_ = -1;           // a system colour of its own (COLOR_SCROLLBAR)
  HBRUSH backgroundBrush_ = nullptr;   // of brushColour_
  COLORREF brushColour_ = CLR_INVALID;
  std::wstring accessibleName_;
  std::wstring accessibleDescription_;
  Control* labelFor_ = nullptr;
  bool nameFromCaption_ = false;  // labelFor_ is named by this label's caption
  Control* parentControl_ = nullptr;
  bool visible_ = true;
  bool enabled_ = true;
  WNDPROC standardProc_ = nullptr;  // for subclassed standard controls

 private:
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK DrawnProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT, WPARAM, LPARAM);
};

// A push button with a 16 x 16 glyph left of its caption; Space and Enter on
// it click it as a mouse click does.
class GlyphButton : public Control {
 public:
  GlyphButton(Form& form, const Rect96& bounds, int glyph, HWND parent = nullptr);
  std::function<void()> OnClick;
  void Click() {
    if (enabled_ && OnClick) OnClick();
  }
  void SetGlyph(int glyph);

 private:
  void Command(WORD code) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;
  bool Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool Key(WPARAM key) override;
  int glyph_;
  Picture picture_;
  UINT pictureDpi_ = 0;
  bool hot_ = false;
};

// A single-line edit field; the background is the system's scroll-bar colour
// when asked (the search fields).
class EditField : public Control {
 public:
  EditField(Form& form, const Rect96& bounds, const std::wstring& text, HWND parent = nullptr);
  std::wstring Text() const;
  void SetText(const std::wstring& text);
  void SelectAll();
  void SetScrollBarColour(bool on) { SetSystemBackground(on ? COLOR_SCROLLBAR : -1); }
  // Focus in and out, a left click, and each typed character (before the
  // field sees it; the character is passed on to the field as it is).
  // OnEnter: it became its form's focused control (by the mouse, Tab or
  // SetFocus); OnExit: another control of the form did. The focus leaving for
  // another window and coming back is neither.
  std::function<void()> OnEnter, OnExit, OnClick;
  std::function<void(wchar_t)> OnKeyPress;
  int SelStart() const;
  int SelLength() const;

 private:
  void FocusEntered() override {
    if (OnEnter) OnEnter();
  }
  void FocusLeft() override {
    if (OnExit) OnExit();
  }
  bool TextIsCaption() const override { return false; }
  bool Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
};

// Text drawn on the form's background: left aligned or centred, one line or
// word-wrapped inside its rectangle.
class TextLabel : public Control {
 public:
  TextLabel(Form& form, const Rect96& bounds, const std::wstring& caption, bool wordWrap = false,
            bool centred = false, HWND parent = nullptr);

 private:
  bool OwnerDrawn() const override { return true; }
  void Paint(HDC dc) override;
  bool wordWrap_;
  bool centred_;
};

// A link: navy and underlined (in whatever font it is given), red while the
// mouse is over it, the hand cursor; a click runs OnClick. As a tab stop it
// shows the focus with a dotted rectangle, and Enter or Space runs OnClick.
class LinkLabel : public Control {
 public:
  LinkLabel(Form& form, const Rect96& bounds, const std::wstring& caption, HWND parent = nullptr);
  std::function<void()> OnClick;
  bool Hovered() const { return hovered_; }

 private:
  bool OwnerDrawn() const override { return true; }
  void Paint(HDC dc) override;
  bool Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool Key(WPARAM key) override;
  void AdjustFont(FontSpec& font) const override { font.underline = true; }
  int Margin() const override;
  AccessibleRole Role() const override { return AccessibleRole::Link; }
  static constexpr int kFocusMargin = 2;  // at 100 %
  bool focusShown_ = false;
  bool hovered_ = false;
  bool pressed_ = false;
};

// A title with a shadow to the lower right.
class ShadowLabel : public Control {
 public:
  ShadowLabel(Form& form, const Rect96& bounds, const std::wstring& caption, HWND parent = nullptr);

 private:
  bool OwnerDrawn() const override { return true; }
  void Paint(HDC dc) override;
};

// A picture drawn from its top-left corner, clipped to the box, scaled with
// the screen. It takes no mouse input: the controls placed over it get the
// clicks, as they would over a static picture.
class PictureBox : public Control {
 public:
  PictureBox(Form& form, const Rect96& bounds, HWND parent = nullptr);
  void SetPicture(Picture picture);

 private:
  bool OwnerDrawn() const override { return true; }
  void Paint(HDC dc) override;
  bool Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  // Whether a control with text lies on it: in a high-contrast scheme it is
  // then left out.
  bool BehindText() const;
  // Leaves the frames of the fields and lists placed on it out of what dc
  // paints.
  void SpareFrames(HDC dc) const;
  AccessibleRole Role() const override { return AccessibleRole::Graphic; }
  Picture picture_;
};

// A list of lines; a double click, or Enter on the selected line, runs
// OnDoubleClick. Focused with no line selected it shows the focus round its
// first line, and the first Down, Up, Home or Page Up selects that line.
class ListBox : public Control {
 public:
  void SetItemHeight(int pixels);
  std::function<void()> OnSelect;  // the user selected a line
  ListBox(Form& form, const Rect96& bounds, HWND parent = nullptr);
  void SetLines(const std::vector<std::wstring>& lines);
  int Count() const;
  int Selected() const;  // -1 when none
  void Select(int index);
  std::wstring Line(int index) const;
  std::function<void()> OnDoubleClick;

 private:
  void Command(WORD code) override;
  bool Key(WPARAM key) override;
};

// A horizontal meter: the share min(max(value, 0), 100) percent filled.
class Meter : public Control {
 public:
  Meter(Form& form, const Rect96& bounds, COLORREF fill = LookColour(ui::look::kMeterFill), HWND parent = nullptr);
  void SetValue(int value);
  int Value() const { return value_; }

 private:
  bool OwnerDrawn() const override { return true; }
  void Paint(HDC dc) override;
  AccessibleRole Role() const override { return AccessibleRole::ProgressBar; }
  int value_ = 0;
  COLORREF fill_;
};

// A rectangle in the parent's colour (or its own) that holds other controls,
// with an optional single-line border in the text colour.
class Panel : public Control {
 public:
  Panel(Form& form, const Rect96& bounds, bool border);

 private:
  bool OwnerDrawn() const override { return true; }
  void Paint(HDC dc) override;
  bool Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override;
  bool border_;
};

// A multi-line, read-only text with a vertical scroll bar that is always shown.
class MemoBox : public Control {
 public:
  MemoBox(Form& form, const Rect96& bounds, HWND parent = nullptr);
  std::wstring Text() const;
  void SetText(const std::wstring& text) { SetCaption(text); }
  void ScrollToTop() { SendMessageW(hwnd_, EM_LINESCROLL, 0, -0x7FFF); }

 private:
  bool TextIsCaption() const override { return false; }
};

// How a form looks as a window.
struct FormStyle {
  enum class Border { None, Dialog, Sizeable, Tool } border = Border::Dialog;
  int clientWidth = 0, clientHeight = 0;  // at 100 %
  bool sizeIncludesFrame = false;         // the two are the outer size, frame included
  COLORREF colour = CLR_INVALID;          // the button face colour when not given
  int colourIndex = -1;                   // or one of the system's colours, by its COLOR_ index
  FontSpec font;
  bool topmost = false;
  int opacity = 255;   // below 255: a layered window with that opacity
  int innerBorder = 0; // pixels between the frame and the controls placed on the client area
  AccessibleRole role = AccessibleRole::Default;  // Dialog, Alert
  std::wstring description;                       // read after the caption
};

class Form {
 public:
  Form(const std::wstring& caption, const FormStyle& style);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  HWND Handle() const { return hwnd_; }
  UINT Dpi() const { return dpi_; }
  Control* FocusedControl() const { return focused_; }
  // The offset of the controls placed on the client area itself.
  int InnerBorder() const { return style_.innerBorder; }
  const FormStyle& Style() const { return style_; }
  void SetCaption(const std::wstring& caption);
  std::wstring Caption() const;
  void SetColour(COLORREF colour, int systemIndex = -1);
  COLORREF Colour() const;
  // The surface of the form in a high-contrast scheme: the button face when
  // its colour is the system's button face, else the window colour.
  Surface SurfaceOf() const;
  // Position of the outer window in screen pixels, kept inside the work area
  // of the screen it lands on.
  void MoveTo(int left, int top);
  // The outer window's size in screen pixels.
  SIZE OuterSize() const;
  // Centred on the work area of the screen the form is on, frame included.
  void CentreOnScreen();
  void Show();
  void Hide();
  bool Visible() const { return IsWindowVisible(hwnd_) != FALSE; }
  void Close() { SendMessageW(hwnd_, WM_CLOSE, 0, 0); }
  // The controls in tab order: Tab and Shift+Tab move through those that are
  // visible and enabled and take the focus. Without one, the tab stops in
  // the order they were made.
  void SetTabOrder(std::vector<Control*> order) { tabOrder_ = std::move(order); }
  std::vector<Control*> TabOrder() const;
  // The button that Escape clicks, wherever the focus is in the form.
  void SetCancelButton(GlyphButton* button) { cancel_ = button; }
  // Handles Tab, Shift+Tab, Enter, Space on a link and Escape for this
  // form's controls.
  bool KeyboardMessage(const MSG& msg);
  // Draws everything anew in the current colours (the scheme changed).
  void RefreshColours();

  // Ticks every interval milliseconds while enabled.
  int AddTimer(unsigned interval, std::function<void()> onTick);
  void EnableTimer(int id, bool enabled);

  std::function<void()> OnActivate;
  // The close button or Alt+F4: returns whether the window may go (hidden
  // or, for the main window, the end of the program is then the handler's).
  std::function<void()> OnClose;

  // Controls are owned by the form.
  template <class C, class... Args>
  C& Add(Args&&... args) {
    auto control = std::make_unique<C>(*this, std::forward<Args>(args)...);
    C& ref = *control;
    controls_.push_back(std::move(control));
    return ref;
  }
  Control* ControlOf(HWND hwnd) const;

  // The form whose window this is, or nullptr.
  static Form* FromHandle(HWND hwnd);

 private:
  friend class Control;
  friend void RegisterWindowClasses();
  friend class Panel;
  friend class PictureBox;
  // A control of the form got the keyboard focus, or was given the form's focus by code.
  void ChildGotFocus(Control* control);
  static LRESULT CALLBACK WndProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
 public:
  // Lays the form out for the screen's scale, or a smaller one where the
  // window would not fit into the work area at it.
  void ApplyDpi(UINT dpi, const RECT* suggested);
  HBRUSH Background() const { return brush_; }
  SIZE OuterSizeAt(UINT dpi) const;

  HWND hwnd_ = nullptr;
  FormStyle style_;
  UINT dpi_ = 96;
  HBRUSH brush_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<Control*> tabOrder_;
  Control* focused_ = nullptr;
  GlyphButton* cancel_ = nullptr;
  struct Timer {
    unsigned interval;
    std::function<void()> onTick;
    bool enabled;
  };
  std::vector<Timer> timers_;
};

// A popup menu of items with tags, in submenus; Popup returns once the
// reader has chosen (the item's OnChoose runs) or dismissed it.
class PopupMenu {
 public:
  PopupMenu();
  ~PopupMenu();
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  // A submenu with its caption; returns its index.
  int AddSubmenu(const std::wstring& caption);
  void AddItem(int submenu, const std::wstring& caption, int tag);
  int ItemCount(int submenu) const;
  std::function<void(int tag)> OnChoose;
  // Opens at a screen point (pixels) with `owner` as the owner window.
  void Popup(HWND owner, int x, int y);

 private:
  HMENU menu_;
  std::vector<HMENU> submenus_;
  std::vector<int> tags_;  // by command id - 1
};

// Registers the window classes; the first form does it.
void RegisterWindowClasses();

}  // namespace veridon::win32
