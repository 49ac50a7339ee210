#include "app/startup/StopRequests.hpp"

#include <poll.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "lua/LuaManager.hpp"

namespace kestrin::startup {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<int> requestedStatus{-1};  // the first request's status; -1 while there is none
sem_t wake;
std::function<void(int)>* endRun = nullptr;  // set once, before any request can come

// Async-signal-safe: an atomic and a semaphore post.
bool request(int status) {
    int none = -1;
    if (!requestedStatus.compare_exchange_strong(none, status)) return false;
    sem_post(&wake);
    return true;
}

extern "C" void onSignal(int signal) {
    if (!request(128 + signal)) _exit(128 + signal);
}

// A write to a reader gone away: a socket's peer is the socket's user's affair (its write
// fails), standard output's reader gone away ends the run. Every later write raises it again.
extern "C" void onBrokenPipe(int) {
    const int saved = errno;
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&out, 1, 0) > 0 && (out.revents & (POLLERR | POLLHUP))) request(128 + SIGPIPE);
    errno = saved;
}

void serve() {
    while (sem_wait(&wake) != 0 && errno == EINTR) {}
    const int status = requestedStatus.load();
    const Clock::time_point asked = Clock::now();
    lua::LuaManager::postEndOfRun([status] { (*endRun)(status); });
    std::this_thread::sleep_until(asked + std::chrono::milliseconds(StopRequests::kForcedEndMs));
    _exit(status);
}

}  // namespace

void StopRequests::install(std::function<void(int)> onRequest) {
    if (endRun) return;
    endRun = new std::function<void(int)>(std::move(onRequest));  // lives as long as the process
    sem_init(&wake, 0, 0);
    std::thread(serve).detach();
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
    // A handler, not SIG_IGN: commands the script runs start with the default again.
    action.sa_handler = onBrokenPipe;
    sigaction(SIGPIPE, &action, nullptr);
}

bool StopRequests::requested() { return requestedStatus.load() >= 0; }

void StopRequests::windowClosed() { request(0); }

}  // namespace kestrin::startup
