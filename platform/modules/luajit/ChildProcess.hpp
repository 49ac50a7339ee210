#pragma once
// A shell command run for a script (io.popen, os.execute), in a process group of its own so that
// the end of the run can end it and whatever it started; in the player's group while the player
// holds its terminal, where a group of its own could not read or set the terminal. Waiting for it releases the VMs
// the thread holds; when one of them, or the VM the command was started for, is stopped, the group is ended (SIGTERM,
// then SIGKILL) and the child reaped, so no zombie is left behind.
#include <sys/types.h>

namespace luajit {

class LuaVm;

class ChildProcess {
public:
    enum class Pipe { None, FromChild, ToChild };

    // Starts `/bin/sh -c command`. With a pipe, `ourEnd` is our end of it (the child's standard
    // output or input), non-blocking and closed on exec. False (errno set) when nothing started.
    bool start(const char* command, Pipe pipe, int& ourEnd);

    // The child's wait status once it ended. The wait ends early when a VM the thread holds or
    // `owner` is stopped: the child is ended and reaped, `stopped` is set and -1 returned.
    int wait(const LuaVm* owner, bool& stopped);

private:
    void end();
    int reap();
    pid_t pid_ = -1;
    bool ownGroup_ = true;
};

}  // namespace luajit
