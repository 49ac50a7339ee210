/*
 * Decodes a container's best video and best audio track and hands the results to a FrameSink.
 * open() runs openTrack() for each track, then allocates the shared packet and frame. Each step()
 * reads one packet, sends it to its track's decoder and drains every frame that is ready: pictures
 * go through deliverVideo() to bottom-row-first RGBA, and sound goes through deliverAudio() to
 * 16-bit stereo at outputRate_. seek() flushes both decoders and sets videoFrom_ and audioFrom_,
 * which later deliveries use to trim what lies before the target. At the end of input the decoders
 * are flushed, and the step fails only if nothing was ever delivered.
 */
#include "kit/video/decode/MediaDecoder.hpp"

#include <algorithm>
#include <cmath>

#include "kit/video/decode/AvLibrary.hpp"

namespace nme::video {

namespace {

// As for pictures: larger frames are refused before anything is allocated for them.
constexpr int kMaxSide = 16384;
// 2^26 is 67,108,864 pixels, so 16384x4096 is taken exactly, while 16384x8192 is refused even
// though both of its sides pass.
constexpr int64_t kMaxPixels = int64_t(1) << 26;

bool sizeAccepted(int width, int height) {
    // Zero or negative sizes, such as those of a track whose parameters give no size, are refused
    // as well.
    return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && int64_t(width) * height <= kMaxPixels;
}

}  // namespace

MediaDecoder::MediaDecoder(MediaInput& input, int outputRate) : input_(input), outputRate_(outputRate) {}

// Each resource is freed only if it was made, and when av() gives no calls the destructor does
// nothing.
MediaDecoder::~MediaDecoder() {
    const AvCalls* a = av();
    if (!a) return;
    for (Track* t : {&video_, &audio_})
        if (t->codec) a->codec->freeCodec(&t->codec);
    if (packet_) a->codec->packetFree(&packet_);
    if (frame_) a->util->frameFree(&frame_);
    if (scaler_) a->scale->freeContext(scaler_);
    if (resampler_) a->resample->free(&resampler_);
}

// A container with no stream of this type returns true with track.index left at -1, so a missing
// track is not an error. False comes only from a refused size, a missing decoder or a failed
// set-up.
bool MediaDecoder::openTrack(Track& track, int type, std::string& why) {
    const AvCalls& a = *av();
    AVFormatContext* format = input_.format();
    const int index = a.format->findBestStream(format, AVMediaType(type), -1, -1, nullptr, 0);
    if (index < 0) return true;  // no such track
    AVStream* stream = format->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    if (type == AVMEDIA_TYPE_VIDEO && !sizeAccepted(parameters->width, parameters->height)) {
        why = "the picture size " + std::to_string(parameters->width) + "x" + std::to_string(parameters->height) +
              " is not supported";
        return false;
    }
    const AVCodec* decoder = a.codec->findDecoder(parameters->codec_id);
    if (!decoder) {
        why = std::string("no decoder for ") + a.codec->codecName(parameters->codec_id);
        return false;
    }
    track.codec = a.codec->allocCodec(decoder);
    if (!track.codec || a.codec->parametersToContext(track.codec, parameters) < 0) {
        why = "the decoder cannot be set up";
        return false;
    }
    // One thread keeps up with pictures up to 1080p and costs the least: a second one copies
    // the decoder's state for every picture. Larger ones decode on two threads of the
    // decoder's own, which it ends when it is freed.
    track.codec->thread_count =
        type == AVMEDIA_TYPE_VIDEO && parameters->width * parameters->height > 1920 * 1088 ? 2 : 1;
    // The thread count set above counts only because it is set before this open. For example,
    // 1920x1080 is 2,073,600 pixels, which is not above 1920*1088 = 2,088,960, so it gets one
    // thread, while 2560x1440 gets two.
    const int r = a.codec->openCodec(track.codec, decoder, nullptr);
    if (r < 0) {
        why = "the decoder cannot be opened: " + avError(r);
        return false;
    }
    track.index = index;
    track.timeBase = av_q2d(stream->time_base);
    std::string name = a.codec->codecName(parameters->codec_id);
    if (type == AVMEDIA_TYPE_VIDEO) {
        info_.videoCodec = name;
        info_.width = parameters->width;
        info_.height = parameters->height;
        // The average rate is preferred over r_frame_rate. A rate with a zero part leaves
        // frameRate at 0, which deliverVideo reads as unknown.
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        info_.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    } else {
        info_.audioCodec = name;
    }
    return true;
}

bool MediaDecoder::open(std::string& why) {
    const AvCalls& a = *av();
    // Video is tried first, so a video failure returns before audio is looked at, and why holds
    // the first reason.
    if (!openTrack(video_, AVMEDIA_TYPE_VIDEO, why) || !openTrack(audio_, AVMEDIA_TYPE_AUDIO, why)) return false;
    if (video_.index < 0 && audio_.index < 0) {
        why = "the file holds neither pictures nor sound";
        return false;
    }
    const int64_t duration = input_.format()->duration;
    // The container's duration is in AV_TIME_BASE units: 90,500,000 gives 90.5 s, and an unknown
    // or non-positive duration gives 0.
    info_.duration = duration > 0 && duration != AV_NOPTS_VALUE ? double(duration) / AV_TIME_BASE : 0;
    packet_ = a.codec->packetAlloc();
    frame_ = a.util->frameAlloc();
    if (!packet_ || !frame_) {
        why = "out of memory";
        return false;
    }
    return true;
}

// The best-effort timestamp is preferred over pts. Neither gives -1, which deliverVideo turns into
// 0 and deliverAudio replaces with audioNext_.
double MediaDecoder::timeOf(const AVFrame& frame, const Track& track) const {
    const int64_t t = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
    return t == AV_NOPTS_VALUE ? -1 : double(t) * track.timeBase;
}

void MediaDecoder::deliverVideo(AVFrame& frame, FrameSink& sink) {
    const AvCalls& a = *av();
    // Each frame's own size is checked again, because it need not match the track's parameters
    // checked at open.
    if (!sizeAccepted(frame.width, frame.height) || frame.format < 0) return;
    VideoFrame out;
    // With no known rate, a picture lasts 0.04 s (25 per second) unless its packet gives a
    // duration.
    const double period = info_.frameRate > 0 ? 1 / info_.frameRate : 0.04;
    out.time = timeOf(frame, video_);
    if (out.time < 0) out.time = 0;
    out.duration = frame.pkt_duration > 0 ? double(frame.pkt_duration) * video_.timeBase : period;
    // The cached context is reused while the size and source format stay the same, and a new one
    // is made when either changes.
    scaler_ = a.scale->getCachedContext(scaler_, frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
                                        frame.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) return;
    // A 1920x1080 picture has a stride of 7,680 bytes and needs 8,294,400 bytes in all.
    const int stride = frame.width * 4;
    const size_t bytes = size_t(stride) * size_t(frame.height);
    out.pixels = sink.room(bytes);
    out.pixels.resize(bytes);
    out.width = frame.width;
    out.height = frame.height;
    // Written from the last row up, by a stride that counts backwards.
    uint8_t* planes[1] = {out.pixels.data() + bytes - size_t(stride)};
    const int strides[1] = {-stride};
    // Rows not written would show what the room held before.
    if (a.scale->scale(scaler_, frame.data, frame.linesize, 0, frame.height, planes, strides) != frame.height) return;
    // Pictures show opaque: a picture's own alpha goes.
    const AVPixFmtDescriptor* layout = a.util->pixFmtDesc(AVPixelFormat(frame.format));
    if (!layout || (layout->flags & AV_PIX_FMT_FLAG_ALPHA))
        for (size_t i = 3; i < bytes; i += 4) out.pixels[i] = 255;
    // A picture held after a seek still counts as delivered, so step() does not report failure for
    // it.
    delivered_ = true;
    // After a seek to 10, pictures at 9.96 and 10.0 are each held in turn, each replacing the one
    // before (10.0 falls within the 1e-6 allowance). The picture at 10.04 then releases 10.0 first
    // and goes out after it.
    if (videoFrom_ >= 0) {
        if (out.time <= videoFrom_ + 1e-6) {
            held_ = std::make_unique<VideoFrame>(std::move(out));
            return;
        }
        videoFrom_ = -1;
        releaseHeld(sink);
    }
    sink.video(std::move(out));
}

void MediaDecoder::releaseHeld(FrameSink& sink) {
    if (!held_) return;
    // held_ is emptied before the picture goes to the sink, so it is never handed out twice.
    std::unique_ptr<VideoFrame> held = std::move(held_);
    sink.video(std::move(*held));
}

void MediaDecoder::deliverAudio(AVFrame& frame, FrameSink& sink) {
    const AvCalls& a = *av();
    if (frame.nb_samples <= 0 || frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0) return;
    // The resampler is made from the first usable audio frame's layout, format and rate. If set-up
    // fails, it is freed and the frame is dropped, and the next frame tries again.
    if (!resampler_) {
        AVChannelLayout stereo{};
        a.util->layoutDefault(&stereo, 2);
        const int r = a.resample->allocSetOpts(&resampler_, &stereo, AV_SAMPLE_FMT_S16, outputRate_, &frame.ch_layout,
                                               AVSampleFormat(frame.format), frame.sample_rate, 0, nullptr);
        a.util->layoutUninit(&stereo);
        if (r < 0 || a.resample->init(resampler_) < 0) {
            if (resampler_) a.resample->free(&resampler_);
            return;
        }
    }
    AudioBlock out;
    const double start = timeOf(frame, audio_);
    out.time = start >= 0 ? start : audioNext_;
    // With 1024 samples at 48000 resampled to 44100, 1024*44100/48000 gives 940, plus 256 spare
    // gives 1196 frames, which is 2392 int16 values for stereo.
    const int room = int(int64_t(frame.nb_samples) * outputRate_ / frame.sample_rate) + 256;
    out.samples.resize(size_t(room) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.samples.data())};
    const int made = a.resample->convert(resampler_, planes, room, const_cast<const uint8_t**>(frame.extended_data),
                                         frame.nb_samples);
    if (made <= 0) return;
    out.samples.resize(size_t(made) * 2);
    // The next block without a time of its own continues here: a block at 3.0 of 882 frames at
    // 44100 puts it at 3.02.
    audioNext_ = out.time + double(made) / outputRate_;
    if (audioFrom_ >= 0) {
        // With a seek to 10.5, a block at 10.25 of 22050 frames (0.5 s) has a cut of 0.25 s. Its
        // first 11025 frames (22050 values) go and its time becomes 10.5. A block that ends before
        // the target is dropped whole, and the mark clears at the first block that reaches it.
        const double cut = audioFrom_ - out.time;
        if (cut >= double(made) / outputRate_) return;
        if (cut > 0) {
            const size_t frames = size_t(cut * outputRate_);
            out.samples.erase(out.samples.begin(), out.samples.begin() + long(frames * 2));
            out.time += double(frames) / outputRate_;
        }
        audioFrom_ = -1;
    }
    delivered_ = true;
    sink.audio(std::move(out));
}

void MediaDecoder::drain(Track& track, FrameSink& sink) {
    const AvCalls& a = *av();
    // Frames are taken until the decoder answers other than 0, which means it needs more input or
    // is done after a flush. Unreferencing each frame lets frame_ be reused.
    while (a.codec->receiveFrame(track.codec, frame_) == 0) {
        if (&track == &video_) deliverVideo(*frame_, sink);
        else deliverAudio(*frame_, sink);
        a.util->frameUnref(frame_);
    }
}

MediaDecoder::Step MediaDecoder::step(FrameSink& sink, std::string& why) {
    const AvCalls& a = *av();
    // Once ended, step() keeps returning End until a seek clears ended_.
    if (ended_) return Step::End;
    const int r = a.format->readFrame(input_.format(), packet_);
    if (r < 0) {
        // The end, or a read that cannot go on: what was read still plays.
        for (Track* t : {&video_, &audio_})
            if (t->codec) {
                // A null packet puts the decoder into draining, so the frames it still holds come
                // out in the drain after it.
                a.codec->sendPacket(t->codec, nullptr);
                drain(*t, sink);
            }
        releaseHeld(sink);
        ended_ = true;
        // A stream that gave anything ends normally. Otherwise the first packet error is the
        // reason if there was one; then a plain end of input means nothing decodable, and any
        // other code is a read error.
        if (delivered_) return Step::End;
        why = !damage_.empty()   ? "the stream cannot be decoded: " + damage_
              : r == AVERROR_EOF ? std::string("no picture or sound could be decoded")
                                 : "the stream cannot be read: " + avError(r);
        return Step::Failed;
    }
    // Packets of other streams, such as subtitles, are released unread.
    Track* track = packet_->stream_index == video_.index   ? &video_
                   : packet_->stream_index == audio_.index ? &audio_
                                                           : nullptr;
    if (track) {
        const int sent = a.codec->sendPacket(track->codec, packet_);
        // EAGAIN is not damage, and only the first error is kept. The packet is skipped and
        // decoding goes on.
        if (sent < 0 && sent != AVERROR(EAGAIN) && damage_.empty()) damage_ = avError(sent);
        drain(*track, sink);
    }
    a.codec->packetUnref(packet_);
    return Step::More;
}

void MediaDecoder::seek(double seconds) {
    const AvCalls& a = *av();
    seconds = std::max(0.0, seconds);
    // Stream -1 takes the time in AV_TIME_BASE units, and the backward flag lands on the key frame
    // at or before it. The flush below drops frames still held from the old place.
    a.format->seekFrame(input_.format(), -1, int64_t(seconds * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    for (Track* t : {&video_, &audio_})
        if (t->codec) a.codec->flushBuffers(t->codec);
    // Both marks take the target. audioNext_ moves with them so untimed sound starts there, and
    // clearing ended_ lets a seek after the end read again.
    videoFrom_ = audioFrom_ = seconds;
    held_.reset();
    audioNext_ = seconds;
    ended_ = false;
}

}  // namespace nme::video
