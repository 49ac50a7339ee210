#pragma once
// The player's road from the process entry to the kit's loop: the application's identity and
// asset list, the bundle as the working folder, and the one main window.
#include <string>

#include "runtime/core/String.hpp"

namespace kestrin::startup {

class ApplicationMain {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    static constexpr double kFrameRate = 60;
    static constexpr int kBackground = 0xffffff;
    static constexpr const char* kTitle = "Kestrin";

    // Plays the bundle in `bundle` until the run ends; returns the exit code. Throws the
    // start-up error when the bundle cannot be played.
    static int main(const std::string& bundle);

    // A start-up error found inside the kit's loop: the loop ends and main throws it.
    static void fail(const rt::String& message);

private:
    static void enterBundle(const std::string& bundle);
    static void registerAssets();
};

}  // namespace kestrin::startup
