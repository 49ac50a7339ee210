/*
 * Builds zero-initialised SDL events shaped like real input and pushes each onto the process-wide
 * kit event queue, where the main loop's event step handles them as it handles SDL's own.
 */
#include "kit/app/InputInjection.hpp"

#include <cstring>

#include "kit/app/EventQueue.hpp"
#include "kit/app/KeyMap.hpp"

namespace nme::inject {

namespace {
void push(const SDL_Event& e) { EventQueue::process().push(e); }
const Uint8 kButtons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT};
}  // namespace

void mouseMove(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

void mouseButton(int button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    // Buttons outside 0 to 2 fall back to the left button; for example, button 5 gives
    // SDL_BUTTON_LEFT.
    e.button.button = kButtons[button >= 0 && button < 3 ? button : 0];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void mouseWheel(int delta) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = delta;
    push(e);
}

void key(bool down, int kitKeyCode, bool shift) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // A kit code with no SDL key gives key symbol 0.
    e.key.keysym.sym = sdlKeycodeOf(kitKeyCode);
    e.key.keysym.mod = shift ? KMOD_LSHIFT : KMOD_NONE;
    push(e);
}

void text(const std::string& utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // Copies at most the buffer size less one byte, and the zeroed event keeps the last byte as a
    // terminator, so longer text is cut short.
    std::strncpy(e.text.text, utf8.c_str(), sizeof e.text.text - 1);
    push(e);
}

void windowClose() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
}

}  // namespace nme::inject
