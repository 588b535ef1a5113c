// The window seam, part 2: the live window and its controls, as the window
// units use them. A toolkit builds a Form from a FormDesc
// (platform/ui/layout.h) and implements these interfaces; the window units
// call them and set their events. No toolkit type appears here.
//
// Events are std::function members that the window unit sets; an unset event
// does nothing. Every event runs on the main thread, from the message loop; an
// exception that an event lets through is reported with the application's
// error report (Dialogs::ErrorReport) and the program goes on (the toolkit
// runs events through RunHandler of platform/ui/actions.h). Setting a
// control's state from code (SetText, SetItemIndex, ...) raises no event.
//
// Texts are Windows-1252 unless a name says Wide (UTF-16).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/layout.h"

namespace veridon::ui {

class Form;

// What every control has.
class Control {
 public:
  virtual ~Control() = default;
  const std::string& Name() const { return name_; }
  ControlKind Kind() const { return kind_; }

  // The rectangle in its parent's client coordinates.
  virtual Rect Bounds() const = 0;
  virtual void SetBounds(const Rect& bounds) = 0;
  void MoveTo(int left, int top) {
    Rect r = Bounds();
    r.left = left;
    r.top = top;
    SetBounds(r);
  }
  // A hidden control is not drawn and takes no input; its place is kept.
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  // A disabled control is greyed and takes no input.
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  // Makes it the focused control of its form (and the form's focus the
  // keyboard's when the form is active).
  virtual void SetFocus() = 0;
  // Whether it is its form's focused control.
  virtual bool Focused() const = 0;

 protected:
  Control(std::string name, ControlKind kind) : name_(std::move(name)), kind_(kind) {}

 private:
  std::string name_;
  ControlKind kind_;
};

// ControlKind::Label and ControlKind::PictureLabel. A label sized to its
// caption (no size in its description) resizes itself when the caption
// changes; a label with a size keeps it.
class Label : public Control {
 public:
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& text) = 0;
  // A caption in UTF-16, for the texts that the system keeps wide (the
  // progress window's status text); Caption() then gives its Windows-1252 form.
  virtual void SetWideCaption(const std::u16string& text) = 0;
  // Draws the label now, not only when the message loop next runs (the
  // progress window is updated while the main thread is busy).
  virtual void Repaint() = 0;

 protected:
  using Control::Control;
};

// ControlKind::LinkLabel.
class LinkLabel : public Label {
 public:
  // A click with the mouse, or Enter or Space while it has the focus.
  std::function<void()> OnClick;
  // Whether the mouse is over it (its colour is then red).
  virtual bool Hovered() const = 0;

 protected:
  using Label::Label;
};

// ControlKind::PushButton.
class PushButton : public Control {
 public:
  std::function<void()> OnClick;  // a click with the mouse, or Space or Enter while it has the focus
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& text) = 0;
  // Clicks it as the user would: nothing while it is disabled or hidden.
  void Click() {
    if (Enabled() && Visible() && OnClick) OnClick();
  }

 protected:
  using Control::Control;
};

// ControlKind::Edit.
class Edit : public Control {
 public:
  // The field became its form's focused control: by the mouse, by Tab, or by
  // SetFocus. The focus coming back to the form's focused control from
  // another window (a message box, a menu, another form) is no entering.
  std::function<void()> OnEnter;
  // Another control of the same form took the focus. Another window taking
  // it is no leaving.
  std::function<void()> OnExit;
  // A click with the left mouse button in the field, after the field has
  // placed its caret for it (so that selecting the text here keeps the
  // selection).
  std::function<void()> OnClick;
  // A character key pressed in the field, before the field handles it; Enter
  // is 13. The key goes on to the field unchanged.
  std::function<void(char key)> OnKeyPress;

  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  // The text as typed, in UTF-16: a character that Windows-1252 lacks is kept
  // (Text() cannot say it), so that a search can tell it apart.
  virtual std::u16string WideText() const = 0;
  virtual void SelectAll() = 0;
  // The selection: its first character and its length (0: the caret alone,
  // at SelStart).
  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;

 protected:
  using Control::Control;
};

// ControlKind::Memo.
class Memo : public Control {
 public:
  virtual std::string Text() const = 0;
  virtual void Clear() = 0;
  virtual void SetText(const std::string& text) = 0;
  // Scrolls to the first line.
  virtual void ScrollToTop() = 0;

 protected:
  using Control::Control;
};

// ControlKind::ListBox. ItemIndex is the selected line, -1 while none is.
class ListBox : public Control {
 public:
  // The user selected a line (a click, or the arrow keys: the first of them
  // in a list with no selected line selects its first line), after ItemIndex
  // has changed to it.
  std::function<void()> OnClick;
  // The user opened a line: double-clicked it (it is then the selected one),
  // or pressed Enter while a line is selected.
  std::function<void()> OnDblClick;

  virtual void Clear() = 0;
  virtual void Add(const std::string& line) = 0;
  virtual int Count() const = 0;
  virtual std::string Item(int index) const = 0;
  virtual int ItemIndex() const = 0;
  // -1 or an index outside the lines: no line selected.
  virtual void SetItemIndex(int index) = 0;
  // The selected line's text; empty when none is selected.
  std::string SelectedText() const {
    const int index = ItemIndex();
    return index < 0 || index >= Count() ? std::string() : Item(index);
  }

 protected:
  using Control::Control;
};

// ControlKind::Picture.
class Picture : public Control {
 public:
  virtual PictureId Shown() const = 0;
  virtual void SetPicture(PictureId picture) = 0;

 protected:
  using Control::Control;
};

// ControlKind::Meter. It keeps any value; it fills min(max(value, 0), 100) %.
class Meter : public Control {
 public:
  virtual int Value() const = 0;
  virtual void SetValue(int value) = 0;
  virtual void Repaint() = 0;  // as Label::Repaint

 protected:
  using Control::Control;
};

// ControlKind::Panel.
class Panel : public Control {
 protected:
  using Control::Control;
};

// A top-level window built from a FormDesc. Its controls live as long as it.
class Form {
 public:
  virtual ~Form() = default;

  // The form became the active window (also the first time it is shown).
  std::function<void()> OnActivate;
  // The form is closing: by its close button, the system menu, or Close().
  // When it returns the form is hidden; a modal loop (ShowModal) ends; the
  // main form (FormDesc::isMainForm) ends the message loop.
  std::function<void()> OnClose;

  virtual const std::string& Name() const = 0;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetBackground(const Colour& colour) = 0;

  // Shows it (not modal): at its placement the first time; raised, and
  // activated unless FormDesc::showWithoutActivating.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  // Shows it modal: its owner and the other windows take no input until it
  // closes; returns once it has closed. Escape closes it only through its
  // FormDesc::cancelButton.
  virtual void ShowModal() = 0;
  // Closes it as its close button does (runs OnClose).
  virtual void Close() = 0;

  // The outer rectangle, frame included, in screen coordinates, and the
  // client area's size.
  virtual Rect Bounds() const = 0;
  virtual Size ClientSize() const = 0;
  // The screen pixels (the units of Bounds, MoveTo and PopupMenu::Popup) that
  // one pixel of the layout takes in this form, whose controls report their
  // Bounds in the layout's pixels: 1 as laid out, the screen's scale on a
  // screen that scales (2 at 200 % on Windows), less where the form was
  // shrunk to fit the work area.
  virtual double Scale() const = 0;
  // Moves the outer top left corner to a screen point.
  virtual void MoveTo(int left, int top) = 0;

  // The control of that name; nullptr when the form has none.
  virtual Control* FindControl(const std::string& name) = 0;
  // The control of that name as its interface. The name must be in the form's
  // description with a kind of that interface (else std::logic_error).
  template <class T>
  T& Get(const std::string& name) {
    auto* control = dynamic_cast<T*>(FindControl(name));
    if (control == nullptr) ThrowNoControl(name);
    return *control;
  }

 private:
  [[noreturn]] void ThrowNoControl(const std::string& name) const;
};

// A timer of the main thread: OnTimer every Interval() milliseconds while it
// is enabled, from the message loop. Created disabled.
class Timer {
 public:
  virtual ~Timer() = default;
  std::function<void()> OnTimer;
  virtual int Interval() const = 0;
  virtual void SetInterval(int milliseconds) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

// An item of a popup menu: a command (with a caption, a whole-number tag and
// a click event) or a submenu that holds items.
class MenuItem {
 public:
  virtual ~MenuItem() = default;
  // The item was chosen; the item is passed as the sender.
  std::function<void(MenuItem& sender)> OnClick;

  virtual std::string Caption() const = 0;
  virtual int Tag() const = 0;
  // The items of a submenu, in the order they were added.
  virtual int Count() const = 0;
  virtual MenuItem& Item(int index) = 0;
  // Appends a command item / a submenu to this submenu and returns it; the
  // submenu owns it.
  virtual MenuItem& AddItem(const std::string& caption, int tag) = 0;
  virtual MenuItem& AddSubmenu(const std::string& caption) = 0;
};

// A popup menu: its top level is a submenu (MenuItem's Count, Item, AddItem,
// AddSubmenu), shown by Popup.
class PopupMenu : public MenuItem {
 public:
  // Opens the menu with its top left corner at a screen point and returns
  // at once; a chosen item's OnClick runs later from the message loop.
  virtual void Popup(Point screen) = 0;
};

}  // namespace veridon::ui
