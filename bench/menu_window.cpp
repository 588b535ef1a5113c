// A floor for the menu's start-up and memory: the menu's main window itself,
// built from its layout by the same toolkit with the same fonts and picture
// and started the same way, but with none of the menu's work (no data
// archive, no verification, no progress or defective-CD window). What this
// program costs over the minimal Qt window is what the window as designed
// costs; the menu can come close to it, not below it.
#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFont>

#include <memory>
#include <thread>

#include "app/autorun_main.h"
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
  const std::unique_ptr<veridon::ui::Form> form =
      veridon::ui::GetToolkit().CreateForm(veridon::TfrmMain::Layout(), nullptr);
  form->Show();
  return QApplication::exec();
}
