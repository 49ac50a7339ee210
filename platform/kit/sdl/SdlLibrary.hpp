#pragma once
// SDL, opened the first time a run needs it: a window, sound, the desktop's clipboard. Linked at
// start, SDL and the libraries behind it (some thirty-five: sound servers, X and Wayland input,
// D-Bus, decoders) cost every run several milliseconds in the dynamic loader, so a headless run
// that shows, plays and asks nothing never loads it. Its headers give the types only.
#include <SDL.h>

#include <string>

namespace nme::sdl {

#define KESTRIN_SDL_CALLS(X)                            \
    X(init, SDL_Init)                                   \
    X(quit, SDL_Quit)                                   \
    X(initSubSystem, SDL_InitSubSystem)                 \
    X(quitSubSystem, SDL_QuitSubSystem)                 \
    X(wasInit, SDL_WasInit)                             \
    X(getError, SDL_GetError)                           \
    X(setHint, SDL_SetHint)                             \
    X(free, SDL_free)                                   \
    X(pollEvent, SDL_PollEvent)                         \
    X(waitEventTimeout, SDL_WaitEventTimeout)           \
    X(pushEvent, SDL_PushEvent)                         \
    X(registerEvents, SDL_RegisterEvents)               \
    X(getModState, SDL_GetModState)                     \
    X(createWindow, SDL_CreateWindow)                   \
    X(destroyWindow, SDL_DestroyWindow)                 \
    X(getWindowPosition, SDL_GetWindowPosition)         \
    X(setWindowTitle, SDL_SetWindowTitle)               \
    X(setWindowSize, SDL_SetWindowSize)                 \
    X(setWindowPosition, SDL_SetWindowPosition)         \
    X(setWindowFullscreen, SDL_SetWindowFullscreen)     \
    X(glSetAttribute, SDL_GL_SetAttribute)              \
    X(glCreateContext, SDL_GL_CreateContext)            \
    X(glDeleteContext, SDL_GL_DeleteContext)            \
    X(glMakeCurrent, SDL_GL_MakeCurrent)                \
    X(glSetSwapInterval, SDL_GL_SetSwapInterval)        \
    X(glSwapWindow, SDL_GL_SwapWindow)                  \
    X(showCursor, SDL_ShowCursor)                       \
    X(createSystemCursor, SDL_CreateSystemCursor)       \
    X(setCursor, SDL_SetCursor)                         \
    X(freeCursor, SDL_FreeCursor)                       \
    X(getNumVideoDisplays, SDL_GetNumVideoDisplays)     \
    X(getDisplayDPI, SDL_GetDisplayDPI)                 \
    X(getCurrentDisplayMode, SDL_GetCurrentDisplayMode) \
    X(setClipboardText, SDL_SetClipboardText)           \
    X(getClipboardText, SDL_GetClipboardText)           \
    X(rwFromConstMem, SDL_RWFromConstMem)               \
    X(getMemoryFunctions, SDL_GetMemoryFunctions)       \
    X(setMemoryFunctions, SDL_SetMemoryFunctions)

struct Calls {
#define KESTRIN_SDL_FIELD(field, symbol) decltype(&::symbol) field = nullptr;
    KESTRIN_SDL_CALLS(KESTRIN_SDL_FIELD)
#undef KESTRIN_SDL_FIELD
};

// The runtime library by its soname, as the dynamic loader would have found it.
inline constexpr const char* kLibraryFile = "libSDL2-2.0.so.0";

// Opens the shared object `file` and finds every call in it; null with the reason in `why`.
const Calls* load(const char* file, std::string& why);

// The process's SDL, opened once; null (with the reason in *why) when it cannot be.
const Calls* open(const char** why = nullptr);
// SDL when something opened it already, else null.
const Calls* ifOpen();
// SDL while its video part runs (a window is or was open), else null.
const Calls* video();
// The keyboard's modifier keys held (KMOD_*); none while SDL is not open.
int modifierState();

}  // namespace nme::sdl
