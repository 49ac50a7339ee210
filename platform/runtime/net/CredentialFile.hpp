#pragma once
// A certificate or key file read for the TLS parsers. Read here, regular files only: the TLS
// library's own file reader takes a folder's or a device's size on trust and allocates it.
#include <cstdint>
#include <vector>

#include "runtime/core/String.hpp"

namespace rt::net {

// The file's bytes and a terminating NUL, which the PEM parsers want counted. A file that is
// missing, not regular or too large throws "Cannot load <what> <path>: <why>".
std::vector<uint8_t> readCredentialFile(const String& path, const char* what);

// Overwrites what a key file held before its buffer is freed.
void wipe(std::vector<uint8_t>& bytes);

}  // namespace rt::net
