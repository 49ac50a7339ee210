// Preloaded into a process: removing a file whose name ends in ".stuck" never returns, as a call
// caught in a driver that nothing ends; every other name goes to the C library's own remove.
#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace {

bool isStuck(const char* name) {
    const char suffix[] = ".stuck";
    const size_t length = name ? std::strlen(name) : 0;
    return length >= sizeof suffix - 1 && std::strcmp(name + length - (sizeof suffix - 1), suffix) == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int remove(const char* name) {
    if (isStuck(name))
        for (;;) ::pause();
    using Remove = int (*)(const char*);
    static const auto next = reinterpret_cast<Remove>(dlsym(RTLD_NEXT, "remove"));
    return next(name);
}
