/*
 * Implements the scripts' stage proxy by forwarding to LuaManager::realStage() on every call. With
 * no real stage, each getter returns zero or null, and the frame-rate and colour setters return
 * their argument without storing it. Listener calls go to the real stage or are dropped when there
 * is none. The registration exposes the read-only values as properties whose writes are ignored;
 * frameRate, color and focus are writable through the checked setters.
 */
#include "lua/LuaStage.hpp"

#include "kit/display/Stage.hpp"
#include "kit/geom/Rectangle.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace kestrin::lua {

namespace {

// Looked up on each call rather than cached, so the proxy follows whatever stage the manager
// reports at that moment.
rt::Ref<nme::Stage> real() { return LuaManager::realStage(); }

}  // namespace

// window_ is made once with the proxy and get_window always returns that same object.
LuaStage::LuaStage() : nme::DisplayObjectContainer("LuaStage"), window_(rt::make<LuaWindow>()) {}

int LuaStage::get_stageWidth() const {
    auto s = real();
    // Zero when no real stage exists; the other getters below follow the same rule with zero or
    // null.
    return s ? s->get_stageWidth() : 0;
}
int LuaStage::get_stageHeight() const {
    auto s = real();
    return s ? s->get_stageHeight() : 0;
}
double LuaStage::get_frameRate() const {
    auto s = real();
    return s ? s->get_frameRate() : 0;
}
int LuaStage::get_color() const {
    auto s = real();
    return s ? s->get_color() : 0;
}
rt::Ref<nme::Rectangle> LuaStage::get_softKeyboardRect() const {
    auto s = real();
    return s ? s->softKeyboardRect : nullptr;
}
rt::Ref<rt::Array> LuaStage::get_stage3Ds() const {
    auto s = real();
    return s ? s->stage3Ds : nullptr;
}
rt::Ref<rt::Array> LuaStage::get_stageVideos() const {
    auto s = real();
    return s ? s->stageVideos : nullptr;
}
rt::Ref<nme::InteractiveObject> LuaStage::get_focus() const {
    auto s = real();
    return s ? s->get_focus() : nullptr;
}

rt::Dynamic LuaStage::set_focus(const rt::Dynamic& target) {
    // A null target gives a null object, which clears the focus; a non-null value of another type,
    // such as the number 5, fails the cast.
    auto* object = target.as<nme::InteractiveObject>();
    // The check runs before the stage lookup, so a wrong argument throws even when there is no
    // real stage.
    if (!target.isNull() && !object) rt::throwError(rt::String("stage.focus takes an InteractiveObject or nil"));
    auto s = real();
    if (!s) return {};
    // The proxy is not a focus target on the real stage, so passing it clears the focus as null
    // does.
    s->set_focus(object == this ? nullptr : rt::Ref<nme::InteractiveObject>(object));
    // Returns the focus the real stage reports after the set, which may differ from the target
    // asked for.
    return rt::Dynamic(s->get_focus());
}

// Static forward to nme::Stage, independent of whether a real stage exists.
int LuaStage::getOrientation() { return nme::Stage::getOrientation(); }

double LuaStage::set_frameRate(double rate) {
    // Written as a negated range so NaN, failing both comparisons, throws too: 60 passes, while
    // 11.9 and 1001 throw.
    if (!(rate >= 12 && rate <= 1000)) rt::throwError(rt::String("Frame rate must be in 12...1000 range"));
    auto s = real();
    // Without a real stage a valid rate is echoed back but stored nowhere.
    if (!s) return rate;
    s->set_frameRate(rate);
    // The value returned is what the stage reports after the set, not the argument.
    return s->get_frameRate();
}

int LuaStage::set_color(int color) {
    auto s = real();
    // As with the frame rate, the colour is echoed back unstored when no real stage exists.
    if (!s) return color;
    s->set_color(color);
    return s->get_color();
}

void LuaStage::addEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture, int priority,
                                bool useWeakReference) {
    // Listeners are registered on the real stage, not on the proxy, so they receive its events;
    // without a real stage the call is dropped and is not replayed when one appears.
    if (auto s = real()) s->addEventListener(type, listener, useCapture, priority, useWeakReference);
}

void LuaStage::removeEventListener(const rt::String& type, const rt::Dynamic& listener, bool useCapture) {
    if (auto s = real()) s->removeEventListener(type, listener, useCapture);
}

namespace {
// Setter for read-only properties: an assignment is discarded without an error.
void ignoreWrite(LuaStage&, const rt::Dynamic&) {}
}  // namespace

RT_REGISTER(LuaStage, "LuaStage", [](rt::ClassBuilder<LuaStage>& b) {
    // getOrientation is registered through a lambda because it is static; the getters are also
    // exposed as methods beside their properties.
    b.extends<nme::DisplayObjectContainer>()
        .constructor<>()
        .property(
            "window", [](LuaStage& s) { return rt::Dynamic(s.get_window()); }, ignoreWrite)
        .property(
            "stageWidth", [](LuaStage& s) { return rt::Dynamic(s.get_stageWidth()); }, ignoreWrite)
        .property(
            "stageHeight", [](LuaStage& s) { return rt::Dynamic(s.get_stageHeight()); }, ignoreWrite)
        .property<&LuaStage::get_frameRate, &LuaStage::set_frameRate>("frameRate")
        .property<&LuaStage::get_color, &LuaStage::set_color>("color")
        .property(
            "softKeyboardRect", [](LuaStage& s) { return rt::Dynamic(s.get_softKeyboardRect()); }, ignoreWrite)
        .property(
            "stage3Ds", [](LuaStage& s) { return rt::Dynamic(s.get_stage3Ds()); }, ignoreWrite)
        .property(
            "stageVideos", [](LuaStage& s) { return rt::Dynamic(s.get_stageVideos()); }, ignoreWrite)
        .property(
            "focus", [](LuaStage& s) { return rt::Dynamic(s.get_focus()); },
            [](LuaStage& s, const rt::Dynamic& v) { s.set_focus(v); })
        .method<&LuaStage::get_window>("get_window")
        .method<&LuaStage::get_stageWidth>("get_stageWidth")
        .method<&LuaStage::get_stageHeight>("get_stageHeight")
        .method<&LuaStage::get_frameRate>("get_frameRate")
        .method<&LuaStage::get_color>("get_color")
        .method<&LuaStage::get_softKeyboardRect>("get_softKeyboardRect")
        .method<&LuaStage::get_stage3Ds>("get_stage3Ds")
        .method<&LuaStage::get_stageVideos>("get_stageVideos")
        .method<&LuaStage::set_frameRate>("set_frameRate")
        .method<&LuaStage::set_color>("set_color")
        .method("getOrientation", 0, [](LuaStage&, rt::Args) { return rt::Dynamic(LuaStage::getOrientation()); });
});

}  // namespace kestrin::lua
