// The program body that the Linux and the Windows entry share: the units'
// initialisation, the three windows in their order, the message loop and the
// end. The entry installs its platform (dialogs, application, shell, window
// toolkit) in between.
#pragma once

namespace veridon {

// What the units set up before the program body and before any window exists.
void InitialiseUnits();

// Creates the main window, the progress window and the defective-CD window,
// runs the message loop and ends the program; returns the exit code.
int RunProgram();

}  // namespace veridon
