/*
 * Connects commands with their handlers and buttons. Add wraps an execute handler in RunHandler
 * and stores the update handler; the event dispatcher then calls UpdateActions before it blocks. A
 * state changed there reaches bound buttons through QAction::changed.
 */
#include "app/widgets/ActionList.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>

#include <exception>

#include "platform/dialogs.h"

namespace veridon {

void RunHandler(const std::function<void()>& handler) {
  try {
    // Qt does not support exceptions that leave a slot, so they have to stop here.
    handler();
  } catch (const std::exception& error) {
    GetDialogs().ErrorReport(error.what());
  }
}

TActionList::TActionList(QList<QIcon> images, QObject* parent) : QObject(parent), images_(std::move(images)) {
  // The commands' states are refreshed whenever the main thread's event queue
  // has run dry, just before the thread waits for the next event.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(thread())) {
    // Without a dispatcher, as before the application object exists, nothing is connected and only
    // direct calls of UpdateActions refresh the states.
    idle_ = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TActionList::UpdateActions);
  }
}

TActionList::~TActionList() { disconnect(idle_); }

QAction* TActionList::Add(const QString& name, const QString& caption, int imageIndex, Handler execute,
                          UpdateHandler update) {
  // The list is the action's parent and deletes it with itself.
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  if (imageIndex >= 0 && imageIndex < images_.size()) action->setIcon(images_.at(imageIndex));
  if (!execute) {
    action->setEnabled(false);  // and no update handler can enable it
  } else {
    if (update) updates_.emplace_back(action, std::move(update));
    connect(action, &QAction::triggered, this, [execute = std::move(execute)] { RunHandler(execute); });
  }
  actions_.push_back(action);
  return action;
}

void TActionList::UpdateActions() {
  for (auto& [action, update] : updates_) update(*action);
}

QAction* TActionList::Find(const QString& name) const {
  // With duplicate names the first action added wins; an unknown name gives null.
  for (QAction* action : actions_) {
    if (action->objectName() == name) return action;
  }
  return nullptr;
}

void BindButton(QAbstractButton& button, QAction& action) {
  auto sync = [&button, &action] {
    button.setText(action.text());
    button.setEnabled(action.isEnabled());
  };
  sync();
  // The receiver objects tie both connections to the lifetimes of button and action, so neither
  // lambda runs with a dangling reference.
  QObject::connect(&action, &QAction::changed, &button, sync);
  QObject::connect(&button, &QAbstractButton::clicked, &action, [&action] { action.trigger(); });
}

}  // namespace veridon
