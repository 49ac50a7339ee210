// Any bytes as a stream: opening the container, reading its packets, decoding and converting
// the frames, a seek and reading on from there must end, with an error at worst.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/video/decode/MediaDecoder.hpp"

namespace {

struct Drop : nme::video::FrameSink {
    void video(nme::video::VideoFrame&&) override {}
    void audio(nme::video::AudioBlock&&) override {}
};

void readSome(nme::video::MediaDecoder& decoder, int packets) {
    Drop sink;
    std::string why;
    while (packets-- > 0 && decoder.step(sink, why) == nme::video::MediaDecoder::Step::More) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto input = nme::video::MediaInput::fromMemory(data, size);
    std::string why;
    if (!input->open(why)) return 0;
    nme::video::MediaDecoder decoder(*input);
    if (!decoder.open(why)) return 0;
    readSome(decoder, 200);
    decoder.seek(size % 2 ? 0.5 : 0);
    readSome(decoder, 50);
    return 0;
}
