#include "search/revelation.h"

#include <string>

#include "app/autorun_resource.h"
#include "app/documents.h"
#include "app/proclamation.h"
#include "platform/cdpath.h"
#include "platform/dialogs.h"

namespace veridon {

void OpenRevelationPage(std::string_view number) {
  // RevelationPagePath gives no path for a number that would reach outside
  // its folder; that page is missing like any other.
  const std::string path = RevelationPagePath(number);
  if (path.empty() || !FileExists(path)) {
    GetDialogs().ErrorBox("Error", LoadResString(resAccessError));
    return;
  }
  OpenDocument(path);
}

}  // namespace veridon
