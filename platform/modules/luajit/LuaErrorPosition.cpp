#include "LuaErrorPosition.hpp"

#include <string>
#include <utility>

#include "LuaVm.hpp"

namespace luajit {

namespace {

// The same thrown value: the same object, or the same text buffer (texts are shared, never
// copied, as they pass through the host), so a new error of the same text is not taken for it.
bool sameValue(const rt::Dynamic& a, const rt::Dynamic& b) {
    if (a.asObject() || b.asObject()) return a.asObject() == b.asObject();
    if (!a.isString() || !b.isString()) return false;
    const rt::String x = a.asString(), y = b.asString();
    return x.length() > 0 && x.data() == y.data() && x.length() == y.length();
}

// An error on its way through the host: what went out, and the message Lua saw.
struct PassingError {
    rt::Dynamic value;
    rt::String message;
};

// The host's report of an error that left without its position: its text, and the message.
struct ReportedError {
    rt::String hostText, message;
};

// Per thread, across VMs: a callback of another VM fails the host call of this one on the same
// thread, and the host reports what failed its outermost call on the thread that made it.
thread_local PassingError passingThrough;
thread_local ReportedError toReport;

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

rt::String positionedHostError(lua_State* L, const rt::Dynamic& value, const rt::String& text) {
    if (text == kStoppedMessage) return text;
    // Taken once: an outer raise that lets it out again notes it again.
    if (sameValue(value, passingThrough.value)) return std::exchange(passingThrough, {}).message;
    const std::string where = callerPosition(L);
    return where.empty() ? text : rt::String(where + text.str());
}

int raiseWithPosition(lua_State* L, const char* message) {
    const std::string where = callerPosition(L);
    lua_pushfstring(L, "%s%s", where.c_str(), message);
    return lua_error(L);
}

void noteErrorLeaving(const rt::Dynamic& value, const rt::String& hostText, const rt::String& message, bool outermost) {
    passingThrough = {value, message};
    if (outermost && hostText != message) toReport = {hostText, message};
}

void forgetErrorsLeft() {
    if (!passingThrough.message.isNull()) passingThrough = {};
}

rt::String reportedMessage(const rt::String& message) {
    if (toReport.message.isNull() || message != toReport.hostText) return message;
    const rt::String positioned = toReport.message;
    toReport = {};
    return positioned;
}

}  // namespace luajit
