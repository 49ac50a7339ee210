/*
 * An output stream that appends to a list of strings, each at most kPiece bytes. writeByte and
 * writeBytes both go through writeData, which fills the last piece and opens new ones as needed.
 * takePieces hands the list over and resets the length.
 */
#include "net/ResponseBody.hpp"

#include <algorithm>
#include <utility>

#include "runtime/core/ClassBuilder.hpp"

namespace kestrin::net {

void ResponseBody::writeByte(int c) {
    const char b = char(c);
    writeData(&b, 1);
}

int ResponseBody::writeBytes(const rt::Bytes& s, int pos, int len) {
    // The range is checked before the pointer arithmetic on s.data().
    s.checkRange(pos, len);
    writeData(s.data() + pos, size_t(len));
    return len;
}

void ResponseBody::writeData(const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    length_ += length;
    while (length > 0) {
        if (pieces_.empty() || pieces_.back().size() >= kPiece) {
            pieces_.emplace_back();
            // The first piece grows as a small body needs; later ones are full size from the start.
            if (pieces_.size() > 1) pieces_.back().reserve(kPiece);
        }
        std::string& last = pieces_.back();
        // With kPiece 262144 and a last piece holding 262000 bytes, a 500-byte write takes 144
        // bytes here and puts 356 in a new piece.
        const size_t taken = std::min(length, kPiece - last.size());
        last.append(p, taken);
        p += taken;
        length -= taken;
    }
}

std::vector<std::string> ResponseBody::takePieces() {
    // The length is reset together with the pieces, so length() reads 0 afterwards.
    length_ = 0;
    return std::exchange(pieces_, {});
}

RT_REGISTER(ResponseBody, "ResponseBody", [](rt::ClassBuilder<ResponseBody>& b) { b.extends<rt::Output>(); });

}  // namespace kestrin::net
