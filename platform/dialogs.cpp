/*
 * Keeps one process-wide Dialogs object through which message boxes are shown, initially one that
 * writes to stderr. SetDialogs swaps in another implementation, such as the recording one, which
 * stores the boxes for later inspection.
 */
#include "platform/dialogs.h"

#include <cstdio>

#include "platform/ansi.h"

namespace veridon {
namespace {

// Without a window system the boxes are written to stderr, one line each.
class StderrDialogs : public Dialogs {
 public:
  void ErrorBox(std::string_view title, std::string_view text) override { Write("Error", title, text); }
  void InformationBox(std::string_view title, std::string_view text) override {
    Write("Information", title, text);
  }
  void ErrorReport(std::string_view text) override { Write("Error", "Veridon", text); }

 private:
  static void Write(std::string_view kind, std::string_view title, std::string_view text) {
    // Built whole and written by one fwrite call, so the parts of a line stay together.
    const std::string line =
        std::string(kind) + " [" + AnsiToUtf8(title) + "]: " + AnsiToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
};

// Never deleted, so boxes still work while static objects are being destroyed.
std::unique_ptr<Dialogs>& Installed() {
  static auto* dialogs = new std::unique_ptr<Dialogs>(std::make_unique<StderrDialogs>());
  return *dialogs;
}

}  // namespace

// The reference is valid only until SetDialogs installs a replacement, which destroys the old
// object.
Dialogs& GetDialogs() { return *Installed(); }

void SetDialogs(std::unique_ptr<Dialogs> dialogs) {
  // Null is ignored, so GetDialogs always has an object to return.
  if (dialogs) Installed() = std::move(dialogs);
}

void RecordingDialogs::ErrorBox(std::string_view title, std::string_view text) {
  boxes.push_back({"error", std::string(title), std::string(text)});
}
void RecordingDialogs::InformationBox(std::string_view title, std::string_view text) {
  boxes.push_back({"information", std::string(title), std::string(text)});
}
void RecordingDialogs::ErrorReport(std::string_view text) { boxes.push_back({"report", {}, std::string(text)}); }

}  // namespace veridon
