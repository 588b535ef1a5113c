#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include "platform/qt/qt_text.h"

namespace veridon {
namespace {

// Qt wraps a message only between words, so a very long word (a long typed
// number in a message) would make the box wider than the screen and cut it
// off. Such a word gets a break opportunity (a zero-width space) after every
// kLongWord characters, as the Windows message box breaks it.
constexpr int kLongWord = 40;

QString Wrappable(const QString& text) {
  QString out;
  int run = 0;
  for (const QChar c : text) {
    if (c.isSpace()) {
      run = 0;
    } else if (++run > kLongWord) {
      out += QChar(0x200B);
      run = 1;
    }
    out += c;
  }
  return out;
}

// The system's texts break their lines with a line feed followed by a
// carriage return; Qt would draw each of the two as a break of its own, with
// an empty line between the lines.
QString MessageText(std::string_view ansi) {
  QString text = AnsiToQString(ansi);
  text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
  return Wrappable(text);
}

void Show(QMessageBox::Icon icon, const QString& title, std::string_view text) {
  QMessageBox box(icon, title, MessageText(text), QMessageBox::Ok, QApplication::activeWindow());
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
