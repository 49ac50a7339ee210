#pragma once
// Reads an opened container packet by packet and decodes its first video and first audio
// track: pictures converted to the renderer's pixel layout, sound resampled to the output's
// format. A damaged packet is skipped; a stream that gives no picture and no sound at all
// fails with the reason.
#include <memory>
#include <string>

#include "kit/video/decode/MediaFrames.hpp"
#include "kit/video/decode/MediaInput.hpp"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace nme::video {

class MediaDecoder {
public:
    explicit MediaDecoder(MediaInput& input, int outputRate = 44100);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    // Finds the tracks and opens their decoders; false with the reason.
    bool open(std::string& why);
    const MediaInfo& info() const { return info_; }

    enum class Step { More, End, Failed };
    // Reads one packet and hands what it decodes to `sink`; at the end of the input, what the
    // decoders still hold.
    Step step(FrameSink& sink, std::string& why);
    // Goes to the key frame at or before `seconds`; what decodes before that time is dropped.
    void seek(double seconds);

private:
    struct Track {
        int index = -1;
        AVCodecContext* codec = nullptr;
        double timeBase = 0;
    };
    bool openTrack(Track& track, int type, std::string& why);
    void drain(Track& track, FrameSink& sink);
    void deliverVideo(AVFrame& frame, FrameSink& sink);
    void deliverAudio(AVFrame& frame, FrameSink& sink);
    void releaseHeld(FrameSink& sink);
    double timeOf(const AVFrame& frame, const Track& track) const;

    MediaInput& input_;
    int outputRate_;
    MediaInfo info_;
    Track video_, audio_;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwsContext* scaler_ = nullptr;
    SwrContext* resampler_ = nullptr;
    // After a seek: sound before this time is dropped, and of the pictures before it only the
    // last, which is the one showing at that time, is kept (held until the next one comes).
    double videoFrom_ = -1, audioFrom_ = -1;
    std::unique_ptr<VideoFrame> held_;
    double audioNext_ = 0;  // where sound without times of its own goes on
    bool ended_ = false;
    bool delivered_ = false;
    std::string damage_;  // the first packet error, for a stream that gives nothing
};

}  // namespace nme::video
