/*
 * Answers Capabilities' queries from SDL's first display, from uname and from the locale
 * variables. It falls back to fixed values whenever a source is missing or fails, and registers
 * every static property with the script runtime.
 */
#include "kit/system/Capabilities.hpp"

#include <sys/utsname.h>

#include <cstdlib>
#include <string>

#include "kit/sdl/SdlLibrary.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

namespace {

// SDL while a window's video part runs with a display to ask about.
const sdl::Calls* display() {
    const sdl::Calls* video = sdl::video();
    // At least one display is required, since every query below asks about display 0.
    return video && video->getNumVideoDisplays() > 0 ? video : nullptr;
}

}  // namespace

double Capabilities::screenDPI() {
    float ddpi = 0, hdpi = 0, vdpi = 0;
    const sdl::Calls* video = display();
    // Only the horizontal DPI is used. A failed call or a value of zero or less falls back to 96.
    if (video && video->getDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 0) return double(hdpi);
    return 96;
}

double Capabilities::screenResolutionX() {
    SDL_DisplayMode mode;
    const sdl::Calls* video = display();
    if (video && video->getCurrentDisplayMode(0, &mode) == 0) return mode.w;
    return 1024;
}

double Capabilities::screenResolutionY() {
    SDL_DisplayMode mode;
    const sdl::Calls* video = display();
    if (video && video->getCurrentDisplayMode(0, &mode) == 0) return mode.h;
    return 768;
}

rt::String Capabilities::os() {
    utsname u;
    // When uname fails the answer is just "Linux"; otherwise it is sysname and release joined by
    // one space.
    if (uname(&u) != 0) return rt::String("Linux");
    return rt::String(std::string(u.sysname) + " " + u.release);
}

rt::String Capabilities::cpuArchitecture() {
    utsname u;
    if (uname(&u) != 0) return rt::String("x86");
    std::string m = u.machine;
    // Only machine names starting with "arm" or "aarch" report ARM, such as aarch64 or armv7l;
    // every other name, x86_64 included, reports x86.
    return rt::String(m.rfind("arm", 0) == 0 || m.rfind("aarch", 0) == 0 ? "ARM" : "x86");
}

rt::String languageOfLocale(const char* locale) {
    std::string s = locale ? locale : "";
    // Cuts at the first '.', '@' or ':', dropping codeset, modifier or list tail: "de_AT.UTF-8" ->
    // "de_AT", "en_US:fr" -> "en_US". With none present the whole name stays.
    s = s.substr(0, s.find_first_of(".@:"));
    if (s.empty() || s == "C" || s == "POSIX") return rt::String("en");
    std::string lang = s.substr(0, s.find('_'));
    // Chinese and Portuguese keep their region, as scripts tell those apart.
    if ((lang == "zh" || lang == "pt") && s.size() > 3 && s[2] == '_') return rt::String(lang + "-" + s.substr(3));
    return rt::String(lang);
}

rt::String Capabilities::language() {
    // The variables are tried in this order and the first one set and non-empty wins. For example,
    // LANGUAGE="fr:de" gives "fr" even if LANG is set.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return languageOfLocale(v);
    return rt::String("en");
}

RT_REGISTER(Capabilities, "nme.system.Capabilities", [](rt::ClassBuilder<Capabilities>& b) {
    b.staticProperty<&Capabilities::screenDPI>("screenDPI")
        .staticProperty<&Capabilities::screenResolutionX>("screenResolutionX")
        .staticProperty<&Capabilities::screenResolutionY>("screenResolutionY")
        .staticProperty<&Capabilities::pixelAspectRatio>("pixelAspectRatio")
        .staticProperty<&Capabilities::os>("os")
        .staticProperty<&Capabilities::language>("language")
        .staticProperty<&Capabilities::version>("version")
        .staticProperty<&Capabilities::playerType>("playerType")
        .staticProperty<&Capabilities::manufacturer>("manufacturer")
        .staticProperty<&Capabilities::cpuArchitecture>("cpuArchitecture")
        .staticProperty<&Capabilities::isDebugger>("isDebugger")
        .staticProperty<&Capabilities::hasAudio>("hasAudio");
});

}  // namespace nme
