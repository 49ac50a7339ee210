#pragma once
// Turns raw input (pointer moves, buttons, wheel, keys, text) into the kit's events: hit tests
// pick the target, over/out and rollOver/rollOut follow the pointer, clicks and double clicks
// are synthesised, keys go to the focused object and Tab moves the focus. The window feeds it
// from SDL; tests call it directly.
#include <vector>

#include "kit/display/InteractiveObject.hpp"

namespace nme {

class Stage;
class Sprite;

struct InputModifiers {
    bool shift = false, ctrl = false, alt = false, command = false;
};

class InputRouter {
public:
    enum Button { Left = 0, Middle = 1, Right = 2 };
    using Modifiers = InputModifiers;

    explicit InputRouter(Stage& stage) : stage_(stage) {}

    void mouseMove(double x, double y, const Modifiers& mods = {});
    void mouseButton(Button button, bool down, double x, double y, const Modifiers& mods = {});
    void mouseWheel(int delta, const Modifiers& mods = {});
    void mouseLeave();
    void key(bool down, int keyCode, int charCode, int location, const Modifiers& mods = {});
    void textInput(const rt::String& text);
    void activate(bool active);

    // Moves the focus along the tab order (backwards with shift).
    void tabFocus(bool backwards);
    std::vector<InteractiveObject*> tabOrder();

    void startDrag(Sprite* sprite, bool lockCenter, const std::optional<geom::Box>& bounds);
    void stopDrag(Sprite* sprite);
    bool isDragging() const { return bool(dragged_); }
    // Whether the pointer is over a button-mode sprite that asks for the hand cursor.
    bool wantsHandCursor() const;

    static constexpr double kDoubleClickMs = 500;

private:
    void send(InteractiveObject* target, const char* type, bool bubbles, InteractiveObject* related,
              const Modifiers& mods, int delta = 0, int clickCount = 0);
    // The same with the target's matrix to the stage already known.
    void sendWith(const geom::Affine& toStage, InteractiveObject* target, const char* type, bool bubbles,
                  InteractiveObject* related, const Modifiers& mods, int delta = 0, int clickCount = 0);
    void updateOver(InteractiveObject* target, const Modifiers& mods);
    void moveDragged();

    Stage& stage_;
    bool buttonDown_[3] = {false, false, false};
    // Weak: the stage owns this router and is often the object under the pointer.
    rt::WeakRef<InteractiveObject> over_;
    rt::WeakRef<InteractiveObject> pressed_[3];
    rt::WeakRef<InteractiveObject> lastClick_;
    double lastClickTime_ = -1e9;
    rt::Ref<DisplayObject> dragged_;
    double dragDX_ = 0, dragDY_ = 0;
    std::optional<geom::Box> dragBounds_;
};

}  // namespace nme
