/*
 * Implements the script-facing window proxy. Each getter fetches the real stage's window through
 * window() at call time and falls back to false, empty text or 0 when there is none, and each
 * setter or action does nothing without a window. The registration exposes every getter twice: as
 * a method and as a property. Title is the only property whose writes reach the window, through
 * set_title; the others drop writes through ignoreWrite.
 */
#include "lua/LuaWindow.hpp"

#include "kit/app/Window.hpp"
#include "kit/display/Stage.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::lua {

namespace {

// The real stage's window, looked up anew each time; null before the window exists.
rt::Ref<nme::Window> window() {
    rt::Ref<nme::Stage> stage = LuaManager::realStage();
    return stage ? stage->get_window().ref<nme::Window>() : nullptr;
}

}  // namespace

bool LuaWindow::get_active() const {
    auto w = window();
    // The && short-circuits, so with no window yet the proxy reads as inactive instead of
    // dereferencing null.
    return w && w->get_active();
}
rt::String LuaWindow::get_title() const {
    auto w = window();
    return w ? w->get_title() : rt::String();
}
int LuaWindow::get_x() const {
    auto w = window();
    return w ? w->get_x() : 0;
}
int LuaWindow::get_y() const {
    auto w = window();
    return w ? w->get_y() : 0;
}
int LuaWindow::get_height() const {
    auto w = window();
    return w ? w->get_height() : 0;
}
int LuaWindow::get_width() const {
    auto w = window();
    return w ? w->get_width() : 0;
}

// The given title comes back whether or not a window existed to take it, so the caller cannot tell
// from the result that a write was dropped.
rt::String LuaWindow::set_title(const rt::String& title) {
    if (auto w = window()) w->set_title(title);
    return title;
}

void LuaWindow::resize(int width, int height) {
    if (auto w = window()) w->resize(width, height);
}

void LuaWindow::setPosition(int x, int y) {
    if (auto w = window()) w->setPosition(x, y);
}

namespace {
// Setter shared by the read-only properties: a script's assignment is accepted without error and
// discarded, so position, size and activity change only through resize and setPosition.
void ignoreWrite(LuaWindow&, const rt::Dynamic&) {}
}  // namespace

RT_REGISTER(LuaWindow, "LuaWindow", [](rt::ClassBuilder<LuaWindow>& b) {
    b.constructor<>()
        .property(
            "active", [](LuaWindow& w) { return rt::Dynamic(w.get_active()); }, ignoreWrite)
        .property<&LuaWindow::get_title, &LuaWindow::set_title>("title")
        .property(
            "x", [](LuaWindow& w) { return rt::Dynamic(w.get_x()); }, ignoreWrite)
        .property(
            "y", [](LuaWindow& w) { return rt::Dynamic(w.get_y()); }, ignoreWrite)
        .property(
            "height", [](LuaWindow& w) { return rt::Dynamic(w.get_height()); }, ignoreWrite)
        .property(
            "width", [](LuaWindow& w) { return rt::Dynamic(w.get_width()); }, ignoreWrite)
        .method<&LuaWindow::get_active>("get_active")
        .method<&LuaWindow::get_x>("get_x")
        .method<&LuaWindow::get_y>("get_y")
        .method<&LuaWindow::get_height>("get_height")
        .method<&LuaWindow::get_width>("get_width")
        .method<&LuaWindow::get_title>("get_title")
        .method<&LuaWindow::set_title>("set_title")
        .method<&LuaWindow::resize>("resize")
        .method<&LuaWindow::setPosition>("setPosition");
});

}  // namespace kestrin::lua
