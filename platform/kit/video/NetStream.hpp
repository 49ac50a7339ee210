#pragma once
// nme.net.NetStream: plays a video file or an http(s) address over a local NetConnection. The
// stream decodes on a thread of its own; the main loop shows its pictures at their times (by
// the sound's clock when it has sound) and reports its progress as "netStatus" events and
// calls of its client's onMetaData and onPlayStatus.
#include <memory>
#include <vector>

#include "kit/net/NetConnection.hpp"
#include "kit/utils/PollTimer.hpp"
#include "kit/video/PlaybackClock.hpp"
#include "kit/video/StreamAudio.hpp"
#include "kit/video/decode/DecodeThread.hpp"

namespace nme {

class NetStream : public EventDispatcher {
    RT_CLASS(NetStream)
public:
    explicit NetStream(const rt::Ref<NetConnection>& connection, const rt::String& peerID = rt::String());
    ~NetStream() override;

    rt::Ref<NetConnection> connection;
    rt::String peerID;
    rt::Dynamic client;
    double bufferTime = 0.1;
    rt::Dynamic soundTransform;

    void play(const rt::Dynamic& name);
    void pause();
    void resume();
    void togglePause();
    void seek(double offset);
    void close();

    double get_time() const;
    double get_bytesLoaded() const;
    double get_bytesTotal() const;
    double get_bufferLength() const;

    // ---- kit internals ----
    // The picture shown now (null before the first), and a number that moves with each new one.
    const video::VideoFrame* picture() const { return picture_.get(); }
    uint64_t pictureVersion() const { return pictureVersion_; }
    // Stereo frames of the stream's sound the device has taken, for tests.
    int64_t soundFramesMixed() const;
    // Pictures shown late or passed over, for the benchmark.
    int64_t latePictures() const { return decoder_ ? decoder_->latePictures() : 0; }
    // Ends every stream at once (the end of a run): threads joined, sound halted.
    static void closeAll();
    static size_t openCount();

private:
    // Starting: open, the clock waiting for the first picture to be on screen.
    enum class Phase { Idle, Opening, Starting, Playing, Ended };
    void start(std::unique_ptr<video::MediaInput> input);
    void tick();
    void opened();
    void startWhenShown();
    void begin();
    bool seekLanded();
    void showDue();
    double msToNextTick() const;
    void finish();
    void release();
    void status(const char* code, const char* level = "status", const std::string& description = {});
    void callClient(const char* method, rt::Dynamic info);
    const video::AudioRing* soundClock() const;
    void applyGains();

    std::unique_ptr<video::DecodeThread> decoder_;
    std::unique_ptr<StreamAudio> sound_;
    rt::Ref<PollTimer> timer_;
    PlaybackClock clock_;
    std::shared_ptr<const video::VideoFrame> picture_;
    uint64_t pictureVersion_ = 0;
    Phase phase_ = Phase::Idle;
    bool paused_ = false;
    bool bufferFull_ = false;
    bool seeking_ = false;
    bool firstTaken_ = false;
    double frameMs_ = 1000.0 / 30;  // the stream's frame period
    uint64_t firstTakenAt_ = 0;  // StageVideo::framesSeen() then
    bool steadyClock_ = false;  // the main loop's virtual clock: wait for pictures, time by frames
};

}  // namespace nme
