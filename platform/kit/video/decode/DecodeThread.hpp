#pragma once
// One stream's decoding on a thread of its own: it opens the input, then keeps a few pictures
// and some seconds of sound decoded ahead, waiting while they are full, and goes where a seek
// sends it. The owner (the main thread) takes pictures by time; the device reads the sound.
// Ending the thread (the destructor) is at once: a network wait is cut short.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "kit/video/decode/AudioRing.hpp"
#include "kit/video/decode/MediaDecoder.hpp"
#include "kit/video/decode/MediaInput.hpp"

namespace nme::video {

class DecodeThread {
public:
    struct Options {
        int audioRate = 44100;
        size_t pictures = 6;  // decoded ahead
        double audioSeconds = 2;  // decoded ahead
        bool keepUp = false;  // sound that the device cannot take in time is dropped
    };
    DecodeThread(std::unique_ptr<MediaInput> input, Options options);
    ~DecodeThread();
    DecodeThread(const DecodeThread&) = delete;
    DecodeThread& operator=(const DecodeThread&) = delete;

    enum class State { Opening, Playing, Failed };
    State state() const;
    std::string failure() const;
    // The failure is an address that answered nothing.
    bool notFound() const { return input_->notFound(); }
    MediaInfo info() const;
    // The input was read to its end and every picture taken.
    bool finished() const;

    // The newest picture due by `time` (the ones before it are dropped), or null when none is
    // due yet.
    std::shared_ptr<const VideoFrame> pictureAt(double time);
    // The time of the next picture waiting, or -1 when none is.
    double nextPictureTime() const;
    // Waits until the stream is open and a seek asked for is done, and the decoder is past
    // `time`, at its end or full: for runs whose clock does not follow real time. Bounded, so a
    // decoder stuck in its library cannot hold the loop.
    void waitPast(double time);
    // Pictures shown after their turn was over, or passed over: none at real time on a machine
    // that keeps up.
    int64_t latePictures() const;
    // Seconds decoded ahead of `time`.
    double bufferedAfter(double time) const;
    void seek(double seconds);
    // A seek asked for is done (pictures come from the new place).
    bool seekDone() const;

    AudioRing& audio() { return *audio_; }
    std::shared_ptr<AudioRing> sharedAudio() const { return audio_; }
    int64_t bytesLoaded() const { return input_->bytesRead(); }
    int64_t bytesTotal() const { return input_->bytesTotal(); }

private:
    class Sink;
    struct Rooms;
    void run();
    bool decodeOne(MediaDecoder& decoder, Sink& sink);
    bool stopOrSeek() const;  // under lock_

    std::unique_ptr<MediaInput> input_;
    const Options options_;
    std::shared_ptr<AudioRing> audio_;
    std::shared_ptr<Rooms> rooms_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<const VideoFrame>> pictures_;
    State state_ = State::Opening;
    std::string failure_;
    MediaInfo info_;
    bool inputEnded_ = false;
    double newest_ = -1;
    int64_t late_ = 0;
    uint64_t seekAsked_ = 0, seekDone_ = 0;
    double seekTo_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace nme::video
