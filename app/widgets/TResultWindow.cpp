/*
 * Swallows Esc, which QDialog would turn into reject(); other keys pass through.
 */
#include "app/widgets/TResultWindow.h"

#include <QKeyEvent>

namespace veridon {

void TResultWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace veridon
