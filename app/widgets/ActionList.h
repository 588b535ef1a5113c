// A window's commands as actions: each has a caption, a picture from the
// window's image list, an execute handler and optionally an update handler
// that sets its enabled state. An action without an execute handler stays
// disabled. Update handlers run each time the event queue has become empty.
#pragma once

#include <QAction>
#include <QIcon>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QAbstractButton;

namespace veridon {

// Runs a handler; an error it lets through is shown with the application's
// error report and the program goes on.
void RunHandler(const std::function<void()>& handler);

class TActionList : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void()>;
  using UpdateHandler = std::function<void(QAction&)>;

  // images: the pictures that imageIndex refers to (may be empty).
  explicit TActionList(QList<QIcon> images, QObject* parent = nullptr);
  ~TActionList() override;

  // imageIndex -1: no picture.
  QAction* Add(const QString& name, const QString& caption, int imageIndex, Handler execute,
               UpdateHandler update = {});

  // Runs every update handler once.
  void UpdateActions();

  const std::vector<QAction*>& Actions() const { return actions_; }
  QAction* Find(const QString& name) const;

 private:
  QList<QIcon> images_;
  std::vector<QAction*> actions_;
  std::vector<std::pair<QAction*, UpdateHandler>> updates_;
  QMetaObject::Connection idle_;
};

// Binds a button to an action: the button shows the action's caption and
// enabled state, follows their changes, and a click executes the action.
void BindButton(QAbstractButton& button, QAction& action);

}  // namespace veridon
