#pragma once
// Ending the player from outside its script: SIGINT, SIGTERM, SIGHUP, the window's close, and
// standard output's reader going away (SIGPIPE). The first request ends the run with its normal
// teardown, after stopping the run's VMs where they run when the main thread is caught in a
// script; a second signal, or a run that has not ended kForcedEndMs after the first request,
// ends the process at once. Signals end it with 128 plus the signal's number (130, 143, 129,
// 141), the window's close with 0.
#include <functional>

namespace kestrin::startup {

class StopRequests {
public:
    // Installs the signal handlers (before the kit starts, so it keeps its own out) and the
    // thread that serves the requests. `endRun(status)` is called on the main thread.
    static void install(std::function<void(int)> endRun);
    // A request with status 0; asking again changes nothing.
    static void windowClosed();
    // True once the end was asked for.
    static bool requested();

    static constexpr int kForcedEndMs = 3000;
};

}  // namespace kestrin::startup
