#pragma once
// The player's template mode: reads the bundle's settings, loads the start script once, titles
// the window and runs the script in the one run view; its exit callback ends the process with
// the script's code, or runs the same text again 100 ms later in a fresh session.
#include <string>

#include "runtime/core/Dynamic.hpp"

namespace kestrin::startup {

class TemplateMode {
public:
    // The bundle folder as the user named it: start-up errors name files below it.
    static void setBundleLabel(const std::string& label);

    // Throws a one-line message when the settings or the start script are missing or unusable.
    static void start();

    // The run view's exit callback: (code, restart, console) as dynamic values.
    static rt::Dynamic exitHandler();
    static void onRunEnded(int code, bool restart, bool console);
    // Ends the run and then the process with `code`, also while a run is ending or a restart
    // is pending (a signal, the window's close).
    static void quit(int code);

    // Milliseconds between the end of a run and the restart.
    static constexpr double kRestartDelayMs = 100;
};

}  // namespace kestrin::startup
