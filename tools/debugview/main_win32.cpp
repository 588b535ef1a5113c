// veridon-debugview.exe: shows the diagnostic messages that veridon.exe sends
// with OutputDebugString, one line each ("[process] text"), until it is ended
// (Ctrl+C, or its process killed). Under Wine, whose own debug output does not
// show those messages, scripts/debugview-windows runs it in the build's prefix.
#include <cstdio>
#include <exception>
#include <string>

#include "platform/debugwire.h"

int main() {
  try {
    veridon::DebugStringReceiver receiver;
    std::fprintf(stderr, "veridon-debugview: listening for OutputDebugString\n");
    std::fflush(stderr);
    for (;;) {
      const auto message = receiver.Receive(-1);
      if (!message) continue;
      const std::string line = "[" + std::to_string(message->pid) + "] " + message->text + "\n";
      if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) return 2;
    }
  } catch (const veridon::EDebugViewerRunning& e) {
    std::fprintf(stderr, "veridon-debugview: %s; it keeps the messages\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veridon-debugview: %s\n", e.what());
    return 1;
  }
}
