/*
 * Starts the player as a forked child with its standard input, output and error on pipes, collects
 * what it writes, and ends it. Output and error are read without blocking: pump moves whatever
 * poll reports into the Ending's out and err strings, and both waitForOutput and wait call it in
 * 20 ms steps. wait reaps the child, killing it with SIGKILL once its limit passes, then drains
 * the pipes until they stay quiet. The destructor calls wait with no time left if the caller never
 * did.
 */
#include "player/PlayerProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace player_test {

namespace {

double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

PlayerProcess::PlayerProcess(const std::filesystem::path& player, const std::filesystem::path& bundle,
                             const std::vector<std::string>& env) {
    int out[2], err[2], in[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe(in) != 0) return;
    started_ = now();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1], in[0], in[1]}) ::close(fd);
        // putenv keeps the pointers it is given, not copies; the strings in env last until execl
        // replaces the process.
        for (const std::string& entry : env) ::putenv(const_cast<char*>(entry.c_str()));
        ::execl(player.c_str(), player.c_str(), bundle.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    ::close(in[0]);
    out_ = out[0];
    err_ = err[0];
    in_ = in[1];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    ::fcntl(err_, F_SETFL, O_NONBLOCK);
}

PlayerProcess::~PlayerProcess() {
    // wait(0) kills and reaps a child that is still running, so none outlives this object.
    if (pid_ > 0 && ending_.status < 0 && ending_.signal == 0) wait(0);
    closeFd(out_);
    closeFd(err_);
    closeFd(in_);
}

void PlayerProcess::send(const std::string& text) {
    for (size_t sent = 0; in_ >= 0 && sent < text.size();) {
        const ssize_t n = ::write(in_, text.data() + sent, text.size() - sent);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

double PlayerProcess::elapsed() const { return now() - started_; }

bool PlayerProcess::outputPipeFull() const {
    int unread = 0;
    if (out_ < 0 || ::ioctl(out_, FIONREAD, &unread) != 0) return false;
    // Writes fill the pipe's pages only in part, so a pipe that takes no more holds a little less
    // than its capacity.
    return unread > ::fcntl(out_, F_GETPIPE_SZ) - 2 * 4096;
}

// Takes what the pipes have within `timeoutMs`; true when anything came (or a pipe closed).
bool PlayerProcess::pump(int timeoutMs) {
    // When output is held, its entry gets fd -1, which poll ignores, so the child's writes pile up
    // until the pipe fills.
    pollfd fds[2] = {{outputHeld_ ? -1 : out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (out_ < 0 && err_ < 0) return false;
    if (::poll(fds, 2, timeoutMs) <= 0) return false;
    char buffer[4096];
    bool progress = false;
    for (int i = 0; i < 2; ++i) {
        int& fd = i == 0 ? out_ : err_;
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) (i == 0 ? ending_.out : ending_.err).append(buffer, size_t(n));
        else if (n == 0) closeFd(fd);
        // A failed read (such as EAGAIN on a non-blocking fd) is not progress; end of file is,
        // since it closes the pipe.
        progress = progress || n >= 0;
    }
    return progress;
}

bool PlayerProcess::waitForOutput(const std::string& text, double seconds) {
    const double until = elapsed() + seconds;
    while (ending_.out.find(text) == std::string::npos && elapsed() < until && (out_ >= 0 || err_ >= 0)) pump(20);
    return ending_.out.find(text) != std::string::npos;
}

void PlayerProcess::closeOutput() { closeFd(out_); }

void PlayerProcess::signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
}

Ending PlayerProcess::wait(double seconds) {
    if (pid_ <= 0) return ending_;
    const double until = elapsed() + seconds;
    int status = 0;
    pid_t done = 0;
    while ((done = ::waitpid(pid_, &status, WNOHANG)) == 0 && elapsed() < until) pump(20);
    if (done == 0) {
        ending_.killedAtLimit = true;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    ending_.seconds = elapsed();
    outputHeld_ = false;
    closeFd(in_);  // a child process of the player reading the same input ends too
    // What is still in the pipes; a child process of the player may hold them open, so stop
    // once nothing comes for a moment.
    for (int quiet = 0; (out_ >= 0 || err_ >= 0) && quiet < 5;) quiet = pump(20) ? 0 : quiet + 1;
    // After a SIGKILL at the limit, the exit status is left as it was and only the signal is
    // recorded.
    if (WIFEXITED(status) && !ending_.killedAtLimit) ending_.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) ending_.signal = WTERMSIG(status);
    pid_ = -1;
    return ending_;
}

}  // namespace player_test
