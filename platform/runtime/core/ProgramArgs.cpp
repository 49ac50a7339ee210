/*
 * Keeps the arguments after the program name in one function-local vector behind a mutex.
 * setProgramArguments replaces the whole list, and programArguments returns a copy taken under the
 * lock.
 */
#include "runtime/core/ProgramArgs.hpp"

#include <unistd.h>

#include <mutex>

namespace rt {

namespace {
std::mutex lock;
std::vector<String>& recorded() {
    static std::vector<String> args;
    return args;
}
}  // namespace

void setProgramArguments(int argc, const char* const* argv) {
    std::lock_guard<std::mutex> g(lock);
    recorded().clear();
    for (int i = 1; i < argc; ++i) recorded().emplace_back(argv[i]);
}

std::vector<String> programArguments() {
    std::lock_guard<std::mutex> g(lock);
    return recorded();
}

std::string executableDir() {
    char buf[4096];
    // readlink adds no terminator, so exactly n bytes are used; a failed or empty read gives ".".
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, size_t(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace rt
