#include "kit/app/RunOptions.hpp"

#include <cstdlib>
#include <cstring>

namespace nme {

namespace {
bool flag(const char* name) {
    const char* v = std::getenv(name);
    return v && *v && std::strcmp(v, "0") != 0;
}
}  // namespace

RunOptions RunOptions::fromEnvironment() {
    RunOptions o;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    o.headless = flag("KESTRIN_HEADLESS") || ((!display || !*display) && (!wayland || !*wayland));
    if (const char* f = std::getenv("KESTRIN_FRAMES"); f && *f) {
        char* end = nullptr;
        long n = std::strtol(f, &end, 10);
        if (end && *end == 0 && n >= 0) o.frames = n;
    }
    if (const char* s = std::getenv("KESTRIN_SNAPSHOT")) o.snapshot = s;
    o.virtualClock = flag("KESTRIN_VIRTUAL_CLOCK");
    return o;
}

}  // namespace nme
