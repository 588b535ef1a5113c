// A floor for the menu's start-up and memory: the menu's windows themselves,
// built from their layouts by the same toolkit with the same fonts and
// picture, started the same way and in the same order (the main window, the
// progress window shown at once, the defective-CD window hidden), but with
// none of the menu's work: no data archive, no verification, no handlers.
// What this program costs over the minimal Qt window is what the windows as
// designed cost; the menu can come close to it, not below it.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFont>

#include <memory>
#include <thread>

#include "app/autorun_main.h"
#include "verify/autorun_error.h"
#include "verify/autorun_status.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/ui/toolkit.h"

int main(int argc, char* argv[]) {
  veridon::qt::ClaimBackgroundPicture();
  std::jthread fontConfiguration([] {
    FcInit();
    veridon::qt::DecodeBackgroundPicture();
  });
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  veridon::ui::SetToolkit(std::make_unique<veridon::qt::QtToolkit>());
  fontConfiguration.join();
  veridon::ui::Toolkit& toolkit = veridon::ui::GetToolkit();
  const std::unique_ptr<veridon::ui::Form> main = toolkit.CreateForm(veridon::TfrmMain::Layout(), nullptr);
  const std::unique_ptr<veridon::ui::Form> progress = toolkit.CreateForm(veridon::TfrmStatusDialog::Layout(), nullptr);
  progress->Show();
  const std::unique_ptr<veridon::ui::Form> error = toolkit.CreateForm(veridon::TfrmError::Layout(), nullptr);
  main->Show();
  return QApplication::exec();
}
