/*
 * Puts the Win32 application, dialogs, shell and toolkit behind the platform's interfaces in one
 * call, which has to come before the first window is created.
 */
#include "platform/win32/win32_program.h"

#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/shell.h"
#include "platform/ui/toolkit.h"
#include "platform/win32/win32_application.h"
#include "platform/win32/win32_dialogs.h"
#include "platform/win32/win32_paint.h"
#include "platform/win32/win32_toolkit.h"

namespace veridon::win32 {

void InstallWin32Platform(std::string_view applicationTitle) {
  DeclareDpiAwareness();
  auto application = std::make_unique<Win32Application>();
  // The reference is taken before the move, because the toolkit needs the concrete Win32 type once
  // SetApplication owns the object.
  Win32Application& app = *application;
  // Installed applications are never destroyed, so the toolkit may keep it.
  SetApplication(std::move(application));
  SetDialogs(std::make_unique<Win32Dialogs>(std::string(applicationTitle)));
  SetShell(MakeSystemShell());
  ui::SetToolkit(MakeWin32Toolkit(app));
}

}  // namespace veridon::win32
