/*
 * Keeps a command's state apart from the buttons that show it. A setter that really changes
 * something calls the observers, and BindButton installs one that copies caption and enabled state
 * to its button. Clicks and the idle refresh both run handlers through RunHandler, so a
 * std::exception from one ends in an error report.
 */
#include "platform/ui/actions.h"

#include <exception>

#include "platform/dialogs.h"
#include "platform/ui/toolkit.h"

namespace veridon::ui {

void RunHandler(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    GetDialogs().ErrorReport(error.what());
  }
}

// The tests read the member execute_, because the parameter has been moved from by then; execute_
// must stay declared before update_ and enabled_.
TAction::TAction(std::string name, std::string caption, int imageIndex, Handler execute, UpdateHandler update)
    : name_(std::move(name)),
      caption_(std::move(caption)),
      imageIndex_(imageIndex),
      execute_(std::move(execute)),
      update_(execute_ ? std::move(update) : UpdateHandler{}),
      enabled_(static_cast<bool>(execute_)) {}

void TAction::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  Changed();
}

void TAction::SetEnabled(bool enabled) {
  if (!execute_) return;
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Changed();
}

void TAction::Execute() {
  if (enabled_ && execute_) RunHandler(execute_);
}

void TAction::Update() {
  if (update_) update_(*this);
}

void TAction::Changed() {
  for (const auto& observer : observers_) observer();
}

TActionList::TActionList() {
  if (HasToolkit()) idleHandler_ = GetToolkit().AddIdleHandler([this] { UpdateActions(); });
}

TActionList::~TActionList() {
  // -1 means that no toolkit was installed at construction, so nothing was registered.
  if (idleHandler_ >= 0 && HasToolkit()) GetToolkit().RemoveIdleHandler(idleHandler_);
}

TAction& TActionList::Add(const std::string& name, const std::string& caption, int imageIndex,
                          TAction::Handler execute, TAction::UpdateHandler update) {
  actions_.push_back(std::make_unique<TAction>(name, caption, imageIndex, std::move(execute), std::move(update)));
  return *actions_.back();
}

void TActionList::UpdateActions() {
  for (const auto& action : actions_) {
    // One RunHandler per action: a failing update does not keep the later ones from running.
    if (action->HasUpdate()) RunHandler([&action] { action->Update(); });
  }
}

TAction* TActionList::Find(const std::string& name) const {
  for (const auto& action : actions_) {
    if (action->Name() == name) return action.get();
  }
  return nullptr;
}

// Both are captured by reference and observers are never removed, so the button must outlive the
// action's last change.
void BindButton(PushButton& button, TAction& action) {
  auto sync = [&button, &action] {
    button.SetCaption(action.Caption());
    button.SetEnabled(action.Enabled());
  };
  sync();
  action.AddObserver(sync);
  button.OnClick = [&action] { action.Execute(); };
}

}  // namespace veridon::ui
