// The window seam's Win32 toolkit: builds each window from its description
// (platform/ui/layout.h) with the controls of win32_controls.h and runs the
// message loop of the Windows program.
#pragma once

#include <memory>

#include "platform/ui/toolkit.h"
#include "platform/win32/win32_application.h"

namespace veridon::win32 {

// The application serves the main-thread calls and runs the loop; it must
// outlive the toolkit.
std::unique_ptr<ui::Toolkit> MakeWin32Toolkit(Win32Application& application);

// The window of a form that this toolkit made.
HWND NativeWindow(ui::Form& form);

}  // namespace veridon::win32
