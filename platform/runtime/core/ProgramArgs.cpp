#include "runtime/core/ProgramArgs.hpp"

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

}  // namespace rt
