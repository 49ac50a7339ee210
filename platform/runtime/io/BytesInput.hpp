#pragma once
// An Input over a range of a Bytes buffer, with a movable position.
#include "runtime/io/Stream.hpp"

namespace rt {

class BytesInput : public Input {
    RT_CLASS(BytesInput)
public:
    // pos and len default to the whole buffer; a range outside it throws OutsideBounds.
    explicit BytesInput(Ref<Bytes> bytes, int pos = 0, int len = -1);

    int readByte() override;
    int readBytes(Bytes& s, int pos, int len) override;

    // Relative to the start of the range.
    int position() const { return pos_ - start_; }
    void setPosition(int p);
    int length() const { return end_ - start_; }

private:
    Ref<Bytes> bytes_;
    int start_, pos_, end_;
};

}  // namespace rt
