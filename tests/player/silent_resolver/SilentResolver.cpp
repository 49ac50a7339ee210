// Preloaded into a process: a look-up of a name under ".silent" never answers, as a name server
// that swallows queries; every other name goes to the C library's own look-up.
#include <dlfcn.h>
#include <netdb.h>
#include <unistd.h>

#include "PreloadNames.hpp"

extern "C" __attribute__((visibility("default"))) int getaddrinfo(const char* node, const char* service,
                                                                  const addrinfo* hints, addrinfo** found) {
    if (preload::endsWith(node, ".silent"))
        for (;;) ::pause();
    using Lookup = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const auto next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    return next(node, service, hints, found);
}
