// The faults of a source tree that mastering refuses.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_file.h"

namespace veridon::edition {

// One or more faults of the source tree, each message (UTF-8) naming its file
// by its native name. what() is the messages one per line; a program prints
// each as a line of its own.
class EMasteringError : public std::runtime_error, public Utf8Message {
 public:
  explicit EMasteringError(const std::string& message) : EMasteringError(std::vector<std::string>{message}) {}
  explicit EMasteringError(std::vector<std::string> faults)
      : std::runtime_error(Joined(faults)), faults_(std::move(faults)) {}
  const std::vector<std::string>& Faults() const { return faults_; }

 private:
  static std::string Joined(const std::vector<std::string>& faults) {
    std::string text;
    for (const std::string& fault : faults) text += (text.empty() ? "" : "\n") + fault;
    return text;
  }
  std::vector<std::string> faults_;
};

}  // namespace veridon::edition
