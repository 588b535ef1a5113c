// A floor for the menu's start-up and memory: the menu's windows themselves,
// built from their layouts by the same toolkit with the same fonts and
// picture, started the same way and in the same order (the main window, the
// progress window shown at once, the defective-CD window hidden), but with
// none of the menu's work: no data archive, no verification, no handlers.
// What this program costs over the minimal Qt window is what the windows as
// designed cost; the menu can come close to it, not below it.
//
//   menu-window [--results FILE]
//
// With --results, Enter in the full-text field shows the full-text result
// window as the menu does (modal), its list filled with the lines of FILE
// (what a search would show): the floor of the memory after a search, without
// the search's data.
#include <fontconfig/fontconfig.h>

#include <QApplication>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "bench/menu_windows.h"
#include "search/SuchVolltext.h"
#include "platform/qt/qt_toolkit.h"
#include "platform/ui/toolkit.h"

int main(int argc, char* argv[]) {
#if defined(__GLIBC__)
  mallopt(M_ARENA_MAX, 1);  // as the menu does
#endif
  const char* results = argc == 3 && std::strcmp(argv[1], "--results") == 0 ? argv[2] : nullptr;
  veridon::qt::ClaimBackgroundPicture();
  std::jthread fontConfiguration([] {
    FcInit();
    veridon::qt::DecodeBackgroundPicture();
  });
  QApplication application(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  veridon::qt::SubstituteWindowsFonts();
  veridon::ui::SetToolkit(std::make_unique<veridon::qt::QtToolkit>());
  fontConfiguration.join();
  veridon::ui::Toolkit& toolkit = veridon::ui::GetToolkit();
  const veridon::bench::MenuWindows windows = veridon::bench::ShowMenuWindows(toolkit);
  veridon::ui::Form* const main = windows.main.get();
  std::unique_ptr<veridon::ui::Form> resultWindow;
  if (results != nullptr) {
    // Enter in the full-text field opens the result window, as a search there does.
    main->Get<veridon::ui::Edit>("SucheVolltext").OnKeyPress = [&](char key) {
      if (key != 13 || resultWindow) return;
      resultWindow = toolkit.CreateForm(veridon::TfrmSuchVolltext::Layout(), main);
      auto& list = resultWindow->Get<veridon::ui::ListBox>("BegriffBox");
      std::ifstream lines(results);
      for (std::string line; std::getline(lines, line);) list.Add(line);
      list.SetItemIndex(-1);
      resultWindow->ShowModal();
    };
  }
  return QApplication::exec();
}
