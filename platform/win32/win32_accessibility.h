// What assistive technology reads of the windows beyond their window texts:
// a name, a role, a description and a value handed to the system's own
// accessibility proxies (MSAA, and UI Automation through them) by dynamic
// annotation. The standard controls keep the proxies' behaviour (a list box's
// lines stay list items, an edit field's value its text); only what a window
// text cannot say is annotated. Where the system has no annotation service
// (Wine), nothing is annotated and the window texts speak alone.
#pragma once

#include <string>

#include "platform/win32/win32.h"

namespace veridon::win32 {

// The roles that the windows give their own controls and forms (the values
// of MSAA's ROLE_SYSTEM_*).
enum class AccessibleRole : long {
  Default = 0,        // the proxy's own: a window's class says it
  Alert = 0x08,       // ROLE_SYSTEM_ALERT
  Window = 0x09,      // ROLE_SYSTEM_WINDOW
  Client = 0x0A,      // ROLE_SYSTEM_CLIENT
  Dialog = 0x12,      // ROLE_SYSTEM_DIALOG
  Graphic = 0x28,     // ROLE_SYSTEM_GRAPHIC
  StaticText = 0x29,  // ROLE_SYSTEM_STATICTEXT
  Link = 0x1E,        // ROLE_SYSTEM_LINK
  ProgressBar = 0x30, // ROLE_SYSTEM_PROGRESSBAR
};

// COM for the main thread (the annotation service is a COM object). Called
// once by the toolkit before its first window; harmless when COM is already
// there.
void StartAccessibility();

// Annotates the client object of a window: each given text (empty: left to
// the proxy) and the role (Default: left to the proxy).
void Annotate(HWND window, const std::wstring& name, const std::wstring& description, AccessibleRole role);
// The value of a window's client object (a meter's "42%"), and the event
// that tells listening readers it changed.
void AnnotateValue(HWND window, const std::wstring& value);
// Removes a window's annotations; called before the window is destroyed.
void ClearAnnotations(HWND window);
// Tells listening readers that an alert window has appeared, so that they
// read it whatever has the focus.
void AnnounceAlert(HWND window);
// Tells listening readers that line `index` (0 first) of a focused list box
// is now selected and focused, where the program selected it in answer to a
// key (the list box itself tells of the lines its own keys move to).
void AnnounceListLine(HWND list, int index);
// Whether the system's annotation service was found (not under Wine 8).
bool AnnotationAvailable();

}  // namespace veridon::win32
