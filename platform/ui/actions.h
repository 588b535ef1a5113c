// The window seam, part 4: a window's commands as actions, the same for every
// toolkit (no toolkit code in them). Each action has a name, a caption, an
// image index into its window's ImageList, an execute handler and optionally
// an update handler that sets its enabled state. An action without an execute
// handler stays disabled. The update handlers run each time the message queue
// has run dry (Toolkit::AddIdleHandler). A push button bound to an action
// (BindButton) shows the action's caption and enabled state, follows their
// changes, and a click executes the action.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"

namespace veridon::ui {

// Runs a handler; an error it lets through is shown with the application's
// error report (Dialogs::ErrorReport) and the program goes on.
void RunHandler(const std::function<void()>& handler);

class TAction {
 public:
  using Handler = std::function<void()>;
  using UpdateHandler = std::function<void(TAction&)>;

  TAction(std::string name, std::string caption, int imageIndex, Handler execute, UpdateHandler update);

  const std::string& Name() const { return name_; }
  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int ImageIndex() const { return imageIndex_; }
  bool Enabled() const { return enabled_; }
  // No effect on an action without an execute handler: it stays disabled.
  void SetEnabled(bool enabled);
  // Runs the execute handler (through RunHandler) while the action is enabled.
  void Execute();
  // Runs the update handler once, if there is one.
  void Update();
  bool HasUpdate() const { return static_cast<bool>(update_); }

  // Called after every change of caption or enabled state.
  void AddObserver(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

 private:
  void Changed();

  std::string name_;
  std::string caption_;
  int imageIndex_;
  Handler execute_;
  UpdateHandler update_;
  bool enabled_;
  std::vector<std::function<void()>> observers_;
};

class TActionList {
 public:
  // Registers the refresh of the actions with the installed toolkit, if any.
  TActionList();
  ~TActionList();
  TActionList(const TActionList&) = delete;
  TActionList& operator=(const TActionList&) = delete;

  // imageIndex -1: no picture. The list owns the action; the reference stays
  // valid as long as the list.
  TAction& Add(const std::string& name, const std::string& caption, int imageIndex, TAction::Handler execute,
               TAction::UpdateHandler update = {});
  // Runs every update handler once (what the idle refresh does).
  void UpdateActions();
  TAction* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<TAction>>& Actions() const { return actions_; }

 private:
  std::vector<std::unique_ptr<TAction>> actions_;
  int idleHandler_ = -1;
};

// The button shows the action's caption and enabled state from now on, and a
// click executes it. A caption set on the button later (SetCaption) stays
// until the action's caption changes.
void BindButton(PushButton& button, TAction& action);

}  // namespace veridon::ui
