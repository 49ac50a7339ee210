// Preloaded into a process: removing a file whose name ends in ".stuck" never returns, as a call
// caught in a driver that nothing ends; every other name goes to the C library's own remove.
#include <dlfcn.h>
#include <unistd.h>

#include "PreloadNames.hpp"

extern "C" __attribute__((visibility("default"))) int remove(const char* name) {
    if (preload::endsWith(name, ".stuck"))
        for (;;) ::pause();
    using Remove = int (*)(const char*);
    static const auto next = reinterpret_cast<Remove>(dlsym(RTLD_NEXT, "remove"));
    return next(name);
}
