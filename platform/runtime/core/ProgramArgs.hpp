#pragma once
// The program's arguments, recorded once by the process entry.
#include <vector>

#include "runtime/core/String.hpp"

namespace rt {

void setProgramArguments(int argc, const char* const* argv);
// The arguments after the program's name.
std::vector<String> programArguments();

}  // namespace rt
