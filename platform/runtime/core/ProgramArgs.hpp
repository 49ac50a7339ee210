#pragma once
// The program's arguments, recorded once by the process entry, and where the program lives.
#include <string>
#include <vector>

#include "runtime/core/String.hpp"

namespace rt {

void setProgramArguments(int argc, const char* const* argv);
// The arguments after the program's name.
std::vector<String> programArguments();
// The folder of the running executable ("." when it cannot be told).
std::string executableDir();

}  // namespace rt
