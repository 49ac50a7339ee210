/*
 * Loads SDL's shared object once per process, on demand. open() triggers the load through the
 * late-loading holder, while ifOpen(), video() and modifierState() only look at what is already
 * loaded and never cause a load.
 */
#include "kit/sdl/SdlLibrary.hpp"

#include "kit/utils/LateLibrary.hpp"

namespace nme::sdl {

namespace {

const Calls* loadInstalled(std::string& why) { return load(kLibraryFile, why); }

LateCalls<Calls>& process() {
    static LateCalls<Calls>* calls = new LateCalls<Calls>(loadInstalled);  // used until the process ends
    return *calls;
}

}  // namespace

const Calls* load(const char* file, std::string& why) {
    return loadCallTable<Calls>(file, "SDL", why,
                                [](LateLibrary& library, Calls& table) { KESTRIN_SDL_CALLS(KESTRIN_FIND_LATE_CALL) });
}

const Calls* open(const char** why) { return process().get(why); }

const Calls* ifOpen() { return process().ifLoaded(); }

const Calls* video() {
    const Calls* sdl = ifOpen();
    // SDL that is loaded but has not initialised its video subsystem counts as no video.
    return sdl && sdl->wasInit(SDL_INIT_VIDEO) != 0 ? sdl : nullptr;
}

int modifierState() {
    const Calls* sdl = ifOpen();
    // When SDL is not loaded this answers with no modifiers rather than loading it just to ask.
    return sdl ? int(sdl->getModState()) : KMOD_NONE;
}

}  // namespace nme::sdl
