/*
 * Stands in for a user and a window system, keeping windows as plain objects in memory. A form
 * builds its controls from its description and finds them by name. Simulated clicks, keys and
 * focus moves change this state and run the program's handlers: controls and forms through
 * RunEvent, timers and menu items straight through RunHandler. The focus is a single pointer in
 * the form, which the controls ask and change. Forms and timers enter themselves in the toolkit's
 * lists on construction and leave them on destruction, so the toolkit must outlive both.
 */
#include "platform/recording/recording_toolkit.h"

#include <algorithm>
#include <stdexcept>

#include "platform/ansi.h"
#include "platform/ui/actions.h"

namespace veridon::ui {

// ------------------------------------------------------------------ controls

template <class Base>
RecordingControl<Base>::RecordingControl(RecordingForm& form, const ControlDesc& desc)
    : Base(desc.name, desc.kind), form_(form), desc_(desc), bounds_(desc.rect), visible_(desc.visible) {}

template <class Base>
void RecordingControl<Base>::SetFocus() {
  // The previous control loses the focus by the same call, and the OnExit and OnEnter of edit
  // fields have run when this returns.
  form_.Focus(this);
}

template <class Base>
bool RecordingControl<Base>::Focused() const {
  return form_.FocusedControl() == this;
}

// The template's members are defined here and not in the header, so a new control base needs its
// own line in this list for other sources to link against.
template class RecordingControl<Label>;
template class RecordingControl<LinkLabel>;
template class RecordingControl<PushButton>;
template class RecordingControl<Edit>;
template class RecordingControl<Memo>;
template class RecordingControl<ListBox>;
template class RecordingControl<Picture>;
template class RecordingControl<Meter>;
template class RecordingControl<Panel>;

RecordingLabel::RecordingLabel(RecordingForm& form, const ControlDesc& desc)
    : RecordingControl(form, desc), caption_(desc.caption) {}

// Kept twice: as given for WideCaption(), and converted to the byte text that Caption() returns.
void RecordingLabel::SetWideCaption(const std::u16string& text) {
  wide_ = text;
  caption_ = Utf16ToAnsi(text);
}

RecordingLinkLabel::RecordingLinkLabel(RecordingForm& form, const ControlDesc& desc)
    : RecordingControl(form, desc), caption_(desc.caption) {}

void RecordingLinkLabel::SetWideCaption(const std::u16string& text) { caption_ = Utf16ToAnsi(text); }

// Defined here because Click() sits in the header, where RecordingForm is only declared and its
// RunEvent cannot be called.
void RecordingLinkLabel::RunClick() {
  form_.RunEvent(OnClick);
}

RecordingPushButton::RecordingPushButton(RecordingForm& form, const ControlDesc& desc)
    : RecordingControl(form, desc), caption_(desc.caption) {}

void RecordingPushButton::PressKey() {
  if (Focused()) Click();
}

RecordingEdit::RecordingEdit(RecordingForm& form, const ControlDesc& desc)
    : RecordingControl(form, desc), text_(desc.caption) {}

// The caret goes back to 0 because an old position could lie past the end of a shorter text, where
// SelText() and Type() would throw.
void RecordingEdit::SetText(const std::string& text) {
  text_ = text;
  wide_.clear();
  selStart_ = 0;
  selLength_ = 0;
}

// An empty wide_ means that the byte text is the current one and is converted on demand.
std::u16string RecordingEdit::WideText() const { return wide_.empty() ? AnsiToUtf16(text_) : wide_; }

void RecordingEdit::SetWideText(const std::u16string& text) {
  SetText(Utf16ToAnsi(text));
  // Must follow SetText, which clears wide_.
  wide_ = text;
}

void RecordingEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = static_cast<int>(text_.size());
}

void RecordingEdit::ClickAt(int position) {
  if (!Enabled() || !Visible()) return;
  form_.Focus(this);
  // Set after the focus move, so that the click decides the caret even if OnEnter selected
  // everything. With the text "abc", position 9 is clamped to 3, behind the last character.
  selStart_ = std::clamp(position, 0, static_cast<int>(text_.size()));
  selLength_ = 0;
  form_.RunEvent(OnClick);
}

// OnKeyPress runs before its character goes in, so the insertion uses whatever text and selection
// the handler leaves. Typing "XY" over the selected "bc" of "abcd" gives "aXd" with the caret at
// 2, then "aXYd" with the caret at 3.
void RecordingEdit::Type(const std::string& text) {
  for (char c : text) {
    if (OnKeyPress) form_.RunEvent([this, c] { OnKeyPress(c); });
    wide_.clear();
    text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), 1, c);
    ++selStart_;
    selLength_ = 0;
  }
}

// Runs the handler alone; unlike Type, it leaves text and selection as they are.
void RecordingEdit::PressKey(char key) {
  if (OnKeyPress) form_.RunEvent([this, key] { OnKeyPress(key); });
}

RecordingMemo::RecordingMemo(RecordingForm& form, const ControlDesc& desc) : RecordingControl(form, desc) {}

RecordingListBox::RecordingListBox(RecordingForm& form, const ControlDesc& desc) : RecordingControl(form, desc) {}

void RecordingListBox::Clear() {
  lines_.clear();
  itemIndex_ = -1;
}

// An index outside the list clears the selection: with three lines, 3 becomes -1. No OnClick runs,
// unlike a selection made by the user.
void RecordingListBox::SetItemIndex(int index) { itemIndex_ = index >= 0 && index < Count() ? index : -1; }

// OnClick runs even when the line was selected already, whereas PressKey stays silent without a
// change.
void RecordingListBox::ClickLine(int index) {
  if (index < 0 || index >= Count()) return;
  form_.Focus(this);
  itemIndex_ = index;
  form_.RunEvent(OnClick);
}

void RecordingListBox::DoubleClickLine(int index) {
  // Checked here as well, since ClickLine returns silently on a bad index and OnDblClick would
  // still run.
  if (index < 0 || index >= Count()) return;
  ClickLine(index);
  form_.RunEvent(OnDblClick);
}

void RecordingListBox::PressEnter() {
  if (Focused() && itemIndex_ >= 0) form_.RunEvent(OnDblClick);
}

void RecordingListBox::PressKey(Key key) {
  if (!Focused() || lines_.empty()) return;
  const int last = Count() - 1;
  int next = 0;
  if (itemIndex_ < 0) {
    next = key == Key::End ? last : 0;
  } else {
    switch (key) {
      case Key::Up: next = std::max(0, itemIndex_ - 1); break;
      case Key::Down: next = std::min(last, itemIndex_ + 1); break;
      case Key::Home: next = 0; break;
      case Key::End: next = last; break;
    }
  }
  if (next == itemIndex_) return;
  itemIndex_ = next;
  form_.RunEvent(OnClick);
}

RecordingPicture::RecordingPicture(RecordingForm& form, const ControlDesc& desc)
    : RecordingControl(form, desc), picture_(desc.picture) {}

RecordingMeter::RecordingMeter(RecordingForm& form, const ControlDesc& desc) : RecordingControl(form, desc) {}

int RecordingMeter::FilledWidth() const {
  const int inner = std::max(0, bounds_.width - 2);
  // Multiplies before dividing, as the division drops the fraction: width 52 and value 33 give 50
  // * 33 / 100 = 16, where 33 / 100 first would give 0.
  return inner * std::clamp(value_, 0, 100) / 100;
}

RecordingPanel::RecordingPanel(RecordingForm& form, const ControlDesc& desc) : RecordingControl(form, desc) {}

// --------------------------------------------------------------------- forms

namespace {

std::unique_ptr<Control> MakeControl(RecordingForm& form, const ControlDesc& desc) {
  switch (desc.kind) {
    case ControlKind::Panel: return std::make_unique<RecordingPanel>(form, desc);
    case ControlKind::Label:
    case ControlKind::PictureLabel: return std::make_unique<RecordingLabel>(form, desc);
    case ControlKind::LinkLabel: return std::make_unique<RecordingLinkLabel>(form, desc);
    case ControlKind::Picture: return std::make_unique<RecordingPicture>(form, desc);
    case ControlKind::PushButton: return std::make_unique<RecordingPushButton>(form, desc);
    case ControlKind::Edit: return std::make_unique<RecordingEdit>(form, desc);
    case ControlKind::Memo: return std::make_unique<RecordingMemo>(form, desc);
    case ControlKind::ListBox: return std::make_unique<RecordingListBox>(form, desc);
    case ControlKind::Meter: return std::make_unique<RecordingMeter>(form, desc);
  }
  // Reached only by a kind without a case above; a new ControlKind needs a case there.
  throw std::logic_error("unknown control kind");
}

// A 400 x 300 window on a 1024 x 768 area lands at 312, 234. One larger than the area gets a
// negative offset and overhangs both sides.
Rect Centred(const Rect& area, Size size) {
  return {area.left + (area.width - size.width) / 2, area.top + (area.height - size.height) / 2, size.width,
          size.height};
}

}  // namespace

RecordingForm::RecordingForm(RecordingToolkit& toolkit, const FormDesc& desc, Form* owner)
    : toolkit_(toolkit), desc_(desc), owner_(owner), caption_(desc.caption), background_(desc.background) {
  const int inner = 2 * desc.innerBorder;
  // The inner border counts on both sides: width 300 with a border of 2 becomes 304, unless the
  // given size includes the frame.
  bounds_ = {desc.position.x, desc.position.y, desc.size.width + (desc.sizeIncludesFrame ? 0 : inner),
             desc.size.height + (desc.sizeIncludesFrame ? 0 : inner)};
  for (const ControlDesc& c : desc.controls) {
    // A second control of the same name would replace the first in byName_, leaving it out of
    // reach of FindControl and Tab.
    if (byName_.count(c.name) != 0) throw std::logic_error("form " + desc.name + ": two controls named " + c.name);
    controls_.push_back(MakeControl(*this, c));
    byName_[c.name] = controls_.back().get();
  }
  // Comes last because a constructor that throws runs no destructor: registered earlier, a form
  // rejected above would stay in the toolkit's list as a dangling pointer.
  toolkit_.Register(this);
}

RecordingForm::~RecordingForm() { toolkit_.Unregister(this); }

void RecordingForm::Show() {
  // Placement happens once. Later shows keep the position, and a MoveTo before the first show also
  // sets placed_, so the centring does not undo it.
  if (!placed_) {
    placed_ = true;
    const Size size{bounds_.width, bounds_.height};
    if (desc_.placement == FormPlacement::CentreOfScreen) bounds_ = Centred(toolkit_.ScreenRect(), size);
    if (desc_.placement == FormPlacement::CentreOfDesktop) bounds_ = Centred(toolkit_.DesktopRect(), size);
  }
  visible_ = true;
  ++shows;
  if (!desc_.showWithoutActivating) Activate();
}

void RecordingForm::ShowModal() {
  // Set before Show, so that an OnActivate handler already sees the form as modal.
  modal_ = true;
  Show();
  if (toolkit_.onModal) toolkit_.onModal(*this);
  // Skipped if the modal handler closed or hid the form, so OnClose does not run a second time.
  if (visible_) Close();
  modal_ = false;
}

void RecordingForm::Close() {
  ++closes;
  // The form still counts as visible while OnClose runs.
  RunEvent(OnClose);
  visible_ = false;
  if (desc_.isMainForm) toolkit_.mainFormClosed = true;
}

Size RecordingForm::ClientSize() const {
  if (desc_.sizeIncludesFrame) return desc_.size;
  return desc_.size;
}

double RecordingForm::Scale() const { return toolkit_.scale; }

void RecordingForm::MoveTo(int left, int top) {
  placed_ = true;
  bounds_.left = left;
  bounds_.top = top;
}

Control* RecordingForm::FindControl(const std::string& name) {
  const auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

void RecordingForm::Focus(Control* control) {
  if (control == focused_) return;
  Control* previous = focused_;
  // Changed before the events, so that both handlers see the new focus and a repeated request for
  // the same control returns at once. OnExit runs before OnEnter.
  focused_ = control;
  if (auto* edit = dynamic_cast<Edit*>(previous)) RunEvent(edit->OnExit);
  if (auto* edit = dynamic_cast<Edit*>(control)) RunEvent(edit->OnEnter);
}

void RecordingForm::Tab(bool back) {
  std::vector<std::pair<int, Control*>> stops;
  for (const ControlDesc& c : desc_.controls) {
    Control* control = byName_[c.name];
    // A negative tabOrder keeps a control out of the round.
    if (c.tabOrder >= 0 && control->Visible() && control->Enabled()) stops.emplace_back(c.tabOrder, control);
  }
  if (stops.empty()) return;
  std::sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t n = stops.size();
  // From no focused stop, Tab goes to the first and Shift+Tab to the last.
  std::size_t next = back ? n - 1 : 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting keeps the unsigned index from wrapping below zero: back from the
    // first of three stops is (0 + 3 - 1) % 3 = 2, the last.
    if (stops[i].second == focused_) next = back ? (i + n - 1) % n : (i + 1) % n;
  }
  Focus(stops[next].second);
}

void RecordingForm::PressEscape() {
  if (desc_.cancelButton.empty()) return;
  Get<PushButton>(desc_.cancelButton).Click();
}

void RecordingForm::LeaveAndComeBack() { Activate(); }

void RecordingForm::Activate() { RunEvent(OnActivate); }

void RecordingForm::RunEvent(const std::function<void()>& event) {
  // Events without a handler arrive here as empty functions, and calling one would throw.
  if (event) RunHandler(event);
}

// -------------------------------------------------------------------- timers

RecordingTimer::RecordingTimer(RecordingToolkit& toolkit) : toolkit_(toolkit) { toolkit_.Register(this); }

RecordingTimer::~RecordingTimer() { toolkit_.Unregister(this); }

// The interval is only stored; time passes when a test calls this.
void RecordingTimer::Tick() {
  if (enabled_ && OnTimer) RunHandler(OnTimer);
}

// --------------------------------------------------------------------- menus

RecordingMenuItem::RecordingMenuItem(std::string caption, int tag, bool submenu)
    : caption_(std::move(caption)), tag_(tag), submenu_(submenu) {}

MenuItem& RecordingMenuItem::AddItem(const std::string& caption, int tag) {
  items_.push_back(std::make_unique<RecordingMenuItem>(caption, tag, false));
  // The reference survives later additions, because the vector holds pointers and moves only those
  // when it grows.
  return *items_.back();
}

MenuItem& RecordingMenuItem::AddSubmenu(const std::string& caption) {
  items_.push_back(std::make_unique<RecordingMenuItem>(caption, 0, true));
  return *items_.back();
}

void RecordingMenuItem::Popup(Point screen) { popups.push_back(screen); }

void RecordingMenuItem::Choose() {
  if (OnClick) RunHandler([this] { OnClick(*this); });
}

// ------------------------------------------------------------------- toolkit

RecordingToolkit::RecordingToolkit() = default;
RecordingToolkit::~RecordingToolkit() = default;

std::unique_ptr<Form> RecordingToolkit::CreateForm(const FormDesc& desc, Form* owner) {
  return std::make_unique<RecordingForm>(*this, desc, owner);
}

std::unique_ptr<Timer> RecordingToolkit::CreateTimer() { return std::make_unique<RecordingTimer>(*this); }

std::unique_ptr<PopupMenu> RecordingToolkit::CreatePopupMenu(Form&) {
  // The menu itself is an item without a caption, marked as a submenu; its entries hang below it.
  return std::make_unique<RecordingMenuItem>(std::string(), 0, true);
}

int RecordingToolkit::AddIdleHandler(std::function<void()> handler) {
  idle_[nextIdle_] = std::move(handler);
  // Ids count upwards and are not reused, so the map's order is the order of registration and an
  // old id cannot remove a newer handler.
  return nextIdle_++;
}

void RecordingToolkit::RemoveIdleHandler(int id) { idle_.erase(id); }

int RecordingToolkit::RunMessageLoop() { return exitCode; }

void RecordingToolkit::RunIdle() {
  // A handler may add or remove others; run those registered now.
  std::vector<int> ids;
  for (const auto& [id, handler] : idle_) ids.push_back(id);
  for (int id : ids) {
    // Looked up again because a handler run earlier in this round may have removed this one.
    // Handlers added meanwhile wait for the next round.
    const auto it = idle_.find(id);
    if (it != idle_.end()) it->second();
  }
}

RecordingForm* RecordingToolkit::FindForm(const std::string& name) const {
  // Creation order: of several living forms with one name, the oldest is found.
  for (RecordingForm* form : forms_) {
    if (form->Name() == name) return form;
  }
  return nullptr;
}

void RecordingToolkit::Register(RecordingForm* form) { forms_.push_back(form); }
void RecordingToolkit::Unregister(RecordingForm* form) { std::erase(forms_, form); }
void RecordingToolkit::Register(RecordingTimer* timer) { timers_.push_back(timer); }
void RecordingToolkit::Unregister(RecordingTimer* timer) { std::erase(timers_, timer); }

}  // namespace veridon::ui
