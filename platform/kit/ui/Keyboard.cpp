/*
 * Registers the key codes of NME_KEY_CODES as script constants of "nme.ui.Keyboard", plus the lock
 * states, read from SDL's modifier mask on each access.
 */
#include "kit/ui/Keyboard.hpp"

#include "kit/sdl/SdlLibrary.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

bool Keyboard::capsLock() { return (sdl::modifierState() & KMOD_CAPS) != 0; }
bool Keyboard::numLock() { return (sdl::modifierState() & KMOD_NUM) != 0; }

// Turns each list entry into a constant, e.g. b.constant("A", 65).
#define NME_KEY_REGISTER(name, code) b.constant(#name, code);
RT_REGISTER(Keyboard, "nme.ui.Keyboard", [](rt::ClassBuilder<Keyboard>& b) {
    NME_KEY_CODES(NME_KEY_REGISTER)
    b.staticProperty<&Keyboard::capsLock>("capsLock")
        .staticProperty<&Keyboard::numLock>("numLock")
        .staticMethod<&Keyboard::isAccessible>("isAccessible");
});
#undef NME_KEY_REGISTER

}  // namespace nme
