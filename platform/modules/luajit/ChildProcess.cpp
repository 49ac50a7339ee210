#include "ChildProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "LuaVm.hpp"
#include "runtime/core/Blocking.hpp"

extern char** environ;

namespace luajit {

namespace {

constexpr int kStopLookMs = 100;  // how often a wait looks for a stop
constexpr int kTermGraceMs = 200;  // what a child gets between SIGTERM and SIGKILL

// A descriptor that turns readable when `pid` ends; -1 where the kernel has none.
int processFd(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits up to `ms` for `pid` to end: true once it has (it is not reaped).
bool endsWithin(pid_t pid, int pidFd, int ms) {
    if (pidFd >= 0) {
        pollfd p{pidFd, POLLIN, 0};
        int n;
        while ((n = ::poll(&p, 1, ms)) < 0 && errno == EINTR) {}
        return n > 0;
    }
    siginfo_t info{};
    for (int waited = 0;; waited += 10) {
        info.si_pid = 0;
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) return true;
        if (waited >= ms) return false;
        ::usleep(10 * 1000);
    }
}

// A group of its own is a background group: a command reading or setting the terminal the
// player runs in the foreground of would be stopped (SIGTTIN, SIGTTOU).
bool holdsTerminal() {
    const pid_t foreground = ::tcgetpgrp(STDIN_FILENO);
    return foreground >= 0 && foreground == ::getpgrp();
}

struct Spawn {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    explicit Spawn(bool ownGroup) {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The signals the player holds back or ignores are the child's to have.
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP}) sigaddset(&defaults, s);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(
            &attributes, (ownGroup ? POSIX_SPAWN_SETPGROUP : 0) | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~Spawn() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

bool ChildProcess::start(const char* command, Pipe pipe, int& ourEnd) {
    ourEnd = -1;
    int ends[2] = {-1, -1};
    if (pipe != Pipe::None && ::pipe2(ends, O_CLOEXEC) != 0) return false;
    const int childEnd = pipe == Pipe::FromChild ? ends[1] : ends[0];
    ownGroup_ = !holdsTerminal();
    Spawn spawn(ownGroup_);
    if (pipe != Pipe::None) posix_spawn_file_actions_adddup2(&spawn.actions, childEnd, pipe == Pipe::FromChild ? 1 : 0);
    char sh[] = "sh", dashC[] = "-c";
    char* argv[] = {sh, dashC, const_cast<char*>(command), nullptr};
    const int failed = posix_spawn(&pid_, "/bin/sh", &spawn.actions, &spawn.attributes, argv, environ);
    if (pipe != Pipe::None) {
        ::close(childEnd);
        ourEnd = pipe == Pipe::FromChild ? ends[0] : ends[1];
    }
    if (failed) {
        if (ourEnd >= 0) ::close(ourEnd);
        ourEnd = -1;
        pid_ = -1;
        errno = failed;
        return false;
    }
    if (ourEnd >= 0) ::fcntl(ourEnd, F_SETFL, ::fcntl(ourEnd, F_GETFL) | O_NONBLOCK);
    return true;
}

int ChildProcess::wait(const LuaVm* owner, bool& stopped) {
    stopped = false;
    if (pid_ < 0) return -1;
    const int pidFd = processFd(pid_);
    {
        std::mutex lock;
        std::condition_variable woken;
        rt::BlockingRegion region(lock, woken);
        while (!endsWithin(pid_, pidFd, kStopLookMs))
            if (region.stopped() || (owner && owner->stopped())) {
                stopped = true;
                break;
            }
    }
    if (pidFd >= 0) ::close(pidFd);
    if (stopped) {
        end();
        return -1;
    }
    return reap();
}

void ChildProcess::end() {
    // Without a group of its own only the shell itself is ended: the group is the player's.
    const pid_t target = ownGroup_ ? -pid_ : pid_;
    ::kill(target, SIGTERM);
    const int pidFd = processFd(pid_);
    endsWithin(pid_, pidFd, kTermGraceMs);
    if (pidFd >= 0) ::close(pidFd);
    // Before the reap, while the unreaped child keeps its number (and so its group's) taken:
    // whatever the shell started and is left in the group goes too.
    ::kill(target, SIGKILL);
    reap();
}

int ChildProcess::reap() {
    int status = -1;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return status;
}

}  // namespace luajit
