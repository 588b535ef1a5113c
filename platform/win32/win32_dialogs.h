// The modal message boxes of the Windows program, by MessageBoxW.
#pragma once

#include <string>

#include "platform/dialogs.h"

namespace veridon {

class Win32Dialogs : public Dialogs {
 public:
  // The error report is titled with the application title.
  explicit Win32Dialogs(std::string applicationTitle) : title_(std::move(applicationTitle)) {}
  void ErrorBox(std::string_view title, std::string_view text) override;
  void InformationBox(std::string_view title, std::string_view text) override;
  void ErrorReport(std::string_view text) override;

 private:
  std::string title_;
};

}  // namespace veridon
