#pragma once
// Fields of this process's /proc status, for the benchmarks that report peak memory.
#include <fstream>
#include <string>

namespace bench {

// A field in kilobytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

// Makes the peak the memory held now, so that a later peak is of the work after this.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace bench
