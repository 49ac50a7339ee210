/*
 * Implements nme.system.System on Linux: resident memory read from /proc/self/statm, freed heap
 * handed back by malloc_trim, and exit routed through an optional hook. It then registers these
 * three members with the script runtime.
 */
#include "kit/system/System.hpp"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

double System::totalMemory() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    // statm's second field counts resident pages, and it is left at 0 when the file cannot be read
    // or parsed. For example, 2500 pages of 4096 bytes give 10240000.
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

void System::gc() { malloc_trim(0); }

std::function<void(int)>& System::exitHook() {
    static std::function<void(int)> hook;
    return hook;
}

void System::exit(int code) {
    if (exitHook()) exitHook()(code);
    else std::exit(code);
}

RT_REGISTER(System, "nme.system.System", [](rt::ClassBuilder<System>& b) {
    b.staticProperty<&System::totalMemory>("totalMemory")
        .staticMethod<&System::gc>("gc")
        .staticMethod<&System::exit>("exit(code)");
});

}  // namespace nme
