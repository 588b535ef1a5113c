// The windows of the program on the recording toolkit (no Qt, no display):
// installs it with a recording application object for one test and removes
// both afterwards.
#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/recording/recording_toolkit.h"
#include "support/recording_application.h"

namespace veridon::test {

class RecordingWindows {
 public:
  RecordingWindows() {
    auto toolkit = std::make_unique<ui::RecordingToolkit>();
    toolkit_ = toolkit.get();
    previous_ = ui::SetToolkit(std::move(toolkit));
    auto app = std::make_unique<RecordingApplication>();
    app_ = app.get();
    SetApplication(std::move(app));
  }
  ~RecordingWindows() {
    SetApplication(MakeHeadlessApplication());
    ui::SetToolkit(std::move(previous_));
  }
  RecordingWindows(const RecordingWindows&) = delete;
  RecordingWindows& operator=(const RecordingWindows&) = delete;

  ui::RecordingToolkit& Toolkit() const { return *toolkit_; }
  RecordingApplication& App() const { return *app_; }

 private:
  ui::RecordingToolkit* toolkit_ = nullptr;
  RecordingApplication* app_ = nullptr;
  std::unique_ptr<ui::Toolkit> previous_;
};

// The recording control of a window's control pointer.
template <class T, class C>
T& Rec(C* control) {
  return dynamic_cast<T&>(*control);
}

}  // namespace veridon::test
