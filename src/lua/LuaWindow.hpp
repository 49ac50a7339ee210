#pragma once
// The window as a run's scripts see it: every member reads or drives the real stage's window at
// each access, so any number of proxies show the same window and none holds a stale one.
#include "runtime/core/Class.hpp"

namespace kestrin::lua {

class LuaWindow : public rt::Object {
    RT_CLASS(LuaWindow)
public:
    bool get_active() const;
    rt::String get_title() const;
    rt::String set_title(const rt::String& title);
    int get_x() const;
    int get_y() const;
    int get_height() const;
    int get_width() const;
    void resize(int width, int height);
    void setPosition(int x, int y);
};

}  // namespace kestrin::lua
