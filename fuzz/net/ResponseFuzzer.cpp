// Response bytes through the HTTP client's head, length and chunk reading, over a connection that
// delivers them in pieces (the first byte sets the piece size). Every failure must reach onError,
// and the result must not depend on how the bytes were split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/Http.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/io/IoError.hpp"

namespace {

using namespace kestrin::net;

// Hands out the response `step` bytes per read, then the end of the connection.
class PieceSocket : public rt::Socket {
public:
    PieceSocket(const uint8_t* data, size_t size, size_t step) : data_(data), left_(size), step_(step) {}
    void connect(const rt::Dynamic&, int) override {}
    int send(const uint8_t*, int length) override { return length; }
    int receive(uint8_t* buffer, int length) override {
        if (left_ == 0) rt::io::throwEof();
        const size_t n = std::min({left_, step_, size_t(length)});
        std::memcpy(buffer, data_, n);
        data_ += n;
        left_ -= n;
        return int(n);
    }

private:
    const uint8_t* data_;
    size_t left_;
    size_t step_;
};

std::string fetch(const uint8_t* data, size_t size, size_t step) {
    auto http = rt::make<Http>(rt::String("http://peer/"));
    http->noShutdown = true;
    std::string out;
    http->onStatus = rt::Dynamic(rt::makeFunction(1, [&](rt::Args a) {
        out += "status " + rt::toString(rt::arg(a, 0)).str() + "\n";
        return rt::Dynamic();
    }));
    http->onError = rt::Dynamic(rt::makeFunction(1, [&](rt::Args a) {
        out += "error " + rt::toString(rt::arg(a, 0)).str() + "\n";
        return rt::Dynamic();
    }));
    auto body = rt::make<rt::BytesOutput>();
    try {
        http->customRequest(false, body, rt::make<PieceSocket>(data, size, step), rt::String());
    } catch (...) {
        std::abort();  // failures are reported, never thrown
    }
    return out + std::string(body->getBytes()->view());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t step = size_t(data[0] % 8) + 1;
    if (fetch(data + 1, size - 1, size) != fetch(data + 1, size - 1, step)) std::abort();
    return 0;
}
