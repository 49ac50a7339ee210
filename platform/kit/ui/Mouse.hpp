#pragma once
// nme.ui.Mouse: the pointer's visibility and shape (a MouseCursor name). Both are remembered
// and applied to SDL's pointer while its video part runs.
#include "runtime/core/Dynamic.hpp"

namespace nme {

class Mouse : public rt::Object {
    RT_CLASS(Mouse)
public:
    static void hide();
    static void show();
    static bool visible();
    static rt::String get_cursor();
    // "auto", "arrow", "button", "hand" or "ibeam"; any other name is refused.
    static void set_cursor(const rt::String& cursor);
    static bool supportsCursor() { return true; }
    // Applies the remembered visibility and shape to SDL's pointer; the window calls it once
    // it exists, for what a script set before.
    static void applyToDesktop();
};

}  // namespace nme
