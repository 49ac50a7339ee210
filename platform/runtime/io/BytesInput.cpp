/*
 * Reads bytes one after another from a checked window [start_, end_) of a shared Bytes, advancing
 * pos_. Position and length are exposed relative to start_, and reads at end_ raise EOF.
 */
#include "runtime/io/BytesInput.hpp"

#include <algorithm>
#include <cstring>

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

BytesInput::BytesInput(Ref<Bytes> bytes, int pos, int len) : bytes_(std::move(bytes)) {
    if (!bytes_) throwError(String("BytesInput: no bytes given"));
    // A negative len means the rest of the buffer from pos: length 10 and pos 3 give len 7 and
    // end_ 10.
    if (len < 0) len = bytes_->length() - pos;
    bytes_->checkRange(pos, len);
    start_ = pos_ = pos;
    end_ = pos + len;
}

int BytesInput::readByte() {
    if (pos_ >= end_) io::throwEof();
    return bytes_->data()[pos_++];
}

int BytesInput::readBytes(Bytes& s, int pos, int len) {
    s.checkRange(pos, len);
    // An empty request returns 0 before the EOF check, even at the end.
    if (len == 0) return 0;
    if (pos_ >= end_) io::throwEof();
    int k = std::min(len, end_ - pos_);
    // memmove because s may be the very buffer being read, with overlapping ranges.
    std::memmove(s.data() + pos, bytes_->data() + pos_, size_t(k));
    pos_ += k;
    return k;
}

// Clamped into the window: with length 7, 20 moves to the end and -1 to the start.
void BytesInput::setPosition(int p) { pos_ = start_ + std::clamp(p, 0, end_ - start_); }

RT_REGISTER(BytesInput, "BytesInput", [](ClassBuilder<BytesInput>& b) {
    b.extends<Input>()
        .constructor(
            "b: Bytes, pos: Int = 0, len: Int = nil",
            [](Args a) -> Dynamic {
                const Dynamic& pos = arg(a, 1);
                const Dynamic& len = arg(a, 2);
                // An explicit negative len is refused here, since the constructor would take -1 as
                // the rest of the buffer.
                if (!len.isNull() && len.asInt() < 0) io::throwOutsideBounds();
                return Dynamic(make<BytesInput>(arg(a, 0).ref<Bytes>(), pos.asInt(), len.isNull() ? -1 : len.asInt()));
            })
        .property<&BytesInput::position, &BytesInput::setPosition>("position")
        .property<&BytesInput::length>("length");
});

}  // namespace rt
