/*
 * Keeps every keyboard key code in one X-macro list, NME_KEY_CODES, which takes a macro of (name,
 * code) and applies it to each entry in turn. Expanded here, it gives C++ constants in nme::key;
 * expanded in Keyboard.cpp, it gives the script constants of nme.ui.Keyboard, so a code added to
 * the list reaches both. Letters and top-row digits use their uppercase ASCII codes (A is 65,
 * NUMBER_0 is 48). Keyboard itself holds no state and has only static members.
 */
#pragma once
// nme.ui.Keyboard: the key codes of keyboard events, for scripts and for the kit's own key
// mapping (nme::key::A ...), from one list.
#include "runtime/core/Object.hpp"

// NME_KEY(name, code) for each of the 99 key codes.
#define NME_KEY_CODES(NME_KEY)    \
    NME_KEY(A, 65)                \
    NME_KEY(B, 66)                \
    NME_KEY(C, 67)                \
    NME_KEY(D, 68)                \
    NME_KEY(E, 69)                \
    NME_KEY(F, 70)                \
    NME_KEY(G, 71)                \
    NME_KEY(H, 72)                \
    NME_KEY(I, 73)                \
    NME_KEY(J, 74)                \
    NME_KEY(K, 75)                \
    NME_KEY(L, 76)                \
    NME_KEY(M, 77)                \
    NME_KEY(N, 78)                \
    NME_KEY(O, 79)                \
    NME_KEY(P, 80)                \
    NME_KEY(Q, 81)                \
    NME_KEY(R, 82)                \
    NME_KEY(S, 83)                \
    NME_KEY(T, 84)                \
    NME_KEY(U, 85)                \
    NME_KEY(V, 86)                \
    NME_KEY(W, 87)                \
    NME_KEY(X, 88)                \
    NME_KEY(Y, 89)                \
    NME_KEY(Z, 90)                \
    NME_KEY(NUMBER_0, 48)         \
    NME_KEY(NUMBER_1, 49)         \
    NME_KEY(NUMBER_2, 50)         \
    NME_KEY(NUMBER_3, 51)         \
    NME_KEY(NUMBER_4, 52)         \
    NME_KEY(NUMBER_5, 53)         \
    NME_KEY(NUMBER_6, 54)         \
    NME_KEY(NUMBER_7, 55)         \
    NME_KEY(NUMBER_8, 56)         \
    NME_KEY(NUMBER_9, 57)         \
    NME_KEY(NUMPAD_0, 96)         \
    NME_KEY(NUMPAD_1, 97)         \
    NME_KEY(NUMPAD_2, 98)         \
    NME_KEY(NUMPAD_3, 99)         \
    NME_KEY(NUMPAD_4, 100)        \
    NME_KEY(NUMPAD_5, 101)        \
    NME_KEY(NUMPAD_6, 102)        \
    NME_KEY(NUMPAD_7, 103)        \
    NME_KEY(NUMPAD_8, 104)        \
    NME_KEY(NUMPAD_9, 105)        \
    NME_KEY(F1, 112)              \
    NME_KEY(F2, 113)              \
    NME_KEY(F3, 114)              \
    NME_KEY(F4, 115)              \
    NME_KEY(F5, 116)              \
    NME_KEY(F6, 117)              \
    NME_KEY(F7, 118)              \
    NME_KEY(F8, 119)              \
    NME_KEY(F9, 120)              \
    NME_KEY(F10, 121)             \
    NME_KEY(F11, 122)             \
    NME_KEY(F12, 123)             \
    NME_KEY(F13, 124)             \
    NME_KEY(F14, 125)             \
    NME_KEY(F15, 126)             \
    NME_KEY(BACKSPACE, 8)         \
    NME_KEY(TAB, 9)               \
    NME_KEY(ENTER, 13)            \
    NME_KEY(COMMAND, 15)          \
    NME_KEY(SHIFT, 16)            \
    NME_KEY(CONTROL, 17)          \
    NME_KEY(ALTERNATE, 18)        \
    NME_KEY(CAPS_LOCK, 20)        \
    NME_KEY(NUMPAD, 21)           \
    NME_KEY(ESCAPE, 27)           \
    NME_KEY(SPACE, 32)            \
    NME_KEY(PAGE_UP, 33)          \
    NME_KEY(PAGE_DOWN, 34)        \
    NME_KEY(END, 35)              \
    NME_KEY(HOME, 36)             \
    NME_KEY(LEFT, 37)             \
    NME_KEY(UP, 38)               \
    NME_KEY(RIGHT, 39)            \
    NME_KEY(DOWN, 40)             \
    NME_KEY(INSERT, 45)           \
    NME_KEY(DELETE, 46)           \
    NME_KEY(NUMPAD_MULTIPLY, 106) \
    NME_KEY(NUMPAD_ADD, 107)      \
    NME_KEY(NUMPAD_ENTER, 108)    \
    NME_KEY(NUMPAD_SUBTRACT, 109) \
    NME_KEY(NUMPAD_DECIMAL, 110)  \
    NME_KEY(NUMPAD_DIVIDE, 111)   \
    NME_KEY(SEMICOLON, 186)       \
    NME_KEY(EQUAL, 187)           \
    NME_KEY(COMMA, 188)           \
    NME_KEY(MINUS, 189)           \
    NME_KEY(PERIOD, 190)          \
    NME_KEY(SLASH, 191)           \
    NME_KEY(BACKQUOTE, 192)       \
    NME_KEY(LEFTBRACKET, 219)     \
    NME_KEY(BACKSLASH, 220)       \
    NME_KEY(RIGHTBRACKET, 221)    \
    NME_KEY(QUOTE, 222)

namespace nme {

namespace key {
// Each entry becomes an inline constexpr int, e.g. NME_KEY(A, 65) gives inline constexpr int A =
// 65. Being inline, every file that includes this header shares one definition, and being
// constexpr, the codes can serve as case labels.
#define NME_KEY_CONSTANT(name, code) inline constexpr int name = code;
// The helper macro is undefined right after, so its name does not reach files that include this
// header.
NME_KEY_CODES(NME_KEY_CONSTANT)
#undef NME_KEY_CONSTANT
}  // namespace key

// Exposed to scripts as nme.ui.Keyboard by the registration in Keyboard.cpp; it has no instance
// state.
class Keyboard : public rt::Object {
    RT_CLASS(Keyboard)
public:
    // Whether the lock keys are on (false where no keyboard state is known).
    static bool capsLock();
    // Each call asks sdl::modifierState() afresh and tests one bit of it.
    static bool numLock();
    // Always false; registered for scripts as a static method.
    static bool isAccessible() { return false; }
};

}  // namespace nme
