// What a text field hands the renderer: its box, drawn with background, selection, text,
// caret and border at the on-screen scale, redrawn only when something in it changed.
#include <algorithm>
#include <cmath>

#include "kit/text/TextField.hpp"
#include "kit/text/TextRaster.hpp"
#include "kit/utils/PollTimer.hpp"

namespace nme {

namespace {
constexpr uint32_t kSelectionColour = 0xB4D5FE;
}  // namespace

// A huge box draws at a lower resolution rather than asking for this many pixels.
const double TextField::kMaxSurfaceSide = 8192;
const double TextField::kMaxSurfacePixels = double(1 << 24);

uint64_t TextField::contentVersion() {
    layout();  // an autoSize may still change the box
    // The caret of a focused input field blinks: each half period is a new picture.
    if (editor_.editable && editor_.selectionBegin() == editor_.selectionEnd() && hasFocus()) {
        const bool shown = std::fmod(PollTimer::now() - caretSince_, 2 * kCaretBlinkMs) < kCaretBlinkMs;
        if (shown != caretShown_) {
            caretShown_ = shown;
            ++version_;
        }
    }
    return version_;
}

geom::Box TextField::contentBounds() {
    layout();
    return {0, 0, boxWidth_, boxHeight_};
}

bool TextField::contentHitTest(double x, double y) {
    layout();
    return x >= 0 && y >= 0 && x < boxWidth_ && y < boxHeight_;
}

const ContentImage* TextField::contentImage(double scaleX, double scaleY) {
    contentVersion();  // lays out, and turns the caret's blink into a new version
    double scale = std::max(std::abs(scaleX), std::abs(scaleY));
    scale = std::isfinite(scale) ? std::clamp(scale, 1.0 / 16, 16.0) : 1.0;
    const double side = std::max(boxWidth_, boxHeight_);
    if (side * scale > kMaxSurfaceSide) scale = kMaxSurfaceSide / side;
    const double area = boxWidth_ * boxHeight_ * scale * scale;
    if (area > kMaxSurfacePixels) scale *= std::sqrt(kMaxSurfacePixels / area);
    if (renderedVersion_ != version_ || renderedScale_ != scale) render(scale);
    if (surface_.empty()) return nullptr;
    image_.surface = &surface_;
    image_.originX = image_.originY = 0;
    image_.scaleX = image_.scaleY = scale;
    image_.version = version_ * 1000003u + rasterCount_;
    image_.key = this;
    return &image_;
}

void TextField::render(double scale) {
    using text::fillRect;
    using text::premultiplied;
    const int w = int(std::ceil(boxWidth_ * scale)), h = int(std::ceil(boxHeight_ * scale));
    surface_.resize(w, h, 0);
    surface_.fill(0);
    renderedVersion_ = version_;
    renderedScale_ = scale;
    ++rasterCount_;
    if (surface_.empty()) return;
    text::PixelTarget target = text::pixelsOf(surface_);
    if (background_) fillRect(target, 0, 0, w, h, premultiplied(backgroundColor_));

    const text::TextLayout& l = layout();
    const double sx = scrollH_, sy = scrollOffsetY();
    auto px = [&](double v) { return int(std::round(v * scale)); };
    const bool focused = hasFocus();
    const size_t selB = editor_.selectionBegin(), selE = std::min(editor_.selectionEnd(), l.length());
    if (editor_.selectable && selB < selE && (focused || alwaysShowSelection)) {
        for (size_t i = selB; i < selE; ++i) {
            const text::CharBox b = l.charBox(i);
            fillRect(target, px(b.x - sx), px(b.y - sy), px(b.x + b.width - sx), px(b.y + b.height - sy),
                     premultiplied(kSelectionColour));
        }
    }
    text::drawLayout(target, l, scale, sx, sy);
    if (editor_.editable && focused && selB == editor_.selectionEnd() && caretShown_) {
        const text::LineInfo& line = l.lines[size_t(l.lineOf(editor_.caret))];
        const int x = px(l.caretX(editor_.caret) - sx);
        fillRect(target, x, px(line.y - sy), x + std::max(1, px(1)), px(line.y + line.ascent + line.descent - sy),
                 premultiplied(defaultFormat_.color));
    }
    if (border_) {
        const uint32_t c = premultiplied(borderColor_);
        const int t = std::max(1, px(1));
        fillRect(target, 0, 0, w, t, c);
        fillRect(target, 0, h - t, w, h, c);
        fillRect(target, 0, t, t, h - t, c);
        fillRect(target, w - t, t, w, h - t, c);
    }
}

}  // namespace nme
