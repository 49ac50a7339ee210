#pragma once
// nme.system.Capabilities: what the machine and the player are. Screen figures come from SDL
// once its video part runs; before that (and when headless) they are the conventional 96 DPI
// and a 1024 x 768 screen.
#include "runtime/core/Dynamic.hpp"

namespace nme {

class Capabilities : public rt::Object {
    RT_CLASS(Capabilities)
public:
    static double screenDPI();
    static double screenResolutionX();
    static double screenResolutionY();
    static double pixelAspectRatio() { return 1; }
    static rt::String os();
    // The user's language as "en" or "zh-CN" (from LANGUAGE, LC_ALL, LC_MESSAGES or LANG).
    static rt::String language();
    static rt::String version() { return rt::String("LNX 1,0,0,0"); }
    static rt::String playerType() { return rt::String("Desktop"); }
    static rt::String manufacturer() { return rt::String("Kestrin Linux"); }
    static rt::String cpuArchitecture();
    static bool isDebugger() { return false; }
    static bool hasAudio() { return true; }
};

// The language code of a locale name ("de_AT.UTF-8" -> "de", "zh_CN" -> "zh-CN", "C" -> "en").
rt::String languageOfLocale(const char* locale);

}  // namespace nme
