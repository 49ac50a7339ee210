/*
 * Serves random bytes from a single CTR-DRBG built lazily inside generator(); secureRandomFill and
 * secureRandomBytes are thin wrappers over it. The mutex in Generator serialises every draw,
 * because one DRBG context is shared.
 */
#include "runtime/codec/SecureRandom.hpp"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>

#include <algorithm>
#include <mutex>

#include "runtime/core/Error.hpp"

namespace rt {

namespace {

class Generator {
public:
    Generator() {
        mbedtls_entropy_init(&entropy_);
        mbedtls_ctr_drbg_init(&drbg_);
        static const unsigned char personalisation[] = "kestrin secure random";
        // On failure both contexts are freed here, since a constructor that throws never runs the
        // destructor.
        if (mbedtls_ctr_drbg_seed(&drbg_, mbedtls_entropy_func, &entropy_, personalisation,
                                  sizeof personalisation - 1) != 0) {
            mbedtls_ctr_drbg_free(&drbg_);
            mbedtls_entropy_free(&entropy_);
            throwError("Secure random generator could not be seeded");
        }
    }
    ~Generator() {
        mbedtls_ctr_drbg_free(&drbg_);
        mbedtls_entropy_free(&entropy_);
    }

    void fill(unsigned char* out, size_t length) {
        std::lock_guard<std::mutex> guard(lock_);
        while (length > 0) {
            // The DRBG caps each request, so longer fills are split. With a cap of 1024, 2500
            // bytes take draws of 1024, 1024 and 452.
            const size_t n = std::min<size_t>(length, MBEDTLS_CTR_DRBG_MAX_REQUEST);
            if (mbedtls_ctr_drbg_random(&drbg_, out, n) != 0) throwError("Secure random generator failed");
            out += n;
            length -= n;
        }
    }

private:
    mbedtls_entropy_context entropy_;
    mbedtls_ctr_drbg_context drbg_;
    std::mutex lock_;
};

Generator& generator() {
    static Generator instance;  // a failed seeding throws and is tried again on the next call
    return instance;
}

}  // namespace

void secureRandomFill(void* out, size_t length) {
    // A zero length skips the generator entirely, so it is neither seeded nor locked.
    if (length > 0) generator().fill(static_cast<unsigned char*>(out), length);
}

std::vector<uint8_t> secureRandomBytes(size_t length) {
    std::vector<uint8_t> out(length);
    secureRandomFill(out.data(), length);
    return out;
}

}  // namespace rt
