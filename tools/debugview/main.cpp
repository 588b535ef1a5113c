// veridon-debugview: shows the diagnostic channel's messages of every Veridon
// program of this user while it runs, one line each, until interrupted.
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/ansi.h"
#include "platform/debugwire.h"
#include "tools/cli/cli.h"

namespace {

volatile std::sig_atomic_t gStop = 0;

void OnSignal(int) { gStop = 1; }

}  // namespace

int main(int argc, char** argv) {
  namespace cli = veridon::cli;
  cli::Program program("veridon-debugview",
                       "Prints the diagnostic messages of the Veridon programs of this user (time, process, "
                       "channel, kind, text and data), one line each, until interrupted (Ctrl+C, SIGTERM, or "
                       "its terminal closed). Only one viewer listens at a time; a second one refuses.",
                       "[SOCKET]");
  std::string socket;
  program.Top().OptionalArgument("SOCKET", socket,
                                 "the socket to listen at (default: debugview.sock in the user's temporary folder)");
  if (const auto status = program.Parse(argc, argv)) return *status;

  // The wait for a datagram ends at least twice a second, so the flag is
  // seen soon also where a signal does not cut the wait short. Each of these
  // ends the viewer as Ctrl+C does, its socket removed: SIGHUP comes when the
  // terminal it runs in is closed.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnSignal);
  try {
    const std::string path = socket.empty() ? veridon::DebugSocketPath() : socket;
    veridon::DebugReceiver receiver(path);
    std::fprintf(stderr, "veridon-debugview: listening at %s\n", receiver.Path().c_str());
    while (gStop == 0) {
      const auto datagram = receiver.Receive(500);
      if (!datagram) continue;
      if (!cli::WriteOutput(program, veridon::FormatDebugLine(*datagram) + "\n")) return cli::kExitTrouble;
    }
  } catch (const veridon::EDebugViewerRunning& e) {
    program.PrintError(veridon::AnsiToUtf8(e.what()) + "; it keeps the channel");
    return cli::kExitFailure;
  } catch (const std::exception& e) {
    program.PrintError(veridon::AnsiToUtf8(e.what()));
    return cli::kExitFailure;
  }
  return cli::kExitSuccess;
}
