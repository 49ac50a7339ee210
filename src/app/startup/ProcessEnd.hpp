#pragma once
// The process's last step once the player's loop is over.
namespace kestrin::startup {

// Writes what stdio still buffers and ends the process with `code` at once (no static
// destructors). A stream whose lock a script thread holds, blocked reading it (io.read,
// io.popen():read), is given a short while and then left as it is.
[[noreturn]] void endProcess(int code);

}  // namespace kestrin::startup
