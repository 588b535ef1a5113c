#include "platform/win32/win32_accessibility.h"

#include <objbase.h>
// The GUIDs of oleacc.h (the service's class and the property ids) are
// defined here, in this one file, so that no import library of oleacc is
// needed: the service comes from COM, and the program imports no DLL beyond
// Windows' own.
#include <initguid.h>
#include <oleacc.h>

#include <iterator>
#include <set>

namespace veridon::win32 {
namespace {

// The windows annotated so far, for clearing: the service keeps
// annotations beyond a window's life otherwise.
std::set<HWND>& Annotated() {
  static std::set<HWND> windows;
  return windows;
}

IAccPropServices* Service() {
  static IAccPropServices* service = [] {
    IAccPropServices* found = nullptr;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&found)))) {
      return static_cast<IAccPropServices*>(nullptr);
    }
    // Kept for the life of the process (released by nobody: the service
    // must outlive every window, also those destroyed at exit).
    return found;
  }();
  return service;
}

bool SetText(HWND window, const MSAAPROPID& property, const std::wstring& text) {
  IAccPropServices* service = Service();
  return service != nullptr &&
         SUCCEEDED(service->SetHwndPropStr(window, OBJID_CLIENT, CHILDID_SELF, property, text.c_str()));
}

}  // namespace

void StartAccessibility() {
  static const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  (void)com;
}

bool AnnotationAvailable() {
  IAccPropServices* service = Service();
  if (service == nullptr) return false;
  // A service that implements nothing (Wine's) is no service.
  static const bool works = [service] {
    HWND probe = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const bool ok = SUCCEEDED(service->SetHwndPropStr(probe, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, L"probe"));
    if (ok) service->ClearHwndProps(probe, OBJID_CLIENT, CHILDID_SELF, &PROPID_ACC_NAME, 1);
    DestroyWindow(probe);
    return ok;
  }();
  return works;
}

void Annotate(HWND window, const std::wstring& name, const std::wstring& description, AccessibleRole role) {
  if (window == nullptr || !AnnotationAvailable()) return;
  bool any = false;
  if (!name.empty()) any |= SetText(window, PROPID_ACC_NAME, name);
  if (!description.empty()) any |= SetText(window, PROPID_ACC_DESCRIPTION, description);
  if (role != AccessibleRole::Default) {
    VARIANT value = {};
    value.vt = VT_I4;
    value.lVal = static_cast<long>(role);
    any |= SUCCEEDED(Service()->SetHwndProp(window, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_ROLE, value));
  }
  if (any) Annotated().insert(window);
}

void AnnotateValue(HWND window, const std::wstring& value) {
  if (window == nullptr || !AnnotationAvailable()) return;
  if (SetText(window, PROPID_ACC_VALUE, value)) Annotated().insert(window);
  NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
}

void ClearAnnotations(HWND window) {
  const auto it = Annotated().find(window);
  if (it == Annotated().end()) return;
  Annotated().erase(it);
  static const MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_ROLE, PROPID_ACC_VALUE};
  if (IAccPropServices* service = Service()) {
    service->ClearHwndProps(window, OBJID_CLIENT, CHILDID_SELF, properties, static_cast<int>(std::size(properties)));
  }
}

void AnnounceAlert(HWND window) { NotifyWinEvent(EVENT_SYSTEM_ALERT, window, OBJID_CLIENT, CHILDID_SELF); }

void AnnounceListLine(HWND list, int index) {
  // MSAA numbers a list's items from 1.
  NotifyWinEvent(EVENT_OBJECT_SELECTION, list, OBJID_CLIENT, index + 1);
  NotifyWinEvent(EVENT_OBJECT_FOCUS, list, OBJID_CLIENT, index + 1);
}

}  // namespace veridon::win32
