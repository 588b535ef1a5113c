// The message boxes of the program: QMessageBox with a single OK button.
#pragma once

#include "platform/dialogs.h"

namespace veridon {

class QtDialogs : public Dialogs {
 public:
  void ErrorBox(std::string_view title, std::string_view text) override;
  void InformationBox(std::string_view title, std::string_view text) override;
  // Titled with the application's display name (its title, "Veridon").
  void ErrorReport(std::string_view text) override;
};

}  // namespace veridon
