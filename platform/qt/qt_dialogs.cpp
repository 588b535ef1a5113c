#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include "platform/qt/qt_text.h"

namespace veridon {
namespace {

void Show(QMessageBox::Icon icon, const QString& title, std::string_view text) {
  QMessageBox box(icon, title, AnsiToQString(text), QMessageBox::Ok, QApplication::activeWindow());
  box.setDefaultButton(QMessageBox::Ok);
  box.exec();
}

}  // namespace

void QtDialogs::ErrorBox(std::string_view title, std::string_view text) {
  Show(QMessageBox::Critical, AnsiToQString(title), text);
}

void QtDialogs::InformationBox(std::string_view title, std::string_view text) {
  Show(QMessageBox::Information, AnsiToQString(title), text);
}

void QtDialogs::ErrorReport(std::string_view text) {
  Show(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text);
}

}  // namespace veridon
