// JPEG through libjpeg; its errors jump back here and become error texts.
#include <csetjmp>
#include <cstdio>

// jpeglib uses size_t and FILE without including their headers
#include <jpeglib.h>

#include "kit/raster/ImageCodec.hpp"

namespace nme {

namespace {

struct ErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Each scan of a progressive file is a pass over the whole image, and a scan can take a few
// bytes: a small file of many thousands would decode for hours. Encoders write about ten.
constexpr int kMaxScans = 100;

struct ScanWatch {
    jpeg_progress_mgr mgr;
    ErrorTrap* trap;
};

void onError(j_common_ptr info) {
    auto* trap = reinterpret_cast<ErrorTrap*>(info->err);
    (*info->err->format_message)(info, trap->message);
    longjmp(trap->jump, 1);
}

void quiet(j_common_ptr) {}

void limitScans(j_common_ptr info) {
    auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
    if (decoder->input_scan_number <= kMaxScans) return;
    ErrorTrap* trap = reinterpret_cast<ScanWatch*>(info->progress)->trap;
    std::snprintf(trap->message, sizeof trap->message, "more than %d scans", kMaxScans);
    longjmp(trap->jump, 1);
}

}  // namespace

bool decodeJpeg(const uint8_t* data, size_t size, Surface& out, std::string& error) {
    jpeg_decompress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    trap.mgr.output_message = quiet;
    ScanWatch watch{};
    watch.mgr.progress_monitor = limitScans;
    watch.trap = &trap;
    // Everything that must survive a jump lives outside this frame's registers.
    auto* surface = new Surface();
    if (setjmp(trap.jump)) {
        jpeg_destroy_decompress(&info);
        delete surface;
        error = std::string("bad JPEG data: ") + trap.message;
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &watch.mgr;  // creating the decoder clears it
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    if (!imageSizeAllowed(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        delete surface;
        error = "JPEG image too large";
        return false;
    }
    // Print-ready files are CMYK; the library does not turn those into RGB itself.
    bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&info);
    surface->resize(int(info.output_width), int(info.output_height));
    while (info.output_scanline < info.output_height) {
        uint32_t* out = surface->row(int(info.output_scanline));
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out);
        jpeg_read_scanlines(&info, &row, 1);
        if (!cmyk) continue;
        // Four bytes per pixel either way, so the row converts in place. Files with the
        // Adobe marker store the inks inverted.
        auto* bytes = reinterpret_cast<uint8_t*>(out);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            uint32_t c = bytes[x * 4], m = bytes[x * 4 + 1], y = bytes[x * 4 + 2], k = bytes[x * 4 + 3];
            if (!info.saw_Adobe_marker) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            out[x] = (c * k / 255) << 16 | (m * k / 255) << 8 | (y * k / 255);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    for (auto& p : surface->pixels) p |= 0xFF000000u;
    out = std::move(*surface);
    delete surface;
    return true;
}

std::vector<uint8_t> encodeJpeg(const Surface& src, int quality) {
    if (src.empty()) return {};
    jpeg_compress_struct info{};
    ErrorTrap trap{};
    info.err = jpeg_std_error(&trap.mgr);
    trap.mgr.error_exit = onError;
    trap.mgr.output_message = quiet;
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    auto* row = new std::vector<uint32_t>(size_t(src.width));
    if (setjmp(trap.jump)) {
        jpeg_destroy_compress(&info);
        free(buffer);
        delete row;
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &length);
    info.image_width = JDIMENSION(src.width);
    info.image_height = JDIMENSION(src.height);
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const uint32_t* in = src.row(int(info.next_scanline));
        for (int x = 0; x < src.width; ++x) (*row)[size_t(x)] = unpremultiply(in[x]);
        JSAMPROW r = reinterpret_cast<JSAMPROW>(row->data());
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + length);
    jpeg_destroy_compress(&info);
    free(buffer);
    delete row;
    return out;
}

}  // namespace nme
