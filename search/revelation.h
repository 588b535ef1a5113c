// Opening a proclamation's revelation page from a result window.
#pragma once

#include <string_view>

namespace veridon {

// Opens the revelation page of number with OpenDocument; when no file exists
// at its path, shows message 64759 in an error box instead (the program goes on).
void OpenRevelationPage(std::string_view number);

}  // namespace veridon
