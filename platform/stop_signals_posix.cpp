/*
 * Points SIGINT and SIGTERM at a handler that stores true through g_stop, and sets SIGPIPE to be
 * ignored.
 */
#include "platform/stop_signals.h"

#include <csignal>

namespace {

std::atomic<bool>* g_stop = nullptr;

extern "C" void on_stop_signal(int) {
    if (g_stop) g_stop->store(true);
}

}  // namespace

void watch_stop_signals(std::atomic<bool>& stop) {
    // Set before the handlers are installed, so the first signal finds it.
    g_stop = &stop;
    struct sigaction action = {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void ignore_broken_pipes() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}
