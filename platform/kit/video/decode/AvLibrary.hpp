/*
 * Lists, as X-macros, the FFmpeg calls the player uses from avformat, avcodec, avutil, swscale and
 * swresample. Each list expands into a struct of function pointers whose types come from FFmpeg's
 * own declarations. AvCalls gathers the five tables, av() hands them out, and avError turns error
 * codes into text.
 */
#pragma once
// FFmpeg's demuxers, decoders and converters, opened the first time a stream plays. Linked at
// start, the five libraries and the hundred codec libraries behind them would cost every run
// its time in the dynamic loader, video or not.
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace nme::video {

// Each entry pairs a field name with the FFmpeg symbol it points to. The loader passes these lists
// to KESTRIN_FIND_LATE_CALL to look each symbol up by name, and KESTRIN_AV_FIELD below turns the
// same lists into fields.
#define KESTRIN_AVFORMAT_CALLS(X)                \
    X(allocContext, avformat_alloc_context)      \
    X(openInput, avformat_open_input)            \
    X(findStreamInfo, avformat_find_stream_info) \
    X(closeInput, avformat_close_input)          \
    X(findBestStream, av_find_best_stream)       \
    X(readFrame, av_read_frame)                  \
    X(seekFrame, av_seek_frame)                  \
    X(ioAllocContext, avio_alloc_context)        \
    X(ioContextFree, avio_context_free)          \
    X(ioSize, avio_size)

// A new call needs only a line in its list: both its field and its lookup come from the list.
#define KESTRIN_AVCODEC_CALLS(X)                          \
    X(findDecoder, avcodec_find_decoder)                  \
    X(allocCodec, avcodec_alloc_context3)                 \
    X(parametersToContext, avcodec_parameters_to_context) \
    X(openCodec, avcodec_open2)                           \
    X(freeCodec, avcodec_free_context)                    \
    X(sendPacket, avcodec_send_packet)                    \
    X(receiveFrame, avcodec_receive_frame)                \
    X(flushBuffers, avcodec_flush_buffers)                \
    X(packetAlloc, av_packet_alloc)                       \
    X(packetFree, av_packet_free)                         \
    X(packetUnref, av_packet_unref)                       \
    X(codecName, avcodec_get_name)

// logSetLevel quiets the libraries at load, and strerror backs avError.
#define KESTRIN_AVUTIL_CALLS(X)                 \
    X(frameAlloc, av_frame_alloc)               \
    X(frameFree, av_frame_free)                 \
    X(frameUnref, av_frame_unref)               \
    X(malloc, av_malloc)                        \
    X(free, av_free)                            \
    X(strerror, av_strerror)                    \
    X(dictSet, av_dict_set)                     \
    X(dictFree, av_dict_free)                   \
    X(logSetLevel, av_log_set_level)            \
    X(layoutDefault, av_channel_layout_default) \
    X(layoutUninit, av_channel_layout_uninit)   \
    X(rescaleQ, av_rescale_q)                   \
    X(pixFmtDesc, av_pix_fmt_desc_get)

#define KESTRIN_SWSCALE_CALLS(X)              \
    X(getCachedContext, sws_getCachedContext) \
    X(scale, sws_scale)                       \
    X(freeContext, sws_freeContext)

#define KESTRIN_SWRESAMPLE_CALLS(X)      \
    X(allocSetOpts, swr_alloc_set_opts2) \
    X(init, swr_init)                    \
    X(convert, swr_convert)              \
    X(free, swr_free)

// decltype of the symbol gives each field the exact pointer type of the declared function, so
// calls through it are checked against FFmpeg's headers; each field is null until loaded.
#define KESTRIN_AV_FIELD(field, symbol) decltype(&::symbol) field = nullptr;
struct AvFormatCalls {
    KESTRIN_AVFORMAT_CALLS(KESTRIN_AV_FIELD)
};
struct AvCodecCalls {
    KESTRIN_AVCODEC_CALLS(KESTRIN_AV_FIELD)
};
struct AvUtilCalls {
    KESTRIN_AVUTIL_CALLS(KESTRIN_AV_FIELD)
};
struct SwScaleCalls {
    KESTRIN_SWSCALE_CALLS(KESTRIN_AV_FIELD)
};
struct SwResampleCalls {
    KESTRIN_SWRESAMPLE_CALLS(KESTRIN_AV_FIELD)
};
#undef KESTRIN_AV_FIELD

// A non-null AvCalls from av() has all five set, since loadAll returns null whenever the last
// table is missing.
struct AvCalls {
    const AvFormatCalls* format = nullptr;
    const AvCodecCalls* codec = nullptr;
    const AvUtilCalls* util = nullptr;
    const SwScaleCalls* scale = nullptr;
    const SwResampleCalls* resample = nullptr;
};

// The process's tables, loaded once; null (with the reason in *why) when a library or a call
// is missing.
const AvCalls* av(const char** why = nullptr);

// FFmpeg's text for an error code.
std::string avError(int code);

}  // namespace nme::video
