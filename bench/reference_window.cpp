// The reference for the menu's start-up and memory: a minimal Qt program
// that shows one frameless 579 x 433 window and waits.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window(nullptr, Qt::FramelessWindowHint);
  window.setFixedSize(579, 433);
  window.show();
  return app.exec();
}
