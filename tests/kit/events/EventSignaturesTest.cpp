// The constructor signatures a script reads (Lib.Reflect.members, the reference) of the events
// registered with the typed constructor: made from the parameter names, types and defaults.
#include <gtest/gtest.h>

#include "runtime/core/Class.hpp"
#include "runtime/core/Signature.hpp"

// Each row names an event class registered with the typed constructor and spells out the parameter
// list a script sees for it. The test stops at the first class that is not registered, and it
// reports every other mismatch by class name. In every row the first three parameters are type,
// bubbles and cancelable, and only type has no default. Bubbles defaults to true just for the
// focus, IO error, mouse, touch and uncaught error events.
TEST(EventSignatures, TypedConstructorsReadAsWrittenOut) {
    // A row pairs a class name with its expected text. The comparison is exact, so separators,
    // spacing and quoting all count.
    struct Case {
        // The dotted script name passed to resolve. It is also streamed after each check so that a
        // failure names its class.
        const char* cls;
        // Parameters in declaration order, each written "name: Type" and followed by " = default"
        // when it has one. Strings show quoted, object and Dynamic defaults show as nil, and
        // numbers show without a decimal point, as in sizeX: Float = 1.
        const char* params;
    };
    const Case cases[] = {
        {"nme.events.AccelerometerEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, timestamp: Float = 0, accelerationX: Float = "
         "0, accelerationY: Float = 0, accelerationZ: Float = 0"},
        {"nme.events.ActivityEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, activating: Bool = false"},
        {"nme.events.AsyncErrorEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, text: String = \"\", error: Dynamic = nil"},
        {"nme.events.ErrorEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, text: String = \"\", errorID: Int = 0"},
        {"nme.events.FocusEvent",
         "type: String, bubbles: Bool = true, cancelable: Bool = false, relatedObject: nme.events.EventDispatcher = "
         "nil, shiftKey: Bool = false, keyCode: Int = 0, direction: String = \"none\""},
        {"nme.events.FullScreenEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, fullScreen: Bool = false"},
        {"nme.events.HTTPStatusEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, status: Int = 0"},
        {"nme.events.IOErrorEvent",
         "type: String, bubbles: Bool = true, cancelable: Bool = false, text: String = \"\", errorID: Int = 0"},
        {"nme.events.KeyboardEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, charCode: Int = 0, keyCode: Int = 0, "
         "keyLocation: Int = 0, ctrlKey: Bool = false, altKey: Bool = false, shiftKey: Bool = false, controlKey: Bool "
         "= false, commandKey: Bool = false"},
        {"nme.events.MouseEvent",
         "type: String, bubbles: Bool = true, cancelable: Bool = false, localX: Float = 0, localY: Float = 0, "
         "relatedObject: nme.events.EventDispatcher = nil, ctrlKey: Bool = false, altKey: Bool = false, shiftKey: Bool "
         "= false, buttonDown: Bool = false, delta: Int = 0, commandKey: Bool = false, clickCount: Int = 0"},
        {"nme.events.NetStatusEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, info: Dynamic = nil"},
        {"nme.events.ProgressEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, bytesLoaded: Int = 0, bytesTotal: Int = 0"},
        {"nme.events.SampleDataEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, position: Float = 0, data: Dynamic = nil"},
        {"nme.events.SecurityErrorEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, text: String = \"\", errorID: Int = 0"},
        {"nme.events.SoftKeyboardEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, relatedObject: nme.events.EventDispatcher = "
         "nil, triggerType: String = \"\""},
        {"nme.events.StageVideoEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, status: String = \"\""},
        {"nme.events.StatusEvent",
         "type: String, bubbles: Bool = false, cancelable: Bool = false, code: String = \"\", level: String = \"\""},
        {"nme.events.TextEvent", "type: String, bubbles: Bool = false, cancelable: Bool = false, text: String = \"\""},
        {"nme.events.TimerEvent", "type: String, bubbles: Bool = false, cancelable: Bool = false"},
        {"nme.events.TouchEvent",
         "type: String, bubbles: Bool = true, cancelable: Bool = false, touchPointID: Int = 0, isPrimaryTouchPoint: "
         "Bool = false, localX: Float = 0, localY: Float = 0, sizeX: Float = 1, sizeY: Float = 1, relatedObject: "
         "nme.events.EventDispatcher = nil, ctrlKey: Bool = false, altKey: Bool = false, shiftKey: Bool = false, "
         "buttonDown: Bool = false, delta: Int = 0, commandKey: Bool = false, clickCount: Int = 0"},
        {"nme.events.UncaughtErrorEvent",
         "type: String, bubbles: Bool = true, cancelable: Bool = false, error: Dynamic = nil"},
    };
    // Rows are checked independently, in the order listed.
    for (const Case& c : cases) {
        rt::Class* cls = rt::Class::resolve(c.cls);
        // ASSERT rather than EXPECT, because a null class would be dereferenced on the next line;
        // the whole test stops here and later rows go unchecked.
        ASSERT_NE(cls, nullptr) << c.cls;
        // The text is built from two lists the class keeps apart, the declared parameter types and
        // their default values, and rendered with str() for comparison. EXPECT lets the loop go on
        // and report every differing class.
        EXPECT_EQ(rt::signatureParams(cls->constructorSignature(), cls->constructorDefaults()).str(), c.params)
            << c.cls;
    }
}
