#include "StopSignals.h"

#include <csignal>

#include "engine/FileWriter.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void onStopSignal(int signal) { g_signal = signal; }

}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // SDL only puts its own handler (a quit event) where none is set, so this one
    // serves the window too.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write blocked on a pipe whose reader stopped gives up on the stop.
    engine::FileWriter::setStopCheck([] { return g_signal != 0; });
}

int stopSignal() { return g_signal; }
