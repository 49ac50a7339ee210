#pragma once
// nme.media.Sound: a sound loaded whole from a local file or from bytes (WAV, OGG, MP3, FLAC),
// played through SoundChannels. "id3", "complete" and "ioError" reach listeners from the main
// thread's next poll, so listeners added right after the load still hear them.
#include <memory>
#include <vector>

#include "kit/events/EventDispatcher.hpp"
#include "kit/media/ID3Info.hpp"
#include "kit/media/SoundChannel.hpp"

namespace nme {

class ByteArray;
class SoundLoaderContext;
class URLRequest;

class Sound : public EventDispatcher {
    RT_CLASS(Sound)
public:
    Sound() = default;
    // A sound that loads `stream` (when given) once it is made: a load posts its events with a
    // reference to the sound, and a reference handed to another thread while the constructor still
    // ran could be released there before the maker held one, freeing the sound under it.
    static rt::Ref<Sound> loading(const URLRequest* stream, const SoundLoaderContext* context = nullptr,
                                  bool forcePlayAsMusic = false);
    ~Sound() override;

    void load(const URLRequest* stream, const SoundLoaderContext* context, bool forcePlayAsMusic);
    void loadCompressedDataFromByteArray(const ByteArray* bytes, int bytesLength, bool forcePlayAsMusic);
    // Raw samples from the array's position: `format` "float" (32-bit) or "short" (16-bit),
    // interleaved when stereo.
    void loadPCMFromByteArray(ByteArray* bytes, int samples, const rt::String& format, bool stereo, double sampleRate);
    // Null when the sound is not loaded or no channel is free.
    rt::Ref<SoundChannel> play(double startTime, int loops, const rt::Ref<SoundTransform>& transform);
    // Stops the sound's channels and lets its samples go.
    void close();

    double get_length() const;
    int bytesLoaded = 0;
    int bytesTotal = 0;
    rt::Ref<ID3Info> id3 = rt::make<ID3Info>();
    bool isBuffering = false;
    rt::String url;

private:
    void takeBytes(const uint8_t* bytes, size_t length, const rt::String& source);
    void postError(const rt::String& text);

    std::shared_ptr<SoundData> data_;
    std::vector<rt::Ref<SoundChannel>> channels_;
};

}  // namespace nme
