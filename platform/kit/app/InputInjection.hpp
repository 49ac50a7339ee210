#pragma once
// Input for tests, pushed through the kit's event queue so it takes the path of real input: the
// next frame's event step delivers it, in a headless run without SDL. Coordinates are stage pixels; buttons 0 left, 1
// middle, 2 right; keys by the kit's key codes.
#include <string>

namespace nme::inject {

void mouseMove(int x, int y);
void mouseButton(int button, bool down, int x, int y);
void mouseWheel(int delta);
void key(bool down, int kitKeyCode, bool shift = false);
void text(const std::string& utf8);
// The window's close button.
void windowClose();

}  // namespace nme::inject
