/*
 * Loads a sound whole, decodes it into shared SoundData and starts SoundChannels on it. Every load
 * path (a local file, compressed bytes, or raw PCM wrapped in a WAV header) ends in takeBytes.
 * takeBytes stops what played before, decodes, reads the ID3 tags and posts "id3" and "complete",
 * or posts "ioError" on failure. Events travel to the main thread with a reference that keeps the
 * sound alive until they are dispatched. play prunes finished channels before adding a new one,
 * and close stops them all and drops the data.
 */
#include "kit/media/Sound.hpp"

#include "kit/events/IOErrorEvent.hpp"
#include "kit/media/Id3Tags.hpp"
#include "kit/media/SoundData.hpp"
#include "kit/media/SoundLoaderContext.hpp"
#include "kit/net/URLRequest.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/io/File.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {

namespace {

// A local path from a URL: "file://" taken off; other schemes are not files.
bool localPath(const rt::String& url, rt::String* path) {
    std::string_view u = url.view();
    if (u.substr(0, 7) == "file://") {
        *path = rt::String(u.substr(7));
        return true;
    }
    if (u.find("://") != std::string_view::npos) return false;
    *path = url;
    return true;
}

void postEvent(EventDispatcher& target, const rt::Ref<Event>& event) {
    // The Ref taken here holds the dispatcher until the posted closure has run, even if every
    // other reference is dropped first.
    rt::Ref<EventDispatcher> self(&target);
    rt::MainThread::post([self, event] { self->dispatchEvent(event); });
}

}  // namespace

rt::Ref<Sound> Sound::loading(const URLRequest* stream, const SoundLoaderContext* context, bool forcePlayAsMusic) {
    auto sound = rt::make<Sound>();
    if (stream) sound->load(stream, context, forcePlayAsMusic);
    return sound;
}

// Dropping a sound does not cut what it plays: channels keep their samples alive.
Sound::~Sound() = default;

void Sound::load(const URLRequest* stream, const SoundLoaderContext*, bool) {
    // Bad input becomes an ioError event rather than a thrown error. The context and
    // forcePlayAsMusic arguments are not used.
    if (!stream || stream->url.isNull()) {
        postError("Error #2032: Stream Error. URL: null");
        return;
    }
    url = stream->url;
    rt::String path;
    if (!localPath(url, &path)) {
        postError(rt::String("Error #2032: Stream Error. URL: ") + url);
        return;
    }
    rt::Ref<rt::Bytes> bytes;
    try {
        // A failed read throws rt::Thrown, which is turned into the same stream error.
        bytes = rt::File::getRegularBytes(path);
    } catch (const rt::Thrown&) {
        postError(rt::String("Error #2032: Stream Error. URL: ") + url);
        return;
    }
    takeBytes(bytes->data(), bytes->size(), url);
}

void Sound::loadCompressedDataFromByteArray(const ByteArray* bytes, int bytesLength, bool) {
    if (!bytes) {
        postError("Error #2007: Parameter bytes must be non-null.");
        return;
    }
    size_t n = bytes->buffer().size();
    // A length of zero or less, or one past the buffer, means the whole buffer. With a 100-byte
    // buffer and a length of 40, 40 bytes are taken, counted from the start and not from the
    // position.
    if (bytesLength > 0 && size_t(bytesLength) < n) n = size_t(bytesLength);
    takeBytes(bytes->data(), n, rt::String("ByteArray"));
}

void Sound::loadPCMFromByteArray(ByteArray* bytes, int samples, const rt::String& format, bool stereo,
                                 double sampleRate) {
    if (!bytes) {
        postError("Error #2007: Parameter bytes must be non-null.");
        return;
    }
    // A null format counts as "float".
    bool isFloat = format.isNull() || format == "float";
    if (!isFloat && format != "short") {
        postError(rt::String("Error #2004: One of the parameters is invalid: format ") + format);
        return;
    }
    int channels = stereo ? 2 : 1, width = isFloat ? 4 : 2;
    // Rates outside 1000 to 192000 fall back to 44100, so 500 gives 44100.
    int rate = sampleRate >= 1000 && sampleRate <= 192000 ? int(sampleRate) : 44100;
    // Frames are counted from the bytes after the position, and a partial frame is dropped: 10
    // bytes of stereo shorts, at 4 bytes a frame, give 2 frames and 8 bytes.
    size_t available = size_t(bytes->get_bytesAvailable()) / size_t(channels * width);
    size_t frames = samples > 0 ? std::min(size_t(samples), available) : available;
    size_t dataBytes = frames * size_t(channels * width);
    // The samples behind a WAV header, so the mixer converts them like any loaded sound.
    std::string wav;
    auto u32 = [&wav](uint32_t v) {
        for (int i = 0; i < 4; ++i) wav.push_back(char(v >> (8 * i)));
    };
    auto u16 = [&wav](uint16_t v) {
        wav.push_back(char(v));
        wav.push_back(char(v >> 8));
    };
    // The header is 44 bytes, and the RIFF size counts the 36 of them after the size field plus
    // the data.
    wav += "RIFF";
    u32(uint32_t(36 + dataBytes));
    wav += "WAVEfmt ";
    u32(16);
    // Format tag 3 marks IEEE float samples and 1 marks integer PCM.
    u16(isFloat ? 3 : 1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    // For stereo floats at 44100 this is 44100 * 2 * 4 = 352800 bytes a second, with 8-byte blocks
    // and 32 bits a sample.
    u32(uint32_t(rate * channels * width));
    u16(uint16_t(channels * width));
    u16(uint16_t(width * 8));
    wav += "data";
    u32(uint32_t(dataBytes));
    wav.append(reinterpret_cast<const char*>(bytes->data() + bytes->get_position()), dataBytes);
    // The position moves past the samples taken, so a later call reads on from there.
    bytes->set_position(bytes->get_position() + int(dataBytes));
    takeBytes(reinterpret_cast<const uint8_t*>(wav.data()), wav.size(), rt::String("ByteArray"));
}

void Sound::takeBytes(const uint8_t* bytes, size_t length, const rt::String& source) {
    // Closing first stops the previous sound's channels and frees its data even when this decode
    // fails.
    close();
    // bytesTotal is set before decoding, but bytesLoaded only once decoding succeeds.
    bytesTotal = int(length);
    std::string error;
    auto data = SoundData::decode(bytes, length, &error);
    if (!data) {
        postError(rt::String("Error #2032: Stream Error. URL: ") + source + " (" + error + ")");
        return;
    }
    data_ = data;
    bytesLoaded = int(length);
    Id3Tags tags = readId3Tags(bytes, length);
    if (tags.found) {
        auto info = rt::make<ID3Info>();
        info->songName = tags.songName;
        info->artist = tags.artist;
        info->album = tags.album;
        info->year = tags.year;
        info->comment = tags.comment;
        info->genre = tags.genre;
        info->track = tags.track;
        id3 = info;
        // "id3" is posted only when some tag was found, and always before "complete".
        postEvent(*this, rt::make<Event>(rt::String("id3")));
    }
    postEvent(*this, rt::make<Event>(rt::String("complete")));
}

void Sound::postError(const rt::String& text) {
    // Every error this class posts carries the ID 2032, including the null-parameter and format
    // messages.
    postEvent(*this, rt::make<IOErrorEvent>(rt::String("ioError"), false, false, text, 2032));
}

rt::Ref<SoundChannel> Sound::play(double startTime, int loops, const rt::Ref<SoundTransform>& transform) {
    // Finished channels are dropped here, so the list does not grow with each play.
    std::erase_if(channels_, [](const rt::Ref<SoundChannel>& c) { return !c->playing(); });
    auto channel = SoundChannel::start(data_, startTime, loops, transform);
    // Only channels that started are kept, so close can stop them.
    if (channel) channels_.push_back(channel);
    return channel;
}

void Sound::close() {
    // Stopping each channel makes close cut playback, unlike dropping the Sound.
    for (auto& c : channels_) c->stop();
    channels_.clear();
    data_.reset();
}

// The length is 0 while nothing is loaded.
double Sound::get_length() const { return data_ ? data_->lengthMs : 0; }

RT_REGISTER(Sound, "nme.media.Sound", [](rt::ClassBuilder<Sound>& b) {
    b.extends<EventDispatcher>()
        .constructor(
            "stream: nme.net.URLRequest = nil, context: nme.media.SoundLoaderContext = nil, forcePlayAsMusic: Bool = "
            "false, engine: String = nil",
            [](rt::Args a) -> rt::Dynamic {
                // The constructor goes through Sound::loading, so the load starts only once the
                // Ref exists.
                return rt::Dynamic(Sound::loading(rt::lenientArg<URLRequest*>(a, 0),
                                                  rt::lenientArg<SoundLoaderContext*>(a, 1), boolArg(a, 2)));
            })
        .method(
            "load(stream: nme.net.URLRequest, context: nme.media.SoundLoaderContext = nil, forcePlayAsMusic: Bool = "
            "false)",
            3,
            [](Sound& s, rt::Args a) -> rt::Dynamic {
                s.load(objectArg<URLRequest>(a, 0), objectArg<SoundLoaderContext>(a, 1), boolArg(a, 2));
                return {};
            })
        .method(
            "loadCompressedDataFromByteArray(bytes: nme.utils.ByteArray, length: Int = 0, forcePlayAsMusic: Bool = "
            "false)",
            3,
            [](Sound& s, rt::Args a) -> rt::Dynamic {
                s.loadCompressedDataFromByteArray(objectArg<ByteArray>(a, 0), intArg(a, 1), boolArg(a, 2));
                return {};
            })
        .method(
            "play(startTime: Float = 0, loops: Int = 0, sndTransform: nme.media.SoundTransform = nil): "
            "nme.media.SoundChannel",
            3,
            [](Sound& s, rt::Args a) -> rt::Dynamic {
                return rt::Dynamic(
                    s.play(numberArg(a, 0), intArg(a, 1), rt::Ref<SoundTransform>(objectArg<SoundTransform>(a, 2))));
            })
        .method(
            "loadPCMFromByteArray(bytes: nme.utils.ByteArray, samples: Int = 0, format: String = \"float\", stereo: "
            "Bool = true, sampleRate: Float = 44100)",
            5,
            [](Sound& s, rt::Args a) -> rt::Dynamic {
                // The format defaults to "float" and the rate to 44100, matching
                // loadPCMFromByteArray's own fallbacks.
                s.loadPCMFromByteArray(objectArg<ByteArray>(a, 0), intArg(a, 1), textArg(a, 2), boolArg(a, 3),
                                       numberArg(a, 4));
                return {};
            })
        .method<&Sound::close>("close")
        .property<&Sound::get_length>("length")
        .readOnlyField<&Sound::bytesLoaded>("bytesLoaded")
        .readOnlyField<&Sound::bytesTotal>("bytesTotal")
        .readOnlyField<&Sound::id3>("id3")
        .readOnlyField<&Sound::isBuffering>("isBuffering")
        .readOnlyField<&Sound::url>("url");
});

}  // namespace nme
