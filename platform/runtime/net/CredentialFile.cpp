/*
 * Reads a credential file with one NUL appended, turning any read failure into one error that
 * names the file, and zeroes key bytes on request.
 */
#include "runtime/net/CredentialFile.hpp"

#include <mbedtls/platform_util.h>

#include "runtime/core/Error.hpp"
#include "runtime/io/Bytes.hpp"
#include "runtime/io/File.hpp"

namespace rt::net {

std::vector<uint8_t> readCredentialFile(const String& path, const char* what) {
    std::vector<uint8_t> bytes;
    try {
        bytes = std::move(File::getRegularBytes(path)->buffer());
    } catch (...) {
        throwError(String("Cannot load ") + what + " " + path + ": " + describeCurrentException());
    }
    bytes.push_back(0);
    return bytes;
}

void wipe(std::vector<uint8_t>& bytes) { mbedtls_platform_zeroize(bytes.data(), bytes.size()); }

}  // namespace rt::net
