// The window seam, part 1: a window described as data. Each window unit holds
// one FormDesc (its frame, size, placement, font, colour) with one ControlDesc
// per control (kind, rectangle, caption, font, colour, tab order, glyph); the
// toolkit builds the window from it (Toolkit::CreateForm) and hands back the
// controls as the interfaces of platform/ui/controls.h. No toolkit type
// appears here: a Qt and a Win32 implementation read the same description.
//
// Units: pixels at 100 % scale (an implementation scales them with the
// screen). Rectangles of controls are relative to the client area of their
// parent (the form, or the panel named in ControlDesc::parent). Texts are
// Windows-1252, as everywhere in the system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/glyphs.h"
#include "platform/ui/look.h"

namespace veridon::ui {

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int width = 0;  // 0 with height 0: the control sizes itself to its caption (labels)
  int height = 0;
  int Right() const { return left + width; }
  int Bottom() const { return top + height; }
  bool operator==(const Rect&) const = default;
};

// The system's colours by their role; the toolkit maps them to its own.
enum class SystemColour {
  None,        // no colour of its own: the parent's (or the toolkit's default for the kind)
  ButtonFace,  // the face of buttons and dialogs
  Window,      // the background of edit fields and lists
  ScrollBar,   // the colour of scroll bars' tracks
  WindowText,
};

struct Colour {
  SystemColour system = SystemColour::None;  // when not None, r, g and b are not used
  std::uint8_t r = 0, g = 0, b = 0;
  bool rgb = false;  // true: the colour r, g, b

  static Colour Rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    Colour c;
    c.r = red;
    c.g = green;
    c.b = blue;
    c.rgb = true;
    return c;
  }
  static Colour Of(SystemColour role) {
    Colour c;
    c.system = role;
    return c;
  }
  bool IsSet() const { return rgb || system != SystemColour::None; }
  bool operator==(const Colour&) const = default;
};

// A font. An empty family or a size of 0 takes the form's; the form's own
// font names both. The families are the Windows ones the windows were laid
// out with ("MS Sans Serif", "Arial", "Tahoma"); a toolkit substitutes a
// metric-compatible font where one is missing.
struct Font {
  std::string family{};
  int pixels = 0;  // character height in pixels (the Parts' height -11 is 11)
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const Font&) const = default;
};

enum class ControlKind {
  // A plain rectangle that holds other controls (ControlDesc::parent names
  // it), with the form's colour or its own, and an optional single-line
  // border (ControlDesc::border).
  Panel,
  // One line or a paragraph of text. Sized to its caption when its rectangle
  // has no size; with wordWrap the text wraps inside the rectangle and starts
  // at its top left (or top centre with centred). Plain text: no markup, and
  // "&" is shown as it is.
  Label,
  // A label that looks like a link: look::kLink (navy) and underlined,
  // look::kLinkHovered (red) while the mouse is over it, with a hand cursor. A click with the
  // left button (press and release on it) is LinkLabel::OnClick. Without a
  // tab order it never takes the focus; with one it is a tab stop like any
  // other, shows the focus with a dotted rectangle around its text, and Enter
  // or Space on it is LinkLabel::OnClick too. Assistive technology sees it as
  // a link whose one action opens it.
  LinkLabel,
  // A title drawn twice: once in look::kTitleShadow (grey) moved
  // look::kTitleShadowDepth pixels right and down, then in the text colour on
  // top; sized to its text plus the shadow.
  PictureLabel,
  // A picture (ControlDesc::picture) drawn unscaled from the rectangle's top
  // left corner and clipped to the rectangle.
  Picture,
  // A push button with a caption and, when ControlDesc::glyph is set, a 16 x
  // 16 glyph to the left of the caption. Space and Enter on the focused button
  // click it, as a click with the mouse does; a disabled button is greyed and
  // does not react. A button is never a dialog's default button: Enter in
  // another control does not press it.
  PushButton,
  // A single-line edit field (ControlDesc::caption is its initial text).
  Edit,
  // A multi-line, read-only text box with a vertical scroll bar that is
  // always shown; it wraps its text at its width.
  Memo,
  // A list of text lines with one selectable line (or none), each line
  // ControlDesc::itemHeight pixels high. Enter on its selected line opens the
  // line as a double-click does (ListBox::OnDblClick); with none selected
  // Enter does nothing. Taking the focus (by Tab or otherwise) selects
  // nothing; a focused list with no selected line shows the focus as a
  // rectangle round its first line, and the first Down, Up, Home or Page Up
  // there selects that first line as a click on it does (ListBox::OnClick),
  // so that the keyboard starts on the first line, not the second.
  ListBox,
  // A horizontal progress meter (Meter::SetValue): a single sunken border of
  // look::kMeterBorder pixel with a 3-D look, the share min(max(value, 0),
  // 100) % of the inner width filled in look::kMeterFill (lime green) from the
  // left, the rest in the system's window colour; no text. Assistive technology sees a progress bar
  // from 0 to 100 with that share as its value.
  Meter,
};

enum class Alignment { Left, Centre };

struct ControlDesc {
  std::string name{};    // the system's name (btnContent, SucheKundgabe, ...); unique in its form
  ControlKind kind = ControlKind::Label;
  Rect rect{};
  std::string caption{};  // labels and buttons: the text; Edit: the initial text
  Font font{};            // unset parts: the form's
  Colour colour{};        // the text colour (unset: the kind's default)
  Colour background{};    // unset: the parent's (Edit, Memo, ListBox: the system's window colour)
  int tabOrder = -1;    // position in the form's tab order (0 first); -1: not a tab stop
  int glyph = -1;       // PushButton: a GlyphId; -1: none
  PictureId picture = PictureId::None;  // Picture
  std::string parent{};   // the Panel it lies on; empty: the form's client area
  Alignment alignment = Alignment::Left;
  bool wordWrap = false;   // Label
  bool visible = true;
  bool border = false;     // Panel: a single-line border of 1 pixel in the text colour
  bool transparent = false;  // Label: no background of its own
  int itemHeight = 13;     // ListBox

  // What assistive technology (a screen reader) says of the control, where
  // its caption does not say it. The name: empty, a button's or label's
  // caption, or for a field, list or text box the caption of the label named
  // by labelledBy. The description: read after the name; empty: none.
  std::string accessibleName{};
  std::string accessibleDescription{};
  // Edit, ListBox, Memo: the Label (in the same form) that names the control
  // on screen, placed beside or above it.
  std::string labelledBy{};
};

// The frame a window has from the window system.
enum class FormBorder {
  None,        // no frame and no caption bar
  Sizeable,    // a frame that can be dragged; the caption bar has the system menu and a close button only
  Dialog,      // a fixed dialog frame; the caption bar has the system menu and a close button only
  ToolWindow,  // a small caption bar with a close button only; no taskbar entry
};

// Where a window appears when it is first shown. The centre is that of the
// outer rectangle, its frame included, once the window system has given it one.
enum class FormPlacement {
  Explicit,         // at FormDesc::position (the outer top left corner, screen coordinates)
  CentreOfScreen,   // the primary screen
  CentreOfDesktop,  // the whole desktop: all screens together
};

// What a window is to assistive technology.
enum class FormRole {
  Window,  // a plain window (the main window, the progress window)
  Dialog,  // a window that asks something of the reader and is then closed (the result windows)
  Alert,   // a dialog that tells of a problem; its description is read when it appears
};

struct FormDesc {
  std::string name{};     // frmMain, frmSuchThemen, ...
  std::string caption{};  // the caption at creation
  FormBorder border = FormBorder::Dialog;
  // The client area, or with sizeIncludesFrame the outer size, frame included
  // (the window's client area is then the rest).
  Size size{};
  bool sizeIncludesFrame = false;
  FormPlacement placement = FormPlacement::CentreOfScreen;
  Point position{};       // FormPlacement::Explicit
  Font font{};            // the form's font, the default of its controls
  Colour background{};    // unset: the system's button face colour
  int innerBorder = 0;  // pixels between the frame and the client area (the controls' origin moves in too)
  bool stayOnTop = false;
  int opacity = 255;    // 0 to 255; below 255 the window is alpha-blended
  bool showWithoutActivating = false;  // showing it leaves the focus where it was
  // The program's main window: closing it (by its close button, the system
  // menu or Form::Close) ends the message loop once its OnClose has run.
  bool isMainForm = false;
  int icon = -1;  // the window's icon, a GlyphId; -1: the toolkit's default
  std::vector<ControlDesc> controls{};  // in creation order

  FormRole role = FormRole::Window;
  // Read by assistive technology after the window's caption (an alert: its
  // message); empty: none. Windows-1252, "\n\r" a line break.
  std::string description{};
  // The PushButton that Escape clicks wherever the focus is in the window
  // (its Close button); empty: Escape does nothing.
  std::string cancelButton{};

  const ControlDesc* Find(const std::string& controlName) const {
    for (const ControlDesc& c : controls) {
      if (c.name == controlName) return &c;
    }
    return nullptr;
  }
  ControlDesc* Find(const std::string& controlName) {
    return const_cast<ControlDesc*>(static_cast<const FormDesc&>(*this).Find(controlName));
  }
};

}  // namespace veridon::ui
