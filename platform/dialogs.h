// Modal message boxes with a single "OK" button.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veridon {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // Error icon, title and text (Windows-1252).
  virtual void ErrorBox(std::string_view title, std::string_view text) = 0;
  // Information icon.
  virtual void InformationBox(std::string_view title, std::string_view text) = 0;
  // The application's report of an error that no handler caught: the error's
  // text, titled with the application title; the program goes on.
  virtual void ErrorReport(std::string_view text) = 0;
};

Dialogs& GetDialogs();
void SetDialogs(std::unique_ptr<Dialogs> dialogs);  // default: writes to stderr

class RecordingDialogs : public Dialogs {
 public:
  struct Box {
    std::string kind;  // "error", "information", "report"
    std::string title;
    std::string text;
  };
  void ErrorBox(std::string_view title, std::string_view text) override;
  void InformationBox(std::string_view title, std::string_view text) override;
  void ErrorReport(std::string_view text) override;
  std::vector<Box> boxes;
};

}  // namespace veridon
