/*
 * Keeps the pointer's visibility and cursor name in one process-wide record guarded by a mutex,
 * and pushes them to SDL whenever its video calls are available. hide and show store the flag and
 * then call SDL directly. set_cursor checks the name, stores it and reapplies everything through
 * applyToDesktop, which also replaces the SDL cursor object it holds. Scripts reach these as
 * static methods and as a cursor property.
 */
#include "kit/ui/Mouse.hpp"

#include <mutex>

#include "kit/errors/Error.hpp"
#include "kit/sdl/SdlLibrary.hpp"
#include "kit/utils/StaticProperty.hpp"

namespace nme {

namespace {

struct Pointer {
    std::mutex lock;
    bool visible = true;
    rt::String cursor = rt::String("auto");
    SDL_Cursor* shape = nullptr;
};

Pointer& pointer() {
    // Created on the first call and never freed, so every caller shares the same record for the
    // rest of the process.
    static Pointer* p = new Pointer;
    return *p;
}

// "button" and "hand" share the hand shape and "ibeam" gets the text beam; any other name, "auto"
// and "arrow" included, falls back to the arrow.
SDL_SystemCursor systemCursor(const rt::String& name) {
    if (name == "button" || name == "hand") return SDL_SYSTEM_CURSOR_HAND;
    if (name == "ibeam") return SDL_SYSTEM_CURSOR_IBEAM;
    return SDL_SYSTEM_CURSOR_ARROW;
}

}  // namespace

void Mouse::hide() {
    {
        std::lock_guard<std::mutex> g(pointer().lock);
        pointer().visible = false;
    }
    // The flag is stored even when video is absent, so applyToDesktop can apply it later; the lock
    // is released before the SDL call.
    if (const sdl::Calls* video = sdl::video()) video->showCursor(SDL_DISABLE);
}

void Mouse::show() {
    {
        std::lock_guard<std::mutex> g(pointer().lock);
        pointer().visible = true;
    }
    if (const sdl::Calls* video = sdl::video()) video->showCursor(SDL_ENABLE);
}

bool Mouse::visible() {
    std::lock_guard<std::mutex> g(pointer().lock);
    return pointer().visible;
}

rt::String Mouse::get_cursor() {
    std::lock_guard<std::mutex> g(pointer().lock);
    return pointer().cursor;
}

void Mouse::set_cursor(const rt::String& cursor) {
    // The check runs before the lock is taken, so a refused name leaves the stored one unchanged.
    if (!(cursor == "auto" || cursor == "arrow" || cursor == "button" || cursor == "hand" || cursor == "ibeam"))
        throwKitError<ArgumentError>(2008, "Parameter cursor must be one of the accepted values.");
    {
        std::lock_guard<std::mutex> g(pointer().lock);
        pointer().cursor = cursor;
    }
    applyToDesktop();
}

void Mouse::applyToDesktop() {
    const sdl::Calls* video = sdl::video();
    if (!video) return;
    Pointer& p = pointer();
    // The lock is held across the SDL calls, so visibility and shape come from one consistent
    // snapshot.
    std::lock_guard<std::mutex> g(p.lock);
    video->showCursor(p.visible ? SDL_ENABLE : SDL_DISABLE);
    SDL_Cursor* shape = video->createSystemCursor(systemCursor(p.cursor));
    // If creation fails, the cursor set earlier stays active and is not freed.
    if (!shape) return;
    video->setCursor(shape);
    // The new cursor is installed before the old one is freed, so SDL never points at a released
    // cursor.
    if (p.shape) video->freeCursor(p.shape);
    p.shape = shape;
}

RT_REGISTER(Mouse, "nme.ui.Mouse", [](rt::ClassBuilder<Mouse>& b) {
    b.staticMethod<&Mouse::hide>("hide")
        .staticMethod<&Mouse::show>("show")
        .staticMethod<&Mouse::get_cursor>("get_cursor")
        .staticMethod<&Mouse::set_cursor>("set_cursor")
        .staticProperty<&Mouse::supportsCursor>("supportsCursor");
    // The getter and setter pair also becomes a plain cursor property, so the same name check
    // applies to assignment.
    addStaticProperty<&Mouse::get_cursor, &Mouse::set_cursor>(b.target(), "cursor");
});

}  // namespace nme
