#pragma once
// A response body gathered in pieces of at most kPiece bytes: a large one is never moved or
// copied as it grows, and its pieces go to the connection's send queue as they are.
#include <string>
#include <vector>

#include "runtime/io/Stream.hpp"

namespace kestrin::net {

class ResponseBody : public rt::Output {
    RT_CLASS(ResponseBody)
public:
    static constexpr size_t kPiece = 256 << 10;

    void writeByte(int c) override;
    int writeBytes(const rt::Bytes& s, int pos, int len) override;
    void writeData(const void* data, size_t length) override;

    size_t length() const { return length_; }
    // The pieces in order; the body is empty afterwards.
    std::vector<std::string> takePieces();

private:
    std::vector<std::string> pieces_;
    size_t length_ = 0;
};

}  // namespace kestrin::net
