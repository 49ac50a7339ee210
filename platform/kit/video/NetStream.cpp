#include "kit/video/NetStream.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/media/AudioDevice.hpp"
#include "kit/media/SoundMixer.hpp"
#include "kit/media/SoundTransform.hpp"
#include "kit/net/NetStatus.hpp"
#include "kit/video/MediaLocation.hpp"
#include "kit/video/StageVideo.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

namespace {

// The streams with a decoder, kept alive while they play as the family's are (main thread).
std::vector<rt::Ref<NetStream>>& openStreams() {
    static auto* streams = new std::vector<rt::Ref<NetStream>>;
    return *streams;
}

// By address: comparing with `stream` itself would make a reference to it for each entry.
std::vector<rt::Ref<NetStream>>::iterator findOpen(const NetStream* stream) {
    auto& open = openStreams();
    return std::find_if(open.begin(), open.end(), [stream](const rt::Ref<NetStream>& s) { return s.get() == stream; });
}

bool virtualClock() {
    const char* v = std::getenv("KESTRIN_VIRTUAL_CLOCK");
    return v && std::strcmp(v, "1") == 0;
}

// In real time a playing stream wakes for each picture's turn; while it waits on its decoder
// (opening, seeking, or behind) it looks this often. On the virtual clock it ticks every poll
// of the loop, once a frame.
constexpr double kTickMs = 4;

}  // namespace

NetStream::NetStream(const rt::Ref<NetConnection>& c, const rt::String& peer) : connection(c), peerID(peer) {}

// The list holds every stream in it, so a stream being freed is out of it; and its last reference
// may go on any thread, where the main thread's list must not be read.
NetStream::~NetStream() {
    sound_.reset();
    decoder_.reset();  // joins the thread
}

void NetStream::status(const char* code, const char* level, const std::string& description) {
    postNetStatus(*this, code, level, description.empty() ? nullptr : description.c_str());
}

void NetStream::callClient(const char* method, rt::Dynamic info) {
    rt::Ref<NetStream> self(this);
    const rt::String name(method);
    // Posted like the status events, so both arrive in the order they happened.
    rt::MainThread::post([self, name, info] {
        const rt::Dynamic target = self->client;
        if (!target.isObject() || !rt::hasField(target, name)) return;
        try {
            rt::callMethod(target, name, rt::Args(&info, 1));
        } catch (...) {
            RT_TRACE(rt::Dynamic(rt::describeCurrentException()));
        }
    });
}

void NetStream::play(const rt::Dynamic& name) {
    release();
    const std::string location = name.isNull() ? std::string() : rt::toString(name).str();
    std::string why;
    std::unique_ptr<video::MediaInput> input = location.empty() ? nullptr : locateMedia(location, why);
    if (!input) {
        status("NetStream.Play.StreamNotFound", "error", location + (why.empty() ? "" : ": " + why));
        return;
    }
    start(std::move(input));
}

void NetStream::start(std::unique_ptr<video::MediaInput> input) {
    steadyClock_ = virtualClock();
    audio::ensureOpen();  // the rate the sound is made for
    video::DecodeThread::Options options;
    if (audio::format().frequency > 0) options.audioRate = audio::format().frequency;
    options.keepUp = steadyClock_;
    decoder_ = std::make_unique<video::DecodeThread>(std::move(input), options);
    phase_ = Phase::Opening;
    paused_ = seeking_ = bufferFull_ = firstTaken_ = false;
    clock_ = PlaybackClock();
    if (findOpen(this) == openStreams().end()) openStreams().push_back(rt::Ref<NetStream>(this));
    rt::WeakRef<NetStream> weak(this);
    timer_ = rt::make<PollTimer>(steadyClock_ ? 0.001 : kTickMs, [weak] {
        if (rt::Ref<NetStream> self = weak.lock()) self->tick();
    });
}

void NetStream::tick() {
    if (!decoder_) return;
    if (phase_ == Phase::Opening) {
        if (steadyClock_) decoder_->waitPast(-1);  // the open and the first picture
        switch (decoder_->state()) {
            case video::DecodeThread::State::Opening:
                return;
            case video::DecodeThread::State::Failed: {
                const std::string why = decoder_->failure();
                const bool missing = decoder_->notFound();
                release();
                status(missing ? "NetStream.Play.StreamNotFound" : "NetStream.Play.Failed", "error", why);
                return;
            }
            case video::DecodeThread::State::Playing:
                opened();
                break;
        }
    }
    if (phase_ == Phase::Starting) startWhenShown();
    if (phase_ == Phase::Playing) showDue();
    if (timer_ && !steadyClock_) timer_->runIn(msToNextTick());
}

void NetStream::opened() {
    phase_ = Phase::Starting;
    const video::MediaInfo info = decoder_->info();
    frameMs_ = 1000 / (info.frameRate > 0 ? info.frameRate : 30);
    status("NetStream.Play.Start");
    auto meta = rt::make<rt::Anon>();
    meta->set("duration", rt::Dynamic(info.duration));
    meta->set("width", rt::Dynamic(info.width));
    meta->set("height", rt::Dynamic(info.height));
    meta->set("framerate", rt::Dynamic(info.frameRate));
    meta->set("videocodecid", rt::Dynamic(rt::String(info.videoCodec)));
    meta->set("audiocodecid", rt::Dynamic(rt::String(info.audioCodec)));
    callClient("onMetaData", rt::Dynamic(meta));
}

// The clock (and the sound) starts once the first picture has been on screen, so that what
// starting costs, the decoder's libraries and the GL driver's first frame, makes no picture
// late. A frame of the virtual clock takes no time: there the clock starts with the picture.
void NetStream::startWhenShown() {
    if (!firstTaken_) {
        if (!seekLanded()) return;
        const double first = decoder_->nextPictureTime();
        if (first < 0 && decoder_->info().hasVideo() && !decoder_->finished()) return;
        if (first >= 0) {
            picture_ = decoder_->pictureAt(std::max(clock_.now(nullptr), first));
            ++pictureVersion_;
        }
        firstTaken_ = true;
        firstTakenAt_ = StageVideo::framesSeen();
        if (first >= 0 && !steadyClock_) return;
    } else if (StageVideo::framesSeen() == firstTakenAt_) {
        return;  // the frame that shows it is still to come
    }
    begin();
}

void NetStream::begin() {
    phase_ = Phase::Playing;
    if (decoder_->info().hasAudio() && !sound_) {
        sound_ = std::make_unique<StreamAudio>(decoder_->sharedAudio());
        applyGains();
    }
    if (!paused_) clock_.run();
}

// Real time: the next picture's turn while one waits; soon while the stream waits on its
// decoder; once a frame while nothing moves (paused or ended).
double NetStream::msToNextTick() const {
    if (phase_ == Phase::Ended || (phase_ == Phase::Playing && !clock_.running() && !seeking_)) return frameMs_;
    if (phase_ != Phase::Playing || seeking_) return kTickMs;
    const double next = decoder_->nextPictureTime();
    if (next < 0) return kTickMs;
    return std::clamp((next - clock_.now(soundClock())) * 1000, 0.0, frameMs_);
}

const video::AudioRing* NetStream::soundClock() const {
    return !steadyClock_ && sound_ && sound_->playing() ? &decoder_->audio() : nullptr;
}

void NetStream::applyGains() {
    if (!sound_) return;
    auto* own = soundTransform.as<SoundTransform>();
    const double left = own ? own->leftGain() : 1, right = own ? own->rightGain() : 1;
    auto master = SoundMixer::master();
    sound_->setGains(left * master->leftGain(), right * master->rightGain());
}

// A seek asked for has landed (and is told), or none waits.
bool NetStream::seekLanded() {
    if (!seeking_) return true;
    if (steadyClock_) decoder_->waitPast(clock_.now(nullptr));
    if (!decoder_->seekDone()) return false;
    seeking_ = false;
    status("NetStream.Seek.Notify");
    return true;
}

void NetStream::showDue() {
    if (!seekLanded()) return;
    applyGains();
    const double now = clock_.now(soundClock());
    // On the virtual clock every picture due is waited for, however far behind the decoder is.
    for (;;) {
        if (steadyClock_ && !paused_) decoder_->waitPast(now);
        auto due = decoder_->pictureAt(now);
        if (!due) break;
        picture_ = std::move(due);
        ++pictureVersion_;
        if (!steadyClock_ || paused_) break;
    }
    if (decoder_->state() == video::DecodeThread::State::Failed) {
        const std::string why = decoder_->failure();
        release();
        status("NetStream.Play.Failed", "error", why);
        return;
    }
    if (steadyClock_ && !bufferFull_) decoder_->waitPast(now + std::max(bufferTime, 0.0));
    if (!bufferFull_ && (decoder_->bufferedAfter(now) >= std::max(bufferTime, 0.0) || decoder_->finished())) {
        bufferFull_ = true;
        status("NetStream.Buffer.Full");
    }
    const video::MediaInfo info = decoder_->info();
    const bool soundDone = !info.hasAudio() || decoder_->audio().bufferedSeconds() <= 0 || !soundClock();
    // An unchanged picture may be sent once and shown for seconds: the end is the stream's.
    const double end = info.duration > 0 ? info.duration : picture_ ? picture_->time + picture_->duration : 0;
    if (decoder_->finished() && soundDone && now >= end - 1e-6) finish();
}

void NetStream::finish() {
    phase_ = Phase::Ended;
    clock_.stop(soundClock());
    sound_.reset();
    status("NetStream.Play.Stop");
    status("NetStream.Buffer.Empty");
    auto info = rt::make<rt::Anon>();
    info->set("code", rt::Dynamic(rt::String("NetStream.Play.Complete")));
    info->set("level", rt::Dynamic(rt::String("status")));
    callClient("onPlayStatus", rt::Dynamic(info));
}

void NetStream::pause() {
    if (!decoder_ || paused_) return;
    paused_ = true;
    clock_.stop(soundClock());
    decoder_->audio().setPaused(true);
    status("NetStream.Pause.Notify");
}

void NetStream::resume() {
    if (!decoder_ || !paused_) return;
    paused_ = false;
    decoder_->audio().setPaused(false);
    if (phase_ == Phase::Playing) clock_.run();
    if (timer_) timer_->runIn(0);
    status("NetStream.Unpause.Notify");
}

void NetStream::togglePause() {
    if (paused_) resume();
    else pause();
}

void NetStream::seek(double offset) {
    if (!decoder_ || !std::isfinite(offset)) return;
    const video::MediaInfo info = decoder_->info();
    offset = std::max(0.0, info.duration > 0 ? std::min(offset, info.duration) : offset);
    const bool running = clock_.running();
    clock_.stop(nullptr);
    clock_.moveTo(offset);
    if (running) clock_.run();
    decoder_->seek(offset);
    seeking_ = true;
    bufferFull_ = false;
    if (phase_ == Phase::Ended) begin();
    if (timer_) timer_->runIn(0);
}

void NetStream::release() {
    if (timer_) timer_->stop();
    timer_ = nullptr;
    sound_.reset();
    decoder_.reset();  // joins the thread
    phase_ = Phase::Idle;
    const auto at = findOpen(this);
    if (at != openStreams().end()) {
        rt::Ref<NetStream> keep = *at;  // the list's reference may be the last
        openStreams().erase(at);
    }
}

void NetStream::close() {
    const bool wasOpen = decoder_ != nullptr;
    clock_ = PlaybackClock();
    release();
    picture_ = nullptr;
    ++pictureVersion_;
    if (wasOpen) status("NetStream.Play.Stop");
}

double NetStream::get_time() const { return decoder_ ? clock_.now(soundClock()) : clock_.now(nullptr); }

double NetStream::get_bytesLoaded() const { return decoder_ ? double(decoder_->bytesLoaded()) : 0; }

double NetStream::get_bytesTotal() const { return decoder_ ? double(decoder_->bytesTotal()) : 0; }

double NetStream::get_bufferLength() const { return decoder_ ? decoder_->bufferedAfter(get_time()) : 0; }

int64_t NetStream::soundFramesMixed() const { return decoder_ ? decoder_->audio().framesMixed() : 0; }

void NetStream::closeAll() {
    std::vector<rt::Ref<NetStream>> streams = openStreams();
    for (const rt::Ref<NetStream>& s : streams) s->release();
}

size_t NetStream::openCount() { return openStreams().size(); }

// The main loop shows its pictures and reads its state every frame: scripts use it on the main
// thread only.
RT_REGISTER(NetStream, "nme.net.NetStream", [](rt::ClassBuilder<NetStream>& b) {
    b.extends<EventDispatcher>()
        .threadUse(rt::ThreadUse::MainThread)
        .constructor(
            "connection: nme.net.NetConnection, peerID: String = nil",
            [](rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(rt::make<NetStream>(rt::lenientArg<rt::Ref<NetConnection>>(a, 0), textArg(a, 1)));
            })
        .field<&NetStream::client>("client")
        .field<&NetStream::bufferTime>("bufferTime")
        .property<&NetStream::get_time>("time")
        .property<&NetStream::get_bytesLoaded>("bytesLoaded")
        .property<&NetStream::get_bytesTotal>("bytesTotal")
        .property<&NetStream::get_bufferLength>("bufferLength")
        .readOnlyField<&NetStream::peerID>("peerID")
        .field<&NetStream::soundTransform>("soundTransform")
        .method("play(name: Dynamic)", 1,
                [](NetStream& s, rt::Args a) -> rt::Dynamic {
                    s.play(rt::arg(a, 0));
                    return {};
                })
        .method<&NetStream::pause>("pause")
        .method<&NetStream::resume>("resume")
        .method<&NetStream::togglePause>("togglePause")
        .method<&NetStream::seek>("seek(offset)")
        .method<&NetStream::close>("close");
});

}  // namespace nme
