#include "kit/events/IOErrorEvent.hpp"

#include "kit/events/EventArgs.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

IOErrorEvent::IOErrorEvent(rt::String type_, bool bubbles_, bool cancelable_, rt::String text_, int errorID_)
    : ErrorEvent(std::move(type_), bubbles_, cancelable_, text_, errorID_) {}

rt::Ref<Event> IOErrorEvent::clone() const {
    auto e = rt::make<IOErrorEvent>(type, bubbles, cancelable, text, errorID);
    return e;
}

rt::String IOErrorEvent::toString() const { return rt::String(describe("IOErrorEvent") + "]"); }

RT_REGISTER(IOErrorEvent, "nme.events.IOErrorEvent", [](rt::ClassBuilder<IOErrorEvent>& b) {
    b.extends<ErrorEvent>()
        .constructor(
            "type: String, bubbles: Bool = true, cancelable: Bool = false, text: String = \"\", "
            "errorID: Int = 0",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<IOErrorEvent>(
                    argOr<rt::String>(a, 0, rt::String()), argOr<bool>(a, 1, true), argOr<bool>(a, 2, false),
                    argOr<rt::String>(a, 3, rt::String("")), argOr<int>(a, 4, 0)));
            })
        .constant("IO_ERROR", "ioError");
});

}  // namespace nme
