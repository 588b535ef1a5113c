/*
 * Wraps top-level windows and their child controls in C++ objects that share one scheme of
 * messages, scaling and colours. A window's user data holds the pointer to its object, through
 * which its procedure reaches Handle; a control's Message has the first say, then the system
 * class's procedure or the drawing here. What a control reports to its parent window comes to the
 * Form, which finds the object by its handle and calls Command or DrawItem. Positions and sizes
 * are kept for 96 dpi and turned into pixels by Rescale, with the scale that Form::ApplyDpi
 * settled. The Form must exist before its controls: its constructor registers the window classes
 * and gives them their parent window.
 */
#include "platform/win32/win32_controls.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "platform/dialogs.h"
#include "platform/win32/win32_glyphs.h"

namespace veridon::win32 {
namespace {

constexpr wchar_t kFormClass[] = L"VeridonForm";
// Control::Create compares its class argument with this array by address, not by text, so a drawn
// control must pass kControlClass itself; an equal literal would be subclassed as if it were a
// system class.
constexpr wchar_t kControlClass[] = L"VeridonControl";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// An error that no handler caught is shown by the application's error report
// and the program goes on; it never unwinds through the system's frames.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    GetDialogs().ErrorReport(e.what());
  } catch (...) {
    GetDialogs().ErrorReport("Unknown error");
  }
}

// The size is scaled by itself and added to the scaled corner, so two controls of equal width stay
// equally wide wherever they stand; scaling the right edge instead could make them differ by a
// pixel.
RECT Scaled(const Rect96& r, UINT dpi) {
  const int left = Scale(r.left, dpi), top = Scale(r.top, dpi);
  return {left, top, left + Scale(r.width, dpi), top + Scale(r.height, dpi)};
}

using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// The outer rectangle of a client rectangle, for the window's own scale.
RECT OuterOf(RECT client, DWORD style, DWORD exStyle, UINT dpi) {
  // Looked up once at run time because older Windows lacks the function, and a direct import would
  // keep the program from starting there. The fallback below measures the frame without regard to
  // the window's own dpi.
  static const auto adjustForDpi = reinterpret_cast<AdjustForDpiFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
  if (adjustForDpi != nullptr) {
    adjustForDpi(&client, style, FALSE, exStyle, dpi);
  } else {
    AdjustWindowRectEx(&client, style, FALSE, exStyle);
  }
  return client;
}

}  // namespace

void RegisterWindowClasses() {
  // The initialiser of the local static runs at the first call only, so the constructor of each
  // Form can call this freely; a second RegisterClassExW of the same name would fail.
  static const bool registered = [] {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    WNDCLASSEXW form = {};
    form.cbSize = sizeof form;
    form.style = CS_DBLCLKS;
    form.lpfnWndProc = &Form::WndProc;
    form.hInstance = Instance();
    form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    form.hIcon = LoadIconW(Instance(), MAKEINTRESOURCEW(1));
    form.lpszClassName = kFormClass;
    RegisterClassExW(&form);
    WNDCLASSEXW control = {};
    control.cbSize = sizeof control;
    control.style = CS_DBLCLKS;
    control.lpfnWndProc = &Control::DrawnProc;
    control.hInstance = Instance();
    control.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    control.lpszClassName = kControlClass;
    RegisterClassExW(&control);
    return true;
  }();
  (void)registered;
}

// ------------------------------------------------------------------- Control

Control::Control(Form& form, const Rect96& bounds, HWND parent)
    : form_(form), parent_(parent != nullptr ? parent : form.Handle()), bounds_(bounds), font_(form.Style().font) {}

// The fixed colour and the system colour index exclude each other: an index of -1 makes
// OwnBackground use background_, and SetSystemBackground clears background_ in turn.
void Control::SetBackground(COLORREF colour) {
  background_ = colour;
  backgroundIndex_ = -1;
  Invalidate();
}

// The index is kept, not the colour it stands for now, so that a later change of the system's
// colours shows at the next paint without another call.
void Control::SetSystemBackground(int index) {
  background_ = CLR_INVALID;
  backgroundIndex_ = index;
  Invalidate();
}

COLORREF Control::OwnBackground() const {
  if (!HasOwnBackground()) return CLR_INVALID;
  // A colour of its own is left out in a high-contrast scheme: a control
  // with one (the search fields) is a field on the window colour.
  if (HighContrast()) return SurfaceColour(Surface::Window);
  return backgroundIndex_ >= 0 ? GetSysColor(backgroundIndex_) : background_;
}

// The brush is kept between calls and made anew only when the colour differs from brushColour_, as
// after a change of scheme. It is lent to the system in the answer to WM_CTLCOLOREDIT, so the
// control stays its owner and deletes it in the destructor. Null means no background of its own,
// and the form then leaves the message to the default handling.
HBRUSH Control::OwnBrush() {
  const COLORREF colour = OwnBackground();
  if (colour == CLR_INVALID) return nullptr;
  if (backgroundBrush_ == nullptr || brushColour_ != colour) {
    if (backgroundBrush_ != nullptr) DeleteObject(backgroundBrush_);
    backgroundBrush_ = CreateSolidBrush(colour);
    brushColour_ = colour;
  }
  return backgroundBrush_;
}

// Goes outwards until somebody has a colour: the control itself, the control it lies on, and at
// last the form. SurfaceOf takes the same path, so in a high-contrast scheme the background here
// and the text in TextColour belong to one surface and stay readable together.
COLORREF Control::BackgroundColour() const {
  if (HighContrast()) return SurfaceColour(SurfaceOf());
  if (HasOwnBackground()) return OwnBackground();
  if (parentControl_ != nullptr) return parentControl_->BackgroundColour();
  return form_.Colour();
}

Surface Control::SurfaceOf() const {
  if (HasOwnBackground()) return Surface::Window;
  if (parentControl_ != nullptr) return parentControl_->SurfaceOf();
  return form_.SurfaceOf();
}

COLORREF Control::TextColour() const {
  if (HighContrast()) return SurfaceTextColour(SurfaceOf());
  return textColour_ != CLR_INVALID ? textColour_ : GetSysColor(COLOR_WINDOWTEXT);
}

// Where TextIsCaption() holds, the window text carries the name while DrawCaption goes on drawing
// caption_, so the screen does not change. An empty name puts the caption back as the window text.
void Control::SetAccessibleName(const std::wstring& name) {
  accessibleName_ = name;
  if (TextIsCaption()) SetWindowTextW(hwnd_, (name.empty() ? caption_ : name).c_str());
  Annotate();
}

namespace {

// A label's caption as a name: without the colon that ends it on screen.
std::wstring NameOfCaption(std::wstring caption) {
  while (!caption.empty() && (caption.back() == L':' || caption.back() == L' ')) caption.pop_back();
  // "Name: " becomes "Name"; a caption of nothing but colons and spaces becomes empty.
  return caption;
}

}  // namespace

// Whether the field already had a name is noted before it is given one, since SetCaption later
// renames the field only if its name came from here. The field is put directly behind the label in
// the window order, where the system's accessibility proxy looks for a field's label. With the
// caption "Name:" and a nameless field, both end up named "Name". The label keeps a plain pointer,
// so the field must still exist whenever the label's caption is set.
void Control::SetLabelFor(Control& field) {
  labelFor_ = &field;
  nameFromCaption_ = field.AccessibleName().empty();
  SetWindowPos(field.Handle(), hwnd_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (nameFromCaption_) field.SetAccessibleName(NameOfCaption(caption_));
  SetAccessibleName(field.AccessibleName());
}

void Control::SetAccessibleDescription(const std::wstring& description) {
  accessibleDescription_ = description;
  Annotate();
}

void Control::Annotate() {
  win32::Annotate(hwnd_, accessibleName_, accessibleDescription_, Role());
}

// The window style is the only record of this: TabStop() reads it back, and Form::TabOrder() asks
// it when no explicit order was given.
void Control::SetTabStop(bool on) {
  const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
  SetWindowLongPtrW(hwnd_, GWL_STYLE, on ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
}

bool Control::TabStop() const { return (GetWindowLongPtrW(hwnd_, GWL_STYLE) & WS_TABSTOP) != 0; }

// The form notes the control even while another window is active; WM_ACTIVATE then hands it the
// keyboard later. When the form is active, the system's WM_SETFOCUS calls ChildGotFocus a second
// time, which does nothing as the control is already the noted one.
void Control::SetFocus() {
  form_.ChildGotFocus(this);
  if (GetActiveWindow() == form_.Handle()) ::SetFocus(hwnd_);
}

// Answers from the form's record, not from the system's focus, so it stays true while the form is
// inactive.
bool Control::Focused() const { return form_.FocusedControl() == this; }

UINT Control::Dpi() const { return form_.Dpi(); }

// The derived part of the object is already gone here. The pointer is therefore cleared before
// DestroyWindow, so that the messages sent during destruction go to DefWindowProcW and not into
// Handle. Annotations are removed while the handle is still valid, and the font goes after the
// window that uses it.
Control::~Control() {
  if (hwnd_ != nullptr) {
    ClearAnnotations(hwnd_);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  if (font_handle_ != nullptr) DeleteObject(font_handle_);
  if (backgroundBrush_ != nullptr) DeleteObject(backgroundBrush_);
}

// Called from the constructors of the derived classes, not from Control's own, because Margin,
// Role and Message must answer for the finished class. caption_ has to be set before, as it
// becomes the first window text. The window starts with no size; Rescale gives it its place and
// font.
void Control::Create(const wchar_t* windowClass, DWORD style, DWORD exStyle) {
  hwnd_ = CreateWindowExW(exStyle, windowClass, caption_.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent_,
                          nullptr, Instance(), this);
  // A window of a system class learns its object only here, and this must come before its
  // procedure is replaced: SubclassProc hands a message without an object to DefWindowProcW, past
  // the class's own procedure. A drawn window has had the pointer since WM_NCCREATE.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  if (windowClass != kControlClass) {
    standardProc_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Control::SubclassProc)));
  }
  Rescale();
  if (Role() != AccessibleRole::Default) Annotate();
}

void Control::Rescale() {
  if (hwnd_ == nullptr) return;
  const UINT dpi = form_.Dpi();
  Rect96 placed = bounds_;
  // Only a direct child of the form is moved in by the form's inner border. A control on a panel
  // is placed relative to the panel, which has been moved already.
  if (parent_ == form_.Handle()) {
    placed.left += form_.InnerBorder();
    placed.top += form_.InnerBorder();
  }
  RECT r = Scaled(placed, dpi);
  // With a margin of 2 a window from 10 to 60 becomes one from 8 to 62. DrawCaption takes the same
  // margin off again, so the text stays where it was.
  InflateRect(&r, Margin(), Margin());
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // The window uses the old font until WM_SETFONT has given it the new one, so the old one is
  // deleted only after that.
  HFONT old = font_handle_;
  FontSpec font = font_;
  AdjustFont(font);
  font_handle_ = MakeFont(font.family, font.pixels, dpi, font.bold, font.italic, font.underline);
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_handle_), TRUE);
  if (old != nullptr) DeleteObject(old);
  Invalidate();
}

void Control::SetBounds(const Rect96& bounds) {
  bounds_ = bounds;
  Rescale();
}

void Control::SetVisible(bool visible) {
  visible_ = visible;
  ShowWindow(hwnd_, visible ? SW_SHOWNA : SW_HIDE);
}

void Control::SetEnabled(bool enabled) {
  enabled_ = enabled;
  EnableWindow(hwnd_, enabled ? TRUE : FALSE);
  Invalidate();
}

void Control::SetFont(const FontSpec& font) {
  font_ = font;
  Rescale();
}

// The labelled field is renamed first, because the window text written below may be the name taken
// back from it. For a control with a name whose window text is its caption, only the drawn text
// changes and the window text stays the name.
void Control::SetCaption(const std::wstring& caption) {
  caption_ = caption;
  if (labelFor_ != nullptr && nameFromCaption_) {
    labelFor_->SetAccessibleName(NameOfCaption(caption_));
    accessibleName_ = labelFor_->AccessibleName();
  }
  SetWindowTextW(hwnd_, (!TextIsCaption() || accessibleName_.empty() ? caption_ : accessibleName_).c_str());
  CaptionChanged();
  Invalidate();
}

LRESULT CALLBACK Control::SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

// Messages arrive before CreateWindowExW returns, so the pointer passed as its last argument is
// stored at WM_NCCREATE, together with hwnd_, which Handle and the classes' Message use. A message
// without an object, before that or after the destructor cleared the pointer, gets the default
// handling.
LRESULT CALLBACK Control::DrawnProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    static_cast<Control*>(create->lpCreateParams)->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Control*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

LRESULT Control::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  bool handled = false;
  if (msg == WM_SETFOCUS) Guarded([&] { form_.ChildGotFocus(this); });
  // If Message throws, handled stays false and the message takes the ordinary way below.
  Guarded([&] { handled = Message(msg, wp, lp, result); });
  if (handled) return result;
  // A standard window that the form draws (the "Static" labels) is painted
  // here; for the rest it keeps its class's behaviour.
  const bool drawnHere = standardProc_ == nullptr || OwnerDrawn();
  if (standardProc_ != nullptr && !(drawnHere && (msg == WM_PAINT || msg == WM_ERASEBKGND))) {
    return CallWindowProcW(standardProc_, hwnd_, msg, wp, lp);
  }
  switch (msg) {
    case WM_ERASEBKGND: {
      RECT all;
      GetClientRect(hwnd_, &all);
      HBRUSH brush = CreateSolidBrush(BackgroundColour());
      FillRect(reinterpret_cast<HDC>(wp), &all, brush);
      DeleteObject(brush);
      // Nonzero tells the system that the background is done, so it does not erase again.
      return 1;
    }
    // A panel's controls report to the form, as if they lay on it.
    case WM_COMMAND:
    case WM_DRAWITEM:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
      return form_.Handle(msg, wp, lp);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd_, &ps);
      // Guarded lies inside the BeginPaint and EndPaint pair, so that an error in Paint still
      // reaches EndPaint. Without the pair the area would stay invalid and WM_PAINT would come
      // again and again.
      Guarded([&] { Paint(dc); });
      EndPaint(hwnd_, &ps);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcW(hwnd_, msg, wp, lp);
  }
}

// --------------------------------------------------------------- GlyphButton

GlyphButton::GlyphButton(Form& form, const Rect96& bounds, int glyph, HWND parent)
    : Control(form, bounds, parent), glyph_(glyph) {
  // An owner-drawn button asks its parent to paint it through WM_DRAWITEM, which the form hands to
  // DrawItem; that is why the look is not in a Paint method.
  Create(L"BUTTON", BS_OWNERDRAW | WS_TABSTOP);
}

// No window has a scale of 0, so this marks the kept picture as stale and the next DrawItem makes
// it from the new glyph.
void GlyphButton::SetGlyph(int glyph) {
  glyph_ = glyph;
  pictureDpi_ = 0;
  Invalidate();
}

void GlyphButton::Command(WORD code) {
  // The quick second click on an owner-drawn button is reported as a double click instead of a
  // click; taking both lets no click get lost when somebody clicks fast.
  if (code == BN_CLICKED || code == BN_DOUBLECLICKED) Click();
}

// The picture is made once per scale and kept. A negative glyph gives an empty picture of width 0,
// and the button is then painted with its caption alone.
void GlyphButton::DrawItem(const DRAWITEMSTRUCT& item) {
  const UINT dpi = form_.Dpi();
  if (pictureDpi_ != dpi) {
    picture_ = glyph_ >= 0 ? GlyphPicture(glyph_, dpi) : Picture{};
    pictureDpi_ = dpi;
  }
  ButtonLook look;
  look.pressed = (item.itemState & ODS_SELECTED) != 0;
  look.focused = (item.itemState & ODS_FOCUS) != 0;
  look.enabled = (item.itemState & ODS_DISABLED) == 0;
  look.hot = hot_;
  PaintButton(item.hDC, item.rcItem, caption_, picture_.width > 0 ? &picture_ : nullptr, font_handle_, look, dpi);
}

bool GlyphButton::Key(WPARAM key) {
  // Space is the button's own: it clicks when Space is released.
  if (key != VK_RETURN) return false;
  Click();
  return true;
}

bool GlyphButton::Message(UINT msg, WPARAM, LPARAM, LRESULT&) {
  // The system reports the pointer's leaving once for each request. hot_ keeps the request from
  // being repeated at every move, and the next entry asks again. The method returns false
  // throughout, so the button class still sees the mouse.
  if (msg == WM_MOUSEMOVE && !hot_) {
    hot_ = true;
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd_, 0};
    TrackMouseEvent(&track);
    Invalidate();
  } else if (msg == WM_MOUSELEAVE) {
    hot_ = false;
    Invalidate();
  }
  return false;
}

// ----------------------------------------------------------------- EditField

EditField::EditField(Form& form, const Rect96& bounds, const std::wstring& text, HWND parent)
    : Control(form, bounds, parent) {
  caption_ = text;
  Create(L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
}

// Asks the window, as typed text does not reach caption_. The buffer has one character more for
// the closing NUL, which the resize cuts off: "abc" needs 4 characters and comes back with 3.
std::wstring EditField::Text() const {
  const int n = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd_, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

void EditField::SetText(const std::wstring& text) { SetCaption(text); }

void EditField::SelectAll() { SendMessageW(hwnd_, EM_SETSEL, 0, -1); }

// The positions are fetched through pointers because the message's return value packs both into 16
// bits each, too few for a long text.
int EditField::SelStart() const {
  DWORD start = 0, end = 0;
  SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int EditField::SelLength() const {
  DWORD start = 0, end = 0;
  SendMessageW(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // A selection from position 3 to 8 gives 5; a bare caret has equal ends and gives 0.
  return static_cast<int>(end - start);
}

bool EditField::Message(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg == WM_SETFONT) {
    // A new font brings margins of the font's own, several pixels on each
    // side, which cut the end off the fields' first text: "Enter search
    // word(s)" in its 111 pixels, in the Arial-wide face that stands in for
    // MS Sans Serif, lost its ")" at 100, 125 and 150 %. The sunken border
    // keeps the text off the edge.
    result = CallWindowProcW(standardProc_, hwnd_, msg, wp, lp);
    SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    return true;
  }
  // The handler runs before the field takes the character, so Text() still gives the old text in
  // it. Returning false lets the character be typed all the same.
  if (msg == WM_CHAR && OnKeyPress) {
    OnKeyPress(static_cast<wchar_t>(wp));
    return false;
  }
  if (msg == WM_LBUTTONUP && OnClick) {
    // The field places its caret first; the click handler comes after it.
    result = CallWindowProcW(standardProc_, hwnd_, msg, wp, lp);
    OnClick();
    return true;
  }
  return false;
}

// The caption over the whole client area, in the control's font and the
// given colour, on whatever is behind it.
void Control::DrawCaption(HDC dc, COLORREF colour, UINT format) {
  RECT all;
  GetClientRect(hwnd_, &all);
  InflateRect(&all, -Margin(), -Margin());
  HGDIOBJ old = SelectObject(dc, font_handle_);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &all, format);
  // A font that is still selected into a device context cannot be deleted, and the next Rescale
  // deletes this one, so the former font is put back.
  SelectObject(dc, old);
}

// ------------------------------------------------------------------ TextLabel

TextLabel::TextLabel(Form& form, const Rect96& bounds, const std::wstring& caption, bool wordWrap, bool centred,
                     HWND parent)
    : Control(form, bounds, parent), wordWrap_(wordWrap), centred_(centred) {
  caption_ = caption;
  Create(L"STATIC", SS_NOPREFIX);
}

void TextLabel::Paint(HDC dc) {
  // Without the no-prefix flag an "&" in the caption would vanish and underline the letter after
  // it.
  DrawCaption(dc, TextColour(),
              DT_NOPREFIX | (centred_ ? DT_CENTER : DT_LEFT) | (wordWrap_ ? DT_WORDBREAK : DT_SINGLELINE));
}

// ------------------------------------------------------------------ LinkLabel

LinkLabel::LinkLabel(Form& form, const Rect96& bounds, const std::wstring& caption, HWND parent)
    : Control(form, bounds, parent) {
  caption_ = caption;
  Create(kControlClass, 0);
}

void LinkLabel::Paint(HDC dc) {
  // In a high-contrast scheme the link is text of its surface, told apart
  // by its underline alone.
  const COLORREF colour =
      HighContrast() ? TextColour() : LookColour(hovered_ ? ui::look::kLinkHovered : ui::look::kLink);
  DrawCaption(dc, colour, DT_NOPREFIX | DT_SINGLELINE);
  if (focusShown_) {
    RECT all;
    GetClientRect(hwnd_, &all);
    SetTextColor(dc, TextColour());
    SetBkColor(dc, BackgroundColour());
    DrawFocusRect(dc, &all);
  }
}

// Rescale grows the window by this and DrawCaption draws that much further in. The value follows
// focusShown_, so the flag has to be changed before Rescale is called, as Message does.
int LinkLabel::Margin() const { return focusShown_ ? Scale(kFocusMargin, form_.Dpi()) : 0; }

bool LinkLabel::Key(WPARAM key) {
  if (key != VK_RETURN && key != VK_SPACE) return false;
  if (OnClick) OnClick();
  return true;
}

bool LinkLabel::Message(UINT msg, WPARAM, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The window grows around its text while it shows the focus, so that
      // the dotted rectangle lies around the text, not on it.
      focusShown_ = msg == WM_SETFOCUS;
      Rescale();
      return false;
    case WM_GETDLGCODE:
      result = DLGC_BUTTON;
      return true;
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, IDC_HAND));
      // TRUE ends the handling here; the default handling would put back the arrow of the window
      // class.
      result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      if (!hovered_) {
        hovered_ = true;
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, hwnd_, 0};
        TrackMouseEvent(&track);
        Invalidate();
      }
      return false;
    case WM_MOUSELEAVE:
      hovered_ = false;
      Invalidate();
      return false;
    // The capture brings the release of the button here even when it happens outside the window.
    // The window class asks for double clicks, so the second press of a quick pair comes as
    // another message and leaves pressed_ false: a double click calls OnClick once.
    case WM_LBUTTONDOWN:
      pressed_ = true;
      SetCapture(hwnd_);
      return true;
    case WM_LBUTTONUP: {
      const bool wasPressed = pressed_;
      pressed_ = false;
      ReleaseCapture();
      RECT all;
      GetClientRect(hwnd_, &all);
      // With the mouse captured the position can be negative: a low word of 0xFFFB is -5, and read
      // without the sign it would be 65531.
      const POINT at = {static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      // A click counts only if it was pressed on the link and released over it. The press and the
      // capture are already over when OnClick runs, so a window opened by the handler gets the
      // mouse.
      if (wasPressed && PtInRect(&all, at) && OnClick) OnClick();
      return true;
    }
    default:
      return false;
  }
}

// ---------------------------------------------------------------- ShadowLabel

ShadowLabel::ShadowLabel(Form& form, const Rect96& bounds, const std::wstring& caption, HWND parent)
    : Control(form, bounds, parent) {
  caption_ = caption;
  Create(L"STATIC", SS_NOPREFIX);
}

void ShadowLabel::Paint(HDC dc) {
  // The grey shadow is a fixed colour behind the text: a high-contrast
  // scheme shows the title alone.
  if (HighContrast()) {
    DrawCaption(dc, TextColour(), DT_NOPREFIX | DT_SINGLELINE);
    return;
  }
  const UINT dpi = form_.Dpi();
  PaintShadowText(dc, 0, 0, caption_, font_handle_, TextColour(), LookColour(ui::look::kTitleShadow),
                  Scale(ui::look::kTitleShadowDepth, dpi));
}

// ----------------------------------------------------------------- PictureBox

PictureBox::PictureBox(Form& form, const Rect96& bounds, HWND parent) : Control(form, bounds, parent) {
  Create(kControlClass, 0);
}

void PictureBox::SetPicture(Picture picture) {
  picture_ = std::move(picture);
  Invalidate();
}

// Tells whether a visible control other than a picture or a panel overlaps this one; in a
// high-contrast scheme Paint then leaves the picture out, so the text stands on a plain surface.
// The rectangles are compared in screen coordinates, as the controls may have different parents.
// Rectangles that only touch at an edge do not count.
bool PictureBox::BehindText() const {
  RECT mine;
  GetWindowRect(hwnd_, &mine);
  for (const auto& c : form_.controls_) {
    if (c.get() == this || !c->Visible() || dynamic_cast<const PictureBox*>(c.get()) != nullptr ||
        dynamic_cast<const Panel*>(c.get()) != nullptr) {
      continue;
    }
    RECT theirs, both;
    GetWindowRect(c->Handle(), &theirs);
    if (IntersectRect(&both, &mine, &theirs)) return true;
  }
  return false;
}

// A field's sunken border lies outside its client area, so the field paints
// it only when its frame changes (when it is shown, when it takes the focus),
// not with its text. The picture, made before the fields drawn on it, paints
// after them: left alone, its background and picture would cover the border
// of every field on it until the field was focused.
void PictureBox::SpareFrames(HDC dc) const {
  for (const auto& c : form_.controls_) {
    if (c.get() == this || !c->Visible()) continue;
    if ((GetWindowLongPtrW(c->Handle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) == 0) continue;
    RECT theirs;
    GetWindowRect(c->Handle(), &theirs);
    // The window rectangle is in screen coordinates while clipping counts from this picture's
    // client area; the two points converted are the corners of the rectangle. The whole field is
    // then left out, not only its border.
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&theirs), 2);
    ExcludeClipRect(dc, theirs.left, theirs.top, theirs.right, theirs.bottom);
  }
}

void PictureBox::Paint(HDC dc) {
  // Clipping affects only what is drawn after it, so this comes before the picture.
  SpareFrames(dc);
  if (HighContrast() && BehindText()) return;
  const UINT dpi = form_.Dpi();
  const RECT into = {0, 0, Scale(picture_.width, dpi), Scale(picture_.height, dpi)};
  DrawPicture(dc, picture_, into);
}

// A child window made earlier lies above the ones made after it, so the
// background picture, made before the fields and buttons drawn on it, would
// take their clicks. Hit testing passes through it to the window beneath.
// Its background is erased around the fields' frames, as it is painted.
bool PictureBox::Message(UINT msg, WPARAM wp, LPARAM, LRESULT& result) {
  if (msg == WM_ERASEBKGND) SpareFrames(reinterpret_cast<HDC>(wp));
  if (msg != WM_NCHITTEST) return false;
  result = HTTRANSPARENT;
  return true;
}

// -------------------------------------------------------------------- ListBox

ListBox::ListBox(Form& form, const Rect96& bounds, HWND parent) : Control(form, bounds, parent) {
  // Without LBS_NOINTEGRALHEIGHT the system would shrink the list to a whole number of lines and
  // it would miss its given height. LBS_NOTIFY is what brings the selection and double-click codes
  // to Command.
  Create(L"LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
}

// Redrawing is off while the lines are exchanged, so the list does not flicker line by line.
// Emptying the list drops its selection too: Selected() is -1 afterwards and OnSelect is not
// called.
void ListBox::SetLines(const std::vector<std::wstring>& lines) {
  SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& line : lines) SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  Invalidate();
}

int ListBox::Count() const { return static_cast<int>(SendMessageW(hwnd_, LB_GETCOUNT, 0, 0)); }

int ListBox::Selected() const {
  const LRESULT i = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? -1 : static_cast<int>(i);
}

// The system sends no notification for a selection made by message, so OnSelect does not run; a
// caller that needs it calls it, as Key does. An index of -1 removes the selection.
void ListBox::Select(int index) { SendMessageW(hwnd_, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

// An index outside the list gives an empty text, the same as an empty line does.
std::wstring ListBox::Line(int index) const {
  const LRESULT n = SendMessageW(hwnd_, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n == LB_ERR) return {};
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  SendMessageW(hwnd_, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

void ListBox::SetItemHeight(int pixels) {
  SendMessageW(hwnd_, LB_SETITEMHEIGHT, 0, Scale(pixels, form_.Dpi()));
}

bool ListBox::Key(WPARAM key) {
  if (key == VK_RETURN) {
    // Enter with no line selected is left unused, so that the message goes on its normal way.
    if (Selected() < 0) return false;
    if (OnDoubleClick) OnDoubleClick();
    return true;
  }
  // With no line selected the list would move on from its first line (Down
  // to the second): the first key towards it selects it, as a click would.
  const bool towardsTheFirst = key == VK_DOWN || key == VK_UP || key == VK_HOME || key == VK_PRIOR;
  if (!towardsTheFirst || Selected() >= 0 || Count() == 0) return false;
  Select(0);
  AnnounceListLine(hwnd_, 0);
  if (OnSelect) OnSelect();
  return true;
}

void ListBox::Command(WORD code) {
  if (code == LBN_DBLCLK && OnDoubleClick) OnDoubleClick();
  if (code == LBN_SELCHANGE && OnSelect) OnSelect();
}

// ---------------------------------------------------------------------- Panel

Panel::Panel(Form& form, const Rect96& bounds, bool border) : Control(form, bounds), border_(border) {
  // WS_CLIPCHILDREN keeps the panel's own background from being painted over the controls that lie
  // on it.
  Create(kControlClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
}

void Panel::Paint(HDC dc) {
  if (!border_) return;
  RECT all;
  GetClientRect(hwnd_, &all);
  HBRUSH frame = CreateSolidBrush(TextColour());
  FrameRect(dc, &all, frame);
  DeleteObject(frame);
}

bool Panel::Message(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

// -------------------------------------------------------------------- MemoBox

MemoBox::MemoBox(Form& form, const Rect96& bounds, HWND parent) : Control(form, bounds, parent) {
  Create(L"EDIT", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE);
  // The scroll bar stays, also for a short text.
  EnableScrollBar(hwnd_, SB_VERT, ESB_ENABLE_BOTH);
  ShowScrollBar(hwnd_, SB_VERT, TRUE);
}

std::wstring MemoBox::Text() const {
  const int n = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd_, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// ---------------------------------------------------------------------- Meter

Meter::Meter(Form& form, const Rect96& bounds, COLORREF fill, HWND parent)
    : Control(form, bounds, parent), fill_(fill) {
  Create(kControlClass, 0);
  AnnotateValue(hwnd_, L"0%");
}

// The value is kept as given, and only the announced text is held between 0 and 100: 130 is read
// out as "100%". Setting the same value again repaints but announces nothing, so listening readers
// are not told the same thing repeatedly.
void Meter::SetValue(int value) {
  const bool changed = value != value_;
  value_ = value;
  Invalidate();
  if (changed) AnnotateValue(hwnd_, win32::Wide(std::to_string(std::clamp(value, 0, 100)) + "%"));
}

void Meter::Paint(HDC dc) {
  RECT all;
  GetClientRect(hwnd_, &all);
  PaintMeter(dc, all, value_, fill_);
}

// ----------------------------------------------------------------------- Form

namespace {

// The window's creation and the frame reckoning in OuterSizeAt both use this and ExStyleOf. A
// style bit added to one place only would give a client area of the wrong size.
DWORD StyleOf(const FormStyle& s) {
  switch (s.border) {
    case FormStyle::Border::None: return WS_POPUP | WS_CLIPCHILDREN;
    case FormStyle::Border::Sizeable: return WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
    case FormStyle::Border::Tool:
    case FormStyle::Border::Dialog: return WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  }
  return WS_POPUP;
}

DWORD ExStyleOf(const FormStyle& s) {
  DWORD ex = s.border == FormStyle::Border::Tool ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
  if (s.topmost) ex |= WS_EX_TOPMOST;
  // The opacity can be set only on a layered window, and such a window stays unseen until it is
  // set, which the constructor does under the same condition.
  if (s.opacity < 255) ex |= WS_EX_LAYERED;
  return ex;
}

}  // namespace

// The brush comes before the window, as WM_ERASEBKGND fills with it. The window is first made at
// 96 dpi because the monitor it lands on, and so its scale, is known only once it exists; ApplyDpi
// then corrects the size.
Form::Form(const std::wstring& caption, const FormStyle& style) : style_(style) {
  RegisterWindowClasses();
  brush_ = CreateSolidBrush(Colour());
  const SIZE outer = OuterSizeAt(96);
  hwnd_ = CreateWindowExW(ExStyleOf(style_), kFormClass, caption.c_str(), StyleOf(style_), CW_USEDEFAULT,
                          CW_USEDEFAULT, outer.cx, outer.cy, nullptr, nullptr, Instance(), this);
  if (style_.opacity < 255) SetLayeredWindowAttributes(hwnd_, 0, static_cast<BYTE>(style_.opacity), LWA_ALPHA);
  ApplyDpi(DpiOf(hwnd_), nullptr);
  Annotate(hwnd_, L"", style_.description, style_.role);
}

Form::~Form() {
  // The controls go while the form's window still exists: destroying that window first would
  // destroy the child windows with it and leave the controls with dead handles.
  controls_.clear();
  if (hwnd_ != nullptr) {
    ClearAnnotations(hwnd_);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  DeleteObject(brush_);
}

// The class name is checked first because another window's user data may hold anything, and must
// not be taken for a Form. The answer is also null for a form whose destructor has cleared the
// pointer.
Form* Form::FromHandle(HWND hwnd) {
  if (hwnd == nullptr) return nullptr;
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (std::wstring_view(name) != kFormClass) return nullptr;
  return reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

// focused_ changes before either control is told, so both find the new state, and a further call
// for the same control from within them ends at the first line. The control must not be null.
void Form::ChildGotFocus(Control* control) {
  if (control == focused_) return;
  Control* previous = focused_;
  focused_ = control;
  if (previous != nullptr) previous->FocusLeft();
  control->FocusEntered();
}

Control* Form::ControlOf(HWND hwnd) const {
  for (const auto& c : controls_) {
    if (c->Handle() == hwnd) return c.get();
  }
  return nullptr;
}

void Form::SetCaption(const std::wstring& caption) { SetWindowTextW(hwnd_, caption.c_str()); }

std::wstring Form::Caption() const {
  const int n = GetWindowTextLengthW(hwnd_);
  std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
  GetWindowTextW(hwnd_, text.data(), n + 1);
  text.resize(static_cast<std::size_t>(n));
  return text;
}

// An index of 0 or more wins over the colour; a negative one makes the colour count, and
// CLR_INVALID then means the system's button face.
void Form::SetColour(COLORREF colour, int systemIndex) {
  style_.colour = colour;
  style_.colourIndex = systemIndex;
  RefreshColours();
}

COLORREF Form::Colour() const {
  if (HighContrast()) return SurfaceColour(SurfaceOf());
  if (style_.colourIndex >= 0) return GetSysColor(style_.colourIndex);
  return style_.colour != CLR_INVALID ? style_.colour : GetSysColor(COLOR_BTNFACE);
}

Surface Form::SurfaceOf() const {
  const bool buttonFace =
      style_.colourIndex == COLOR_BTNFACE || (style_.colourIndex < 0 && style_.colour == CLR_INVALID);
  return buttonFace ? Surface::ButtonFace : Surface::Window;
}

// The child windows are redrawn as well, because a control without its own background takes the
// form's colour.
void Form::RefreshColours() {
  DeleteObject(brush_);
  brush_ = CreateSolidBrush(Colour());
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

SIZE Form::OuterSize() const {
  RECT r;
  GetWindowRect(hwnd_, &r);
  return {r.right - r.left, r.bottom - r.top};
}

namespace {

RECT WorkAreaOf(HMONITOR monitor) {
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
  }
  return info.rcWork;
}

// `at` moved by the least so that a window of `size` lies inside `area`
// (its top left corner inside when it is larger).
int Inside(int at, int size, LONG first, LONG end) {
  // In an area from 0 to 1920, a window 400 wide wanted at 1700 goes to 1520, and one wanted at
  // -50 goes to 0. One 2000 wide gives min(at, -80) and so lands at 0.
  return std::max(static_cast<int>(first), std::min(at, static_cast<int>(end) - size));
}

}  // namespace

// The monitor is chosen by the place wanted, not by where the window is now, so a move to another
// screen is held inside that screen.
void Form::MoveTo(int left, int top) {
  const SIZE size = OuterSize();
  const RECT target = {left, top, left + size.cx, top + size.cy};
  const RECT work = WorkAreaOf(MonitorFromRect(&target, MONITOR_DEFAULTTONEAREST));
  SetWindowPos(hwnd_, nullptr, Inside(left, size.cx, work.left, work.right), Inside(top, size.cy, work.top, work.bottom),
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::CentreOnScreen() {
  const SIZE size = OuterSize();
  const RECT area = WorkAreaOf(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY));
  // A window of 800 by 600 in a work area of 1920 by 1040 that starts at 0, 0 goes to 560, 220. A
  // window larger than the area gets a negative offset, which MoveTo turns into the area's corner.
  MoveTo(area.left + (area.right - area.left - size.cx) / 2, area.top + (area.bottom - area.top - size.cy) / 2);
}

void Form::Show() {
  ShowWindow(hwnd_, SW_SHOW);
  // Paints at once, so the content is there even if the caller works on before it returns to the
  // message loop.
  UpdateWindow(hwnd_);
}

void Form::Hide() { ShowWindow(hwnd_, SW_HIDE); }

// Takes the scale as an argument instead of reading dpi_, so that sizes can be tried before a
// scale is chosen. With sizeIncludesFrame the style's figures are already the outer size and no
// frame is added.
SIZE Form::OuterSizeAt(UINT dpi) const {
  if (style_.sizeIncludesFrame) return {Scale(style_.clientWidth, dpi), Scale(style_.clientHeight, dpi)};
  const RECT outer = OuterOf({0, 0, Scale(style_.clientWidth, dpi), Scale(style_.clientHeight, dpi)},
                             StyleOf(style_), ExStyleOf(style_), dpi);
  return {outer.right - outer.left, outer.bottom - outer.top};
}

// The rectangle suggested by the system serves for the monitor and the corner only; the size is
// reckoned here. dpi_ must be settled before the controls are rescaled, because they read it
// through Dpi(), and it need not equal the scale asked for.
void Form::ApplyDpi(UINT dpi, const RECT* suggested) {
  const RECT work = WorkAreaOf(suggested != nullptr ? MonitorFromRect(suggested, MONITOR_DEFAULTTONEAREST)
                                                    : MonitorFromWindow(hwnd_, MONITOR_DEFAULTTOPRIMARY));
  dpi_ = FittingDpi(dpi, SIZE{work.right - work.left, work.bottom - work.top},
                    [this](UINT at) { return OuterSizeAt(at); });
  const SIZE outer = OuterSizeAt(dpi_);
  // Size first, place second: MoveTo reads the window's present size to keep it inside the work
  // area.
  SetWindowPos(hwnd_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (suggested != nullptr) MoveTo(suggested->left, suggested->top);
  for (const auto& c : controls_) c->Rescale();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// The id is the entry's index plus one, so the first timer is 1, and WM_TIMER finds the entry
// again at id - 1. The entries must therefore keep their order. A new timer runs at once.
int Form::AddTimer(unsigned interval, std::function<void()> onTick) {
  timers_.push_back({interval, std::move(onTick), false});
  const int id = static_cast<int>(timers_.size());
  EnableTimer(id, true);
  return id;
}

// Enabling a running timer starts its interval afresh. An id that AddTimer did not give throws.
void Form::EnableTimer(int id, bool enabled) {
  Timer& t = timers_.at(static_cast<std::size_t>(id - 1));
  t.enabled = enabled;
  if (enabled) {
    SetTimer(hwnd_, static_cast<UINT_PTR>(id), t.interval, nullptr);
  } else {
    KillTimer(hwnd_, static_cast<UINT_PTR>(id));
  }
}

// An explicit order is taken as it is, without regard to the tab stop style; otherwise the tab
// stops follow in the order in which the form holds its controls.
std::vector<Control*> Form::TabOrder() const {
  if (!tabOrder_.empty()) return tabOrder_;
  std::vector<Control*> stops;
  for (const auto& c : controls_) {
    if (c->TabStop()) stops.push_back(c.get());
  }
  return stops;
}

bool Form::KeyboardMessage(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  Control* focused = ControlOf(GetFocus());
  if (msg.wParam == VK_TAB) {
    const std::vector<Control*> order = TabOrder();
    if (order.empty()) return false;
    const bool back = GetKeyState(VK_SHIFT) < 0;
    const auto n = static_cast<int>(order.size());
    int at = -1;
    for (int i = 0; i < n; ++i) {
      if (order[static_cast<std::size_t>(i)] == focused) at = i;
    }
    // From the focused control (or from before the first one) onwards, or
    // backwards, round the order once.
    const int base = at >= 0 ? at : (back ? 0 : -1);
    for (int step = 1; step <= n; ++step) {
      // The remainder of a negative number is negative in C++, hence the added n. With three
      // controls, Tab on the last gives (2 + 1) % 3 = 0, the first; Shift+Tab with none focused
      // starts from base 0 and gives -1, then 2, the last. The final step comes back to the
      // starting control.
      const int i = (((base + (back ? -step : step)) % n) + n) % n;
      Control* next = order[static_cast<std::size_t>(i)];
      if (next->Visible() && next->Enabled()) {
        next->SetFocus();
        break;
      }
    }
    return true;
  }
  if (msg.wParam == VK_ESCAPE && cancel_ != nullptr && cancel_->Visible()) {
    Guarded([&] { cancel_->Click(); });
    return true;
  }
  // The focused control's own keys: a button's Enter, the link's Enter and
  // Space, a list's keys that start it on its first line.
  if (focused != nullptr) {
    bool used = false;
    Guarded([&] { used = focused->Key(msg.wParam); });
    return used;
  }
  return false;
}

LRESULT CALLBACK Form::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lp);
    auto* form = static_cast<Form*>(create->lpCreateParams);
    form->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* self = reinterpret_cast<Form*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->Handle(msg, wp, lp);
}

LRESULT Form::Handle(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wp);
      RECT all;
      GetClientRect(hwnd_, &all);
      FillRect(dc, &all, brush_);
      return 1;
    }
    case WM_CTLCOLOREDIT: {
      // Both colours of a field of its own colour; in a high-contrast
      // scheme that is the system's window colour with its text colour.
      Control* c = ControlOf(reinterpret_cast<HWND>(lp));
      // Without a background of its own the control gives no brush, and the default handling
      // colours it.
      if (HBRUSH brush = c != nullptr ? c->OwnBrush() : nullptr) {
        SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wp), c->OwnBackground());
        return reinterpret_cast<LRESULT>(brush);
      }
      break;
    }
    case WM_CTLCOLORSTATIC:
      // The read-only text box: text of the window colour in a high-contrast
      // scheme (the system would put it on the button face).
      if (HighContrast() && ControlOf(reinterpret_cast<HWND>(lp)) != nullptr) {
        SetTextColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(reinterpret_cast<HDC>(wp), GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      break;
    case WM_SHOWWINDOW:
      // An alert tells listening readers that it appeared, so that they
      // read it wherever the focus is.
      if (wp != FALSE && style_.role == AccessibleRole::Alert) AnnounceAlert(hwnd_);
      break;
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
      // A colour scheme turned on or off, or its colours changed.
      ReadHighContrast();
      // The brush made here depends on the high-contrast state through Colour(), so that state is
      // read first.
      RefreshColours();
      break;
    case WM_COMMAND:
      // A menu command carries no window handle, finds no control and goes to the default
      // handling.
      if (Control* c = ControlOf(reinterpret_cast<HWND>(lp))) {
        Guarded([&] { c->Command(HIWORD(wp)); });
        return 0;
      }
      break;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (Control* c = ControlOf(item->hwndItem)) {
        Guarded([&] { c->DrawItem(*item); });
        return TRUE;
      }
      break;
    }
    case WM_TIMER: {
      const auto id = static_cast<std::size_t>(wp);
      // A tick that was already in the queue still arrives after KillTimer, so the enabled flag is
      // checked and not only the id.
      if (id >= 1 && id <= timers_.size() && timers_[id - 1].enabled && timers_[id - 1].onTick) {
        Guarded([&] { timers_[id - 1].onTick(); });
      }
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) != WA_INACTIVE) {
        // Runs before the focus is settled, so that a handler which picks a control itself is
        // respected below.
        if (OnActivate) Guarded([&] { OnActivate(); });
        // A form whose focus no control has yet opens with the keyboard on
        // its first tab stop, as a dialog does.
        if (focused_ == nullptr) {
          for (Control* c : TabOrder()) {
            if (c->Visible() && c->Enabled()) {
              // Only notes the control and tells it; the keyboard itself is handed over below,
              // together with the case of a form that is activated again.
              ChildGotFocus(c);
              break;
            }
          }
        }
        // The keyboard goes back to the form's focused control, which is no
        // entering of it.
        if (focused_ != nullptr && focused_->Visible() && IsWindowEnabled(focused_->Handle())) {
          ::SetFocus(focused_->Handle());
          // The default handling would now give the keyboard to the form's own window, so it is
          // not called.
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      // Closing never destroys the window by itself: the default handling, which would, is not
      // reached, and the window lives as long as its Form object.
      if (OnClose) {
        Guarded([&] { OnClose(); });
      } else {
        Hide();
      }
      return 0;
    case 0x02E0: {  // WM_DPICHANGED
      ApplyDpi(HIWORD(wp), reinterpret_cast<const RECT*>(lp));
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// ------------------------------------------------------------------ PopupMenu

PopupMenu::PopupMenu() : menu_(CreatePopupMenu()) {}

// Destroying a menu destroys the submenus attached to it, so the handles in submenus_ need no call
// of their own.
PopupMenu::~PopupMenu() { DestroyMenu(menu_); }

int PopupMenu::AddSubmenu(const std::wstring& caption) {
  HMENU sub = CreatePopupMenu();
  AppendMenuW(menu_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
  submenus_.push_back(sub);
  return static_cast<int>(submenus_.size()) - 1;
}

// The item's id is the number of tags after adding its own, so ids run from 1 through all submenus
// together, and 0 stays free for "nothing chosen". With tags 40 and 50 the ids are 1 and 2, and
// choosing id 2 gives tags_[1], which is 50. The submenu index is the one AddSubmenu returned;
// another throws.
void PopupMenu::AddItem(int submenu, const std::wstring& caption, int tag) {
  tags_.push_back(tag);
  AppendMenuW(submenus_.at(static_cast<std::size_t>(submenu)), MF_STRING, tags_.size(), caption.c_str());
}

int PopupMenu::ItemCount(int submenu) const {
  return GetMenuItemCount(submenus_.at(static_cast<std::size_t>(submenu)));
}

// Returns only when the menu has closed. TPM_RETURNCMD makes the call give back the chosen id
// instead of sending WM_COMMAND to the owner; a dismissed menu gives 0 and OnChoose does not run.
void PopupMenu::Popup(HWND owner, int x, int y) {
  const UINT id = static_cast<UINT>(
      TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, x, y, 0, owner, nullptr));
  if (id >= 1 && id <= tags_.size() && OnChoose) Guarded([&] { OnChoose(tags_[id - 1]); });
}

}  // namespace veridon::win32
