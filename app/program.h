// The program body that the Linux and the Windows entry share: the units'
// initialisation, the three windows in their order, the message loop and the
// end. The entry installs its platform (dialogs, application, shell, window
// toolkit) in between.
#pragma once

#include <functional>

namespace veridon {

namespace ui {
class Form;
}

// Makes the CD root the current directory: the current directory when it
// holds the CD, else the program's own folder when that does (ChooseCdRoot).
// First of all, before anything reads a CD path.
void EnterCdRoot();

// What the units set up before the program body and before any window exists.
void InitialiseUnits();

// Creates the main window, the progress window and the defective-CD window,
// runs the message loop and ends the program; returns the exit code.
// mainWindowShown, if given, is told of the main window once it is shown,
// before the message loop runs.
int RunProgram(const std::function<void(ui::Form& mainWindow)>& mainWindowShown = {});

}  // namespace veridon
