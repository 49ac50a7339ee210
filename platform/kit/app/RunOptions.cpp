/*
 * Reads the run's settings from environment variables into a fresh RunOptions on each call,
 * throwing when KESTRIN_FRAMES is not a plain count.
 */
#include "kit/app/RunOptions.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/Error.hpp"

namespace nme {

namespace {
// An unset or empty variable, or exactly "0", is off; anything else, such as "1", "yes" or "00",
// is on.
bool flag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}
}  // namespace

RunOptions RunOptions::fromEnvironment() {
    RunOptions o;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Headless when asked for, or when neither DISPLAY nor WAYLAND_DISPLAY names a display; an
    // empty variable counts as unset.
    o.headless = flag("KESTRIN_HEADLESS") || ((!display || !*display) && (!wayland || !*wayland));
    if (const char* f = std::getenv("KESTRIN_FRAMES"); f && *f) {
        // Anything but a count would silently run for ever.
        char* end = nullptr;
        errno = 0;
        long n = std::strtol(f, &end, 10);
        // The first-character test refuses what strtol would take: "-5" and " 5" throw, "12x"
        // throws because end stops at 'x', and "12" gives 12.
        if (!std::isdigit(static_cast<unsigned char>(*f)) || *end != 0 || errno == ERANGE)
            rt::throwError(rt::String(std::string("KESTRIN_FRAMES must be a number of frames, not '") + f + "'"));
        o.frames = n;
    }
    if (const char* s = std::getenv("KESTRIN_SNAPSHOT")) o.snapshot = s;
    o.virtualClock = flag("KESTRIN_VIRTUAL_CLOCK");
    return o;
}

}  // namespace nme
