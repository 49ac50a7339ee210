#pragma once
// A display object that takes mouse, keyboard and focus input.
#include "kit/display/DisplayObject.hpp"

namespace nme {

class InteractiveObject : public DisplayObject {
    RT_CLASS(InteractiveObject)
public:
    explicit InteractiveObject(const char* typeName = "InteractiveObject") : DisplayObject(typeName) {}

    bool mouseEnabled = true;
    bool doubleClickEnabled = false;
    bool tabEnabled = false;
    int tabIndex = -1;
    rt::Dynamic focusRect;
    bool needsSoftKeyboard = false;

    bool isInteractive() const override { return true; }
    DisplayObject* findTarget(double x, double y) override;
    // Whether Tab may move the focus here; input text fields and buttons say yes.
    virtual bool takesTabFocus() const { return tabEnabled; }
    // Text typed while this object has the focus (input text fields take it).
    virtual void onTextInput(const rt::String&) {}
    // Keys while focused, before the event is sent (text fields edit with them).
    virtual void onKeyDown(int /*keyCode*/, int /*charCode*/, bool /*shift*/, bool /*ctrl*/) {}
};

}  // namespace nme
