// The recording implementation of the window seam, for tests: windows built
// from their descriptions as plain objects that remember their state, with
// no toolkit and no display. A test installs it (SetToolkit), creates the
// windows as the program does, and drives them as a user would: Click a
// button, Type into and press keys in a field, move the focus with Tab,
// select or double-click a list line, choose a menu item, tick a timer, run
// the idle refresh. What the windows do shows in the controls' state and in
// the other seams' recorders (shell, dialogs, application).
//
// Simplifications, all on purpose: a form has no frame (its outer rectangle
// is its client area, or with FormDesc::sizeIncludesFrame exactly the size
// given); a label sized to its caption keeps the size 0 x 0; ShowModal runs
// the test's modal handler (RecordingToolkit::onModal) and returns when it
// has; the message loop returns at once with the exit code the test set.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/toolkit.h"

namespace veridon::ui {

class RecordingForm;
class RecordingToolkit;

// The state every recording control keeps.
template <class Base>
class RecordingControl : public Base {
 public:
  RecordingControl(RecordingForm& form, const ControlDesc& desc);
  Rect Bounds() const override { return bounds_; }
  void SetBounds(const Rect& bounds) override { bounds_ = bounds; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  void SetFocus() override;
  bool Focused() const override;
  const ControlDesc& Desc() const { return desc_; }
  RecordingForm& Owner() const { return form_; }

 protected:
  RecordingForm& form_;
  ControlDesc desc_;
  Rect bounds_;
  bool visible_;
  bool enabled_ = true;
};

class RecordingLabel : public RecordingControl<Label> {
 public:
  RecordingLabel(RecordingForm& form, const ControlDesc& desc);
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& text) override { caption_ = text; }
  void SetWideCaption(const std::u16string& text) override;
  void Repaint() override { ++repaints; }
  std::u16string WideCaption() const { return wide_; }
  int repaints = 0;

 private:
  std::string caption_;
  std::u16string wide_;
};

class RecordingLinkLabel : public RecordingControl<LinkLabel> {
 public:
  RecordingLinkLabel(RecordingForm& form, const ControlDesc& desc);
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& text) override { caption_ = text; }
  void SetWideCaption(const std::u16string& text) override;
  void Repaint() override {}
  bool Hovered() const override { return hovered_; }
  // The user moves the mouse onto it or off it, clicks it.
  void Hover(bool on) { hovered_ = on; }
  void Click() {
    if (Enabled() && Visible() && OnClick) RunClick();
  }
  // The user presses Enter or Space while it has the focus: a click.
  void PressKey() {
    if (Focused()) Click();
  }

 private:
  void RunClick();
  std::string caption_;
  bool hovered_ = false;
};

class RecordingPushButton : public RecordingControl<PushButton> {
 public:
  RecordingPushButton(RecordingForm& form, const ControlDesc& desc);
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& text) override { caption_ = text; }
  // The user presses Space or Enter while the button has the focus.
  void PressKey();

 private:
  std::string caption_;
};

class RecordingEdit : public RecordingControl<Edit> {
 public:
  RecordingEdit(RecordingForm& form, const ControlDesc& desc);
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  std::u16string WideText() const override;
  void SelectAll() override;
  int SelStart() const override { return selStart_; }
  int SelLength() const override { return selLength_; }
  // The selected text.
  std::string SelText() const { return text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_)); }

  // The user clicks into the field at a character position: the field takes
  // the focus (OnEnter when it did not have it), the caret goes there, then
  // OnClick.
  void ClickAt(int position);
  // The user types text at the caret (replacing the selection); no events
  // but OnKeyPress for each character.
  void Type(const std::string& text);
  // The user presses a character key (13: Enter): OnKeyPress.
  void PressKey(char key);
  // The user puts text into the field that Windows-1252 may lack (pasted).
  void SetWideText(const std::u16string& text);

 private:
  std::string text_;
  std::u16string wide_;  // set by SetWideText until the text changes otherwise
  int selStart_ = 0;
  int selLength_ = 0;
};

class RecordingMemo : public RecordingControl<Memo> {
 public:
  RecordingMemo(RecordingForm& form, const ControlDesc& desc);
  std::string Text() const override { return text_; }
  void Clear() override { text_.clear(); }
  void SetText(const std::string& text) override { text_ = text; }
  void ScrollToTop() override { topLine = 0; }
  int topLine = 0;

 private:
  std::string text_;
};

class RecordingListBox : public RecordingControl<ListBox> {
 public:
  RecordingListBox(RecordingForm& form, const ControlDesc& desc);
  void Clear() override;
  void Add(const std::string& line) override { lines_.push_back(line); }
  int Count() const override { return static_cast<int>(lines_.size()); }
  std::string Item(int index) const override { return lines_.at(static_cast<std::size_t>(index)); }
  int ItemIndex() const override { return itemIndex_; }
  void SetItemIndex(int index) override;
  const std::vector<std::string>& Lines() const { return lines_; }

  // The user clicks line `index` (OnClick), or double-clicks it (it is
  // selected, OnClick, then OnDblClick).
  void ClickLine(int index);
  void DoubleClickLine(int index);
  // The user presses Enter in the list: OnDblClick while a line is selected.
  void PressEnter();
  // The user presses an arrow key, Home or End in the focused list: the
  // selection moves one line, to the first or to the last, and OnClick runs
  // when it changed. With no line selected, Up, Down and Home select the
  // first line, End the last.
  enum class Key { Up, Down, Home, End };
  void PressKey(Key key);

 private:
  std::vector<std::string> lines_;
  int itemIndex_ = -1;
};

class RecordingPicture : public RecordingControl<Picture> {
 public:
  RecordingPicture(RecordingForm& form, const ControlDesc& desc);
  PictureId Shown() const override { return picture_; }
  void SetPicture(PictureId picture) override { picture_ = picture; }

 private:
  PictureId picture_;
};

class RecordingMeter : public RecordingControl<Meter> {
 public:
  RecordingMeter(RecordingForm& form, const ControlDesc& desc);
  int Value() const override { return value_; }
  void SetValue(int value) override { value_ = value; }
  void Repaint() override { ++repaints; }
  // The filled width inside the 1-pixel border, as the toolkits draw it.
  int FilledWidth() const;
  int repaints = 0;

 private:
  int value_ = 0;
};

class RecordingPanel : public RecordingControl<Panel> {
 public:
  RecordingPanel(RecordingForm& form, const ControlDesc& desc);
};

class RecordingForm : public Form {
 public:
  RecordingForm(RecordingToolkit& toolkit, const FormDesc& desc, Form* owner);
  ~RecordingForm() override;

  const std::string& Name() const override { return desc_.name; }
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& text) override { caption_ = text; }
  void SetBackground(const Colour& colour) override { background_ = colour; }
  void Show() override;
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }
  void ShowModal() override;
  void Close() override;
  Rect Bounds() const override { return bounds_; }
  Size ClientSize() const override;
  double Scale() const override;
  void MoveTo(int left, int top) override;
  Control* FindControl(const std::string& name) override;

  const FormDesc& Desc() const { return desc_; }
  Form* Owner() const { return owner_; }
  const Colour& Background() const { return background_; }
  bool Modal() const { return modal_; }
  // How often the form was shown, and closed (by any way).
  int shows = 0;
  int closes = 0;

  // The focused control (nullptr: none), and focus moves as the user makes
  // them: Tab goes to the next visible, enabled tab stop in tab order,
  // Shift+Tab (back) to the previous one, both round the order. A list
  // reached so keeps its selection (or none).
  Control* FocusedControl() const { return focused_; }
  void Tab(bool back = false);
  // The user presses Escape: the cancel button (FormDesc::cancelButton) is
  // clicked; without one nothing happens.
  void PressEscape();
  // Another window takes the focus and gives it back: no OnExit, no OnEnter;
  // the return activates the form (OnActivate).
  void LeaveAndComeBack();
  // The window system activates the form (OnActivate).
  void Activate();

  // Used by the controls.
  void Focus(Control* control);
  void RunEvent(const std::function<void()>& event);

 private:
  RecordingToolkit& toolkit_;
  FormDesc desc_;
  Form* owner_;
  std::string caption_;
  Colour background_;
  bool visible_ = false;
  bool placed_ = false;
  bool modal_ = false;
  Rect bounds_;
  Control* focused_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<std::string, Control*> byName_;
};

class RecordingTimer : public Timer {
 public:
  explicit RecordingTimer(RecordingToolkit& toolkit);
  ~RecordingTimer() override;
  int Interval() const override { return interval_; }
  void SetInterval(int milliseconds) override { interval_ = milliseconds; }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  // One tick: OnTimer, if the timer is enabled.
  void Tick();

 private:
  RecordingToolkit& toolkit_;
  int interval_ = 1000;
  bool enabled_ = false;
};

class RecordingMenuItem : public PopupMenu {
 public:
  RecordingMenuItem(std::string caption, int tag, bool submenu);
  std::string Caption() const override { return caption_; }
  int Tag() const override { return tag_; }
  int Count() const override { return static_cast<int>(items_.size()); }
  MenuItem& Item(int index) override { return *items_.at(static_cast<std::size_t>(index)); }
  MenuItem& AddItem(const std::string& caption, int tag) override;
  MenuItem& AddSubmenu(const std::string& caption) override;
  void Popup(Point screen) override;
  bool IsSubmenu() const { return submenu_; }

  // The user chooses this item (OnClick with it as the sender).
  void Choose();
  // Where and how often the menu was opened.
  std::vector<Point> popups;

 private:
  std::string caption_;
  int tag_;
  bool submenu_;
  std::vector<std::unique_ptr<RecordingMenuItem>> items_;
};

class RecordingToolkit : public Toolkit {
 public:
  RecordingToolkit();
  ~RecordingToolkit() override;

  std::unique_ptr<Form> CreateForm(const FormDesc& desc, Form* owner) override;
  std::unique_ptr<Timer> CreateTimer() override;
  std::unique_ptr<PopupMenu> CreatePopupMenu(Form& owner) override;
  Rect ScreenRect() const override { return screen; }
  Rect DesktopRect() const override { return desktop; }
  std::optional<Rect> WorkArea() const override { return workArea; }
  int AddIdleHandler(std::function<void()> handler) override;
  void RemoveIdleHandler(int id) override;
  int RunMessageLoop() override;

  // The message queue runs dry once: every idle handler runs.
  void RunIdle();
  // The forms and timers that exist now, in creation order.
  std::vector<RecordingForm*> Forms() const { return forms_; }
  RecordingForm* FindForm(const std::string& name) const;
  std::vector<RecordingTimer*> Timers() const { return timers_; }

  // The screen the windows are placed on, and the scale they are shown at
  // (Form::Scale; their sizes and places are the layout's all the same).
  Rect screen{0, 0, 1024, 768};
  double scale = 1.0;
  Rect desktop{0, 0, 1024, 768};
  std::optional<Rect> workArea = Rect{0, 0, 1024, 740};
  // Runs while a form is shown modal; it should close the form (a form still
  // open when it returns is closed then). Unset: the form closes at once.
  std::function<void(RecordingForm&)> onModal;
  // Whether the main form was closed (which ends the message loop).
  bool mainFormClosed = false;
  // What RunMessageLoop returns.
  int exitCode = 0;

  // Used by the forms and timers.
  void Register(RecordingForm* form);
  void Unregister(RecordingForm* form);
  void Register(RecordingTimer* timer);
  void Unregister(RecordingTimer* timer);

 private:
  std::vector<RecordingForm*> forms_;
  std::vector<RecordingTimer*> timers_;
  std::map<int, std::function<void()>> idle_;
  int nextIdle_ = 0;
};

}  // namespace veridon::ui
