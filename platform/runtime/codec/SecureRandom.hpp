#pragma once
// Cryptographically strong random bytes from one process-wide CTR-DRBG, seeded once from the
// system entropy source on first use. Safe to call from any thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rt {

void secureRandomFill(void* out, size_t length);
std::vector<uint8_t> secureRandomBytes(size_t length);

}  // namespace rt
