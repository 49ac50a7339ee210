/*
 * Loads FFmpeg's five libraries the first time av() asks for them, each by its major-versioned
 * file name, through a LateCalls holder. Each call table is filled from the KESTRIN_*_CALLS lists
 * of the header, and a failure leaves its reason in why.
 */
#include "kit/video/decode/AvLibrary.hpp"

#include <string>

#include "kit/utils/LateLibrary.hpp"

namespace nme::video {

namespace {

// Builds the file name; for example, avutil with major 58 gives "libavutil.so.58".
#define KESTRIN_AV_SONAME(name, major) "lib" name ".so." AV_STRINGIFY(major)

template <class Table, class Fill>
const Table* load(const char* file, std::string& why, Fill fill) {
    return loadCallTable<Table>(file, "the video library", why, fill);
}

const AvCalls* loadAll(std::string& why) {
    auto calls = std::make_unique<AvCalls>();
    // The utilities first: the others lean on them.
    calls->util = load<AvUtilCalls>(
        KESTRIN_AV_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR), why,
        [](LateLibrary& library, AvUtilCalls& table) { KESTRIN_AVUTIL_CALLS(KESTRIN_FIND_LATE_CALL) });
    // Each library loads only if the one before it did, so why holds the first failure and the
    // later tables stay null.
    if (calls->util)
        calls->codec = load<AvCodecCalls>(
            KESTRIN_AV_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR), why,
            [](LateLibrary& library, AvCodecCalls& table) { KESTRIN_AVCODEC_CALLS(KESTRIN_FIND_LATE_CALL) });
    if (calls->codec)
        calls->format = load<AvFormatCalls>(
            KESTRIN_AV_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR), why,
            [](LateLibrary& library, AvFormatCalls& table) { KESTRIN_AVFORMAT_CALLS(KESTRIN_FIND_LATE_CALL) });
    if (calls->format)
        calls->scale = load<SwScaleCalls>(
            KESTRIN_AV_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), why,
            [](LateLibrary& library, SwScaleCalls& table) { KESTRIN_SWSCALE_CALLS(KESTRIN_FIND_LATE_CALL) });
    if (calls->scale)
        calls->resample = load<SwResampleCalls>(
            KESTRIN_AV_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR), why,
            [](LateLibrary& library, SwResampleCalls& table) { KESTRIN_SWRESAMPLE_CALLS(KESTRIN_FIND_LATE_CALL) });
    // A missing library or call gives null, and the unique_ptr then frees the AvCalls.
    if (!calls->resample) return nullptr;
    // Damaged streams are ours to report, once, as an event; the libraries' own lines would
    // flood standard error.
    calls->util->logSetLevel(AV_LOG_QUIET);
    return calls.release();
}

LateCalls<AvCalls> calls(loadAll);

}  // namespace

const AvCalls* av(const char** why) { return calls.get(why); }

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // Falls back to the bare number when the libraries are not loaded or av_strerror does not know
    // the code.
    if (const AvCalls* a = av(); a && a->util->strerror(code, text, sizeof text) == 0) return text;
    return "error " + std::to_string(code);
}

}  // namespace nme::video
