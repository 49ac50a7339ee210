#include "LuaErrorPosition.hpp"

#include <string>

#include "LuaVm.hpp"

namespace luajit {

namespace {

// An error on its way through the host, as the host sees it and as Lua saw it.
struct LeftError {
    rt::String hostText, message;
    bool matches(const rt::String& text) const { return !message.isNull() && (text == message || text == hostText); }
};

// Per thread, across VMs: a callback of another VM fails the host call of this one on the same
// thread, and the host reports what failed its outermost call on the thread that made it.
thread_local LeftError passingThrough;
thread_local LeftError toReport;

// "file:line: " of the nearest Lua caller; frames of the host's own chunks (named with "=")
// stand aside for the script line that called them. Empty when a C function called (pcall).
std::string callerPosition(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (!lua_getinfo(L, "Sl", &ar) || *ar.what == 'C') return {};
        if (ar.source && *ar.source == '=') continue;
        if (ar.currentline <= 0) return {};
        return std::string(ar.short_src) + ":" + std::to_string(ar.currentline) + ": ";
    }
    return {};
}

}  // namespace

rt::String positionedHostError(lua_State* L, const rt::String& text) {
    if (text == kStoppedMessage) return text;
    if (passingThrough.matches(text)) return passingThrough.message;
    const std::string where = callerPosition(L);
    return where.empty() ? text : rt::String(where + text.str());
}

void noteErrorLeaving(const rt::String& hostText, const rt::String& message, bool outermost) {
    passingThrough = {hostText, message};
    if (outermost && hostText != message) toReport = {hostText, message};
}

void forgetErrorsLeft() { passingThrough = {}; }

rt::String reportedMessage(const rt::String& message) {
    if (!toReport.matches(message)) return message;
    const rt::String positioned = toReport.message;
    toReport = {};
    return positioned;
}

}  // namespace luajit
