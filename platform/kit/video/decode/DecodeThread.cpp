/*
 * Runs a MediaInput and MediaDecoder on their own thread, queueing at most options.pictures
 * decoded pictures and pushing sound into an AudioRing. The owner takes due pictures with
 * pictureAt and asks for seeks. One mutex and condition variable guard the shared state. A seek
 * bumps seekAsked_, and the thread matches it with seekDone_ after clearing the queues. While the
 * two differ, readers see no pictures and the sink drops what it decodes.
 */
#include "kit/video/decode/DecodeThread.hpp"

#include <chrono>
#include <vector>

namespace nme::video {

// The pixels of released pictures, for the next ones: a picture of 1280x720 is 3.6 MB that would
// be mapped, cleared and unmapped again thirty times a second. Enough are kept for every
// picture waiting, the one shown, the one being drawn and the one being decoded.
struct DecodeThread::Rooms {
    explicit Rooms(size_t kept) : most(kept) {}
    std::mutex lock;
    const size_t most;
    std::vector<PictureBytes> free;
    void give(PictureBytes&& pixels) {
        std::lock_guard<std::mutex> g(lock);
        if (free.size() < most) free.push_back(std::move(pixels));
    }
    PictureBytes take(size_t bytes) {
        std::lock_guard<std::mutex> g(lock);
        while (!free.empty()) {
            PictureBytes pixels = std::move(free.back());
            free.pop_back();
            // Buffers of another size, left from pictures of other dimensions, are dropped while
            // searching.
            if (pixels.size() == bytes) return pixels;
        }
        return PictureBytes(bytes);
    }
};

// Hands decoded frames to the queues, waiting while the pictures are full (and, unless the
// owner keeps up without it, the sound); frames decoded before a seek that came meanwhile go.
class DecodeThread::Sink : public FrameSink {
public:
    explicit Sink(DecodeThread& owner) : owner_(owner) {}
    PictureBytes room(size_t bytes) override { return owner_.rooms_->take(bytes); }
    void video(VideoFrame&& frame) override {
        std::shared_ptr<Rooms> rooms = owner_.rooms_;
        // The deleter returns the pixels to the pool when the last holder lets the picture go. The
        // captured shared_ptr keeps the pool alive even after the DecodeThread is gone.
        std::shared_ptr<const VideoFrame> shared(new VideoFrame(std::move(frame)), [rooms](const VideoFrame* f) {
            rooms->give(std::move(const_cast<VideoFrame*>(f)->pixels));
            delete f;
        });
        std::unique_lock<std::mutex> g(owner_.lock_);
        owner_.changed_.wait(g,
                             [&] { return owner_.stopOrSeek() || owner_.pictures_.size() < owner_.options_.pictures; });
        if (owner_.stopOrSeek()) return;
        owner_.newest_ = std::max(owner_.newest_, shared->time);
        owner_.pictures_.push_back(std::move(shared));
        owner_.changed_.notify_all();
    }
    void audio(AudioBlock&& block) override {
        for (;;) {
            {
                std::lock_guard<std::mutex> g(owner_.lock_);
                if (owner_.stopOrSeek()) return;
            }
            // With keepUp the oldest sound is dropped and the push always succeeds; otherwise a
            // full ring makes the thread wait.
            if (owner_.audio_->push(std::move(block), owner_.options_.keepUp)) return;
            // The device reads in real time: look again shortly.
            std::unique_lock<std::mutex> g(owner_.lock_);
            // A timed wait is used because the device thread's reads never notify changed_.
            owner_.changed_.wait_for(g, std::chrono::milliseconds(10));
        }
    }

private:
    DecodeThread& owner_;
};

DecodeThread::DecodeThread(std::unique_ptr<MediaInput> input, Options options)
    : input_(std::move(input)),
      options_(options),
      audio_(std::make_shared<AudioRing>(options.audioRate, options.audioSeconds)),
      rooms_(std::make_shared<Rooms>(options.pictures + 3)) {
    thread_ = std::thread([this] { run(); });
}

DecodeThread::~DecodeThread() {
    {
        std::lock_guard<std::mutex> g(lock_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool DecodeThread::stopOrSeek() const { return stop_.load(std::memory_order_relaxed) || seekAsked_ != seekDone_; }

void DecodeThread::run() {
    std::string why;
    bool opened = input_->open(why, &stop_);
    MediaDecoder decoder(*input_, options_.audioRate);
    opened = opened && decoder.open(why);
    {
        std::lock_guard<std::mutex> g(lock_);
        state_ = opened ? State::Playing : State::Failed;
        failure_ = why;
        info_ = decoder.info();
    }
    changed_.notify_all();
    if (!opened) return;
    Sink sink(*this);
    for (;;) {
        double seekTo = -1;
        {
            std::unique_lock<std::mutex> g(lock_);
            // Sleeps only once the input has ended with no stop or seek pending.
            changed_.wait(g, [&] { return stop_ || seekAsked_ != seekDone_ || !inputEnded_; });
            if (stop_) return;
            if (seekAsked_ != seekDone_) {
                seekTo = seekTo_;
                // Everything decoded for the old position is cleared in the same lock that matches
                // seekDone_, so pictureAt afterwards finds only pictures decoded after the seek.
                pictures_.clear();
                inputEnded_ = false;
                newest_ = -1;
                audio_->clear();
                seekDone_ = seekAsked_;
            }
        }
        if (seekTo >= 0) {
            decoder.seek(seekTo);
            changed_.notify_all();
        }
        if (!decodeOne(decoder, sink)) return;
    }
}

bool DecodeThread::decodeOne(MediaDecoder& decoder, Sink& sink) {
    std::string why;
    const MediaDecoder::Step step = decoder.step(sink, why);
    if (step == MediaDecoder::Step::More) return true;
    std::lock_guard<std::mutex> g(lock_);
    if (stop_) return false;
    // A seek came during the step, so the end reached belongs to the old position; loop back to
    // carry the seek out.
    if (seekAsked_ != seekDone_) return true;  // the end of where it was
    inputEnded_ = true;
    if (step == MediaDecoder::Step::Failed) {
        state_ = State::Failed;
        failure_ = why;
    }
    changed_.notify_all();
    return true;
}

DecodeThread::State DecodeThread::state() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_;
}

std::string DecodeThread::failure() const {
    std::lock_guard<std::mutex> g(lock_);
    return failure_;
}

MediaInfo DecodeThread::info() const {
    std::lock_guard<std::mutex> g(lock_);
    return info_;
}

bool DecodeThread::finished() const {
    std::lock_guard<std::mutex> g(lock_);
    return seekAsked_ == seekDone_ && inputEnded_ && pictures_.empty();
}

void DecodeThread::waitPast(double time) {
    std::unique_lock<std::mutex> g(lock_);
    // Returns after at most 5 s either way. It returns sooner on failure, or once a seek is
    // settled and any of these holds: the input ended, a picture lies past `time`, the queue is
    // full, or, for a stream without video, the sound ring is full.
    changed_.wait_for(g, std::chrono::seconds(5), [&] {
        return state_ == State::Failed ||
               (state_ == State::Playing && seekAsked_ == seekDone_ &&
                (inputEnded_ || (!pictures_.empty() && pictures_.back()->time > time) ||
                 pictures_.size() >= options_.pictures || (!info_.hasVideo() && audio_->full())));
    });
}

std::shared_ptr<const VideoFrame> DecodeThread::pictureAt(double time) {
    std::lock_guard<std::mutex> g(lock_);
    if (seekAsked_ != seekDone_) return nullptr;
    std::shared_ptr<const VideoFrame> due;
    // Takes every picture due by `time` and keeps the newest, counting each one passed over as
    // late. For example, pictures at 0, 0.033 and 0.066 asked for at 0.070 return 0.066 and count
    // two late.
    while (!pictures_.empty() && pictures_.front()->time <= time + 1e-6) {
        if (due) ++late_;
        due = std::move(pictures_.front());
        pictures_.pop_front();
    }
    // The one returned also counts as late if it ended before `time`; for example, 0.066 lasting
    // 0.033 asked for at 0.2.
    if (due && due->time + due->duration < time - 1e-6) ++late_;
    if (due) changed_.notify_all();
    return due;
}

double DecodeThread::nextPictureTime() const {
    std::lock_guard<std::mutex> g(lock_);
    return seekAsked_ != seekDone_ || pictures_.empty() ? -1 : pictures_.front()->time;
}

int64_t DecodeThread::latePictures() const {
    std::lock_guard<std::mutex> g(lock_);
    return late_;
}

double DecodeThread::bufferedAfter(double time) const {
    std::lock_guard<std::mutex> g(lock_);
    // Once the input has ended, the rest of the stream's duration counts as buffered.
    if (inputEnded_) return std::max(0.0, info_.duration - time);
    double ahead = newest_ - time;
    if (info_.hasAudio()) ahead = std::max(ahead, audio_->bufferedSeconds());
    return std::max(0.0, ahead);
}

void DecodeThread::seek(double seconds) {
    {
        std::lock_guard<std::mutex> g(lock_);
        seekTo_ = seconds;
        // A counter rather than a flag, so a second seek before the first is done still differs
        // from seekDone_ and the thread takes the latest seekTo_.
        ++seekAsked_;
    }
    changed_.notify_all();
}

bool DecodeThread::seekDone() const {
    std::lock_guard<std::mutex> g(lock_);
    return seekAsked_ == seekDone_;
}

}  // namespace nme::video
