// The name that MSAA reports for a window's client object, as a screen
// reader asks for it (AccessibleObjectFromWindow, get_accName); `missing`
// when the window gives no accessible object.
#pragma once

#include <oleacc.h>

#include <string>

#include "platform/win32/win32.h"

namespace veridon::win32 {

inline std::wstring MsaaName(HWND hwnd, const wchar_t* missing = L"(none)") {
  IAccessible* object = nullptr;
  if (FAILED(AccessibleObjectFromWindow(hwnd, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                        reinterpret_cast<void**>(&object)))) {
    return missing;
  }
  VARIANT self = {};
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  std::wstring text;
  if (object->get_accName(self, &name) == S_OK && name != nullptr) text = name;
  if (name != nullptr) SysFreeString(name);
  object->Release();
  return text;
}

}  // namespace veridon::win32
