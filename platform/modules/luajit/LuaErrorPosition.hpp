#pragma once
// Where a host error raised into Lua happened, written the way Lua's own error("...") writes it:
// "file:line: message", the line of the nearest script caller, nothing when no script called.
// An error keeps the position it got first: one that goes out to the host and comes back (a
// host call inside a callback inside a host call, or the host reporting what it caught) is not
// given another.
#include <lua.hpp>

#include "runtime/core/Dynamic.hpp"

namespace luajit {

// The text of `value`, a caught host error, with the position of the script line that called
// the C function running on L. The stop's own message keeps its text, and an error on its way
// back from the host (the very value that went out) the message it had.
rt::String positionedHostError(lua_State* L, const rt::Dynamic& value, const rt::String& text);

// Raises `message`, an error of the bridge itself (a host object or function that is not what
// the call needs), with the position of the script line that called, as host errors get it.
int raiseWithPosition(lua_State* L, const char* message);

// `message`, a Lua error, goes out to the host on the calling thread as `value`, whose text is
// `hostText` (the message itself, or the host's own error without the position). `outermost`:
// it leaves the VM for a host that reports it (see reportedMessage).
void noteErrorLeaving(const rt::Dynamic& value, const rt::String& hostText, const rt::String& message, bool outermost);

// The thread's outermost entry ends: errors that went out before come back no more.
void forgetErrorsLeft();

// What the error handler is given for a Lua error with `message`: the positioned message when
// it is the host's report of an error that left the VM without its position.
rt::String reportedMessage(const rt::String& message);

}  // namespace luajit
