/*
 * Translates between SDL key symbols and the kit's key codes. Letters, digits, function keys and
 * keypad digits map by arithmetic over their ranges, and the remaining keys go through one table
 * that is searched in order in both directions.
 */
#include "kit/app/KeyMap.hpp"

#include <SDL_keycode.h>

#include <cctype>

namespace nme {

namespace {

struct Entry {
    int sdl, kit, charCode, location;
};

const Entry kTable[] = {
    {SDLK_RETURN, 13, 13, 0},
    {SDLK_KP_ENTER, 13, 13, 3},
    {SDLK_ESCAPE, 27, 27, 0},
    {SDLK_SPACE, 32, 32, 0},
    {SDLK_TAB, 9, 9, 0},
    {SDLK_BACKSPACE, 8, 8, 0},
    {SDLK_DELETE, 46, 127, 0},
    {SDLK_INSERT, 45, 0, 0},
    {SDLK_HOME, 36, 0, 0},
    {SDLK_END, 35, 0, 0},
    {SDLK_PAGEUP, 33, 0, 0},
    {SDLK_PAGEDOWN, 34, 0, 0},
    {SDLK_LEFT, 37, 0, 0},
    {SDLK_UP, 38, 0, 0},
    {SDLK_RIGHT, 39, 0, 0},
    {SDLK_DOWN, 40, 0, 0},
    {SDLK_LSHIFT, 16, 0, 1},
    {SDLK_RSHIFT, 16, 0, 2},
    {SDLK_LCTRL, 17, 0, 1},
    {SDLK_RCTRL, 17, 0, 2},
    {SDLK_LALT, 18, 0, 1},
    {SDLK_RALT, 18, 0, 2},
    {SDLK_CAPSLOCK, 20, 0, 0},
    {SDLK_SEMICOLON, 186, ';', 0},
    {SDLK_EQUALS, 187, '=', 0},
    {SDLK_COMMA, 188, ',', 0},
    {SDLK_MINUS, 189, '-', 0},
    {SDLK_PERIOD, 190, '.', 0},
    {SDLK_SLASH, 191, '/', 0},
    {SDLK_BACKQUOTE, 192, '`', 0},
    {SDLK_LEFTBRACKET, 219, '[', 0},
    {SDLK_BACKSLASH, 220, '\\', 0},
    {SDLK_RIGHTBRACKET, 221, ']', 0},
    {SDLK_QUOTE, 222, '\'', 0},
    {SDLK_KP_MULTIPLY, 106, '*', 3},
    {SDLK_KP_PLUS, 107, '+', 3},
    {SDLK_KP_MINUS, 109, '-', 3},
    {SDLK_KP_PERIOD, 110, '.', 3},
    {SDLK_KP_DIVIDE, 111, '/', 3},
};

}  // namespace

KitKey kitKeyOf(int sdl, bool shift) {
    // SDL letter symbols are lowercase ASCII, so 'a' gives key code 65 with character 'a', or 'A'
    // when shift is held.
    if (sdl >= SDLK_a && sdl <= SDLK_z) return {65 + (sdl - SDLK_a), shift ? 'A' + (sdl - SDLK_a) : sdl, 0};
    // Digits keep their own symbol as the character, whatever the shift state.
    if (sdl >= SDLK_0 && sdl <= SDLK_9) return {48 + (sdl - SDLK_0), sdl, 0};
    if (sdl >= SDLK_F1 && sdl <= SDLK_F12) return {112 + (sdl - SDLK_F1), 0, 0};
    // Keypad digits 1 to 9 take codes 97 to 105 at location 3; keypad 0 takes 96 on the next line.
    if (sdl >= SDLK_KP_1 && sdl <= SDLK_KP_9) return {97 + (sdl - SDLK_KP_1), '1' + (sdl - SDLK_KP_1), 3};
    if (sdl == SDLK_KP_0) return {96, '0', 3};
    for (const Entry& e : kTable)
        if (e.sdl == sdl) return {e.kit, e.charCode, e.location};
    // Any other key gets key code 0 and keeps its symbol as the character only when it is
    // printable ASCII, so SDLK_HASH gives '#'.
    return {0, sdl > 0 && sdl < 128 && std::isprint(sdl) ? sdl : 0, 0};
}

int sdlKeycodeOf(int kit) {
    if (kit >= 65 && kit <= 90) return SDLK_a + (kit - 65);
    if (kit >= 48 && kit <= 57) return SDLK_0 + (kit - 48);
    if (kit >= 112 && kit <= 123) return SDLK_F1 + (kit - 112);
    // Several entries share a kit code (Return and keypad Enter, left and right modifiers), and
    // the first match wins, so 16 gives SDLK_LSHIFT. Keypad codes 96 to 105 are not mapped back
    // and give 0.
    for (const Entry& e : kTable)
        if (e.kit == kit) return e.sdl;
    return 0;
}

}  // namespace nme
