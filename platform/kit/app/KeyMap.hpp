#pragma once
// SDL key symbols to the kit's key codes, character codes and key locations, and back.
namespace nme {

struct KitKey {
    int keyCode = 0;
    int charCode = 0;
    int location = 0;  // 0 standard, 1 left, 2 right, 3 numeric keypad
};

KitKey kitKeyOf(int sdlKeycode, bool shift);
// The SDL key symbol of a kit key code (0 when there is none).
int sdlKeycodeOf(int kitKeyCode);

}  // namespace nme
