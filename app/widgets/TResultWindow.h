// The base of the search result windows: a modal dialog that closes only
// through its Close button or the system menu, not with Esc.
#pragma once

#include <QDialog>

class QKeyEvent;

namespace veridon {

class TResultWindow : public QDialog {
  Q_OBJECT
 public:
  using QDialog::QDialog;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace veridon
