// veridon-debugview: shows the diagnostic channel's messages of every Veridon
// program of this user while it runs, one line each, until interrupted.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/debugwire.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))) {
    std::fprintf(stderr, "usage: veridon-debugview [SOCKET]\n"
                         "Prints the messages of the diagnostic channel until interrupted (Ctrl+C).\n");
    return 2;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the wait ends at once
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  try {
    const std::string path = argc == 2 ? std::string(argv[1]) : veridon::DebugSocketPath();
    veridon::DebugReceiver receiver(path);
    std::fprintf(stderr, "veridon-debugview: listening at %s\n", receiver.Path().c_str());
    while (gStop == 0) {
      const auto datagram = receiver.Receive(500);
      if (!datagram) continue;
      const std::string line = veridon::FormatDebugLine(*datagram) + "\n";
      std::fwrite(line.data(), 1, line.size(), stdout);
      std::fflush(stdout);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "veridon-debugview: %s\n", e.what());
    return 1;
  }
  return 0;
}
