// BitmapData pixel operations, drawing, encoding and the version the renderer watches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kit/display/BitmapData.hpp"
#include "kit/filters/BitmapFilter.hpp"
#include "kit/geom/ColorTransform.hpp"
#include "kit/geom/Matrix.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/io/File.hpp"
#include "support/ReferenceImage.hpp"
#include "support/ThrownText.hpp"

using namespace nme;

namespace {

// Argument objects live for the whole test binary; tests pass them as plain pointers.
std::vector<rt::Ref<rt::Object>> keep;
// Makes a T and parks a strong reference in keep, which is never cleared, so the raw pointer it
// returns stays valid until the binary exits.
template <class T, class... A>
T* kept(A... args) {
    auto r = rt::make<T>(args...);
    keep.push_back(r);
    return r.get();
}
// Shorthands whose results are owned by keep, so tests can pass them where the API takes raw
// pointers.
Rectangle* rect(double x, double y, double w, double h) { return kept<Rectangle>(x, y, w, h); }
Point* point(double x, double y) { return kept<Point>(x, y); }

}  // namespace

TEST(BitmapData, ConstructionAndPixelAccess) {
    auto b = rt::make<BitmapData>(4, 3);
    // With no fill given, a new bitmap starts opaque white.
    EXPECT_EQ(b->getPixel32(0, 0), 0xFFFFFFFFu);
    b->setPixel32(1, 1, 0x80FF0000u);
    EXPECT_EQ(b->getPixel32(1, 1), 0x80FF0000u);
    // getPixel drops the alpha byte: 0x80FF0000 reads back as 0xFF0000.
    EXPECT_EQ(b->getPixel(1, 1), 0xFF0000u);
    b->setPixel(2, 2, 0x123456);
    // setPixel forces full alpha, so 0x123456 is stored as 0xFF123456.
    EXPECT_EQ(b->getPixel32(2, 2), 0xFF123456u);
    EXPECT_EQ(b->getPixel32(9, 9), 0u);  // outside reads 0, writes are ignored
    b->setPixel32(-1, 0, 0);

    // A bitmap made non-transparent stores every colour opaque: the fill's 0x00 alpha becomes 0xFF
    // here, and the 0x10 alpha written below does too.
    auto opaque = rt::make<BitmapData>(2, 2, false, 0x00336699u);
    EXPECT_EQ(opaque->getPixel32(0, 0), 0xFF336699u);
    opaque->setPixel32(0, 0, 0x10FF0000u);
    EXPECT_EQ(opaque->getPixel32(0, 0), 0xFFFF0000u);

    // Through the script constructor: BitmapData(10, 10) is white and transparent-capable.
    auto viaClass = rt::Class::resolve("nme.display.BitmapData")->construct(std::vector<rt::Dynamic>{10, 10});
    auto* made = viaClass.as<BitmapData>();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->get_transparent());
    EXPECT_EQ(made->getPixel32(9, 9), 0xFFFFFFFFu);
    // thrownText returns the message the lambda throws; a negative width must be refused.
    EXPECT_NE(thrownText([] { BitmapData(-1, 4); }).find("Invalid BitmapData size"), std::string::npos);
    const double nan = std::nan("");
    // A NaN width or height is refused the same way through the script constructor.
    for (auto sides : {std::vector<rt::Dynamic>{nan, 10}, std::vector<rt::Dynamic>{10, nan}})
        EXPECT_NE(thrownText([&] {
                      rt::Class::resolve("nme.display.BitmapData")->construct(sides);
                  }).find("Invalid BitmapData size"),
                  std::string::npos);
}

TEST(BitmapData, VersionMovesWithEveryChangeAndWaitsForUnlock) {
    auto b = rt::make<BitmapData>(4, 4);
    uint64_t v = b->version();
    b->setPixel32(0, 0, 0xFF000000u);
    EXPECT_GT(b->version(), v);
    v = b->version();
    // While locked, neither the fill nor the setPixel moves the version.
    b->lock();
    b->fillRect(rect(0, 0, 2, 2), 0xFF00FF00u);
    b->setPixel(3, 3, 0);
    EXPECT_EQ(b->version(), v);
    b->unlock();
    // Unlock raises the version by exactly one for the whole batch, not once per change.
    EXPECT_EQ(b->version(), v + 1);
    b->unlock();  // unbalanced unlock changes nothing
    EXPECT_EQ(b->version(), v + 1);
}

TEST(BitmapData, FillRectFloodFillAndColorBounds) {
    // Transparent 8x8 bitmap filled with 0, so every pixel starts clear.
    auto b = rt::make<BitmapData>(8, 8, true, 0);
    b->fillRect(rect(2, 2, 4, 4), 0xFF0000FFu);
    // The rectangle spans -3 to 1 on each axis, so only pixel (0, 0) lies inside the bitmap.
    b->fillRect(rect(-3, -3, 4, 4), 0xFFFF0000u);  // clipped at the edge
    EXPECT_EQ(b->getPixel32(0, 0), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(1, 1), 0u);
    // With a full mask and findColor true, the bounds cover the pixels equal to blue: the 4x4
    // square at x 2.
    auto bounds = b->getColorBoundsRect(0xFFFFFFFFu, 0xFF0000FFu, true);
    EXPECT_EQ(bounds->x, 2);
    EXPECT_EQ(bounds->width, 4);
    // No pixel matches, so the rectangle comes back empty.
    auto none = b->getColorBoundsRect(0xFFFFFFFFu, 0xFF123456u, true);
    EXPECT_EQ(none->width, 0);
    // The flood stops at the blue square and the red corner.
    b->floodFill(7, 7, 0xFF00FF00u);
    EXPECT_EQ(b->getPixel32(7, 0), 0xFF00FF00u);
    EXPECT_EQ(b->getPixel32(3, 3), 0xFF0000FFu);
    EXPECT_EQ(b->getPixel32(0, 0), 0xFFFF0000u);
    // Seeded inside the blue square, it replaces the whole square, including (5, 5), with
    // semi-transparent white.
    b->floodFill(3, 3, 0x80FFFFFFu);
    EXPECT_EQ(b->getPixel32(5, 5), 0x80FFFFFFu);
    b->floodFill(40, 40, 0);  // a seed outside does nothing
}

TEST(BitmapData, CopyPixelsWithAlphaBitmapAndMerge) {
    auto src = rt::make<BitmapData>(4, 4, true, 0x80FF0000u);
    auto dst = rt::make<BitmapData>(6, 6, true, 0xFF0000FFu);
    // Without merging, the source pixel replaces the destination, alpha 0x80 included.
    dst->copyPixels(src.get(), rect(0, 0, 2, 2), point(0, 0), nullptr, nullptr, false);
    EXPECT_EQ(dst->getPixel32(1, 1), 0x80FF0000u);  // replaced
    // With merging, alpha 0x80 is about one half: red 0xFF times 0.5 gives about 128, blue 0xFF
    // times 0.5 about 127, and the result is opaque.
    dst->copyPixels(src.get(), rect(0, 0, 2, 2), point(4, 4), nullptr, nullptr, true);
    uint32_t merged = dst->getPixel32(4, 4);  // half red over blue
    EXPECT_EQ(merged >> 24, 0xFFu);
    EXPECT_NEAR(int((merged >> 16) & 0xFF), 128, 2);
    EXPECT_NEAR(int(merged & 0xFF), 127, 2);
    // The alpha bitmap masks the copy: its clear half lets nothing through.
    auto mask = rt::make<BitmapData>(2, 1, true, 0xFF000000u);
    mask->setPixel32(1, 0, 0);
    auto solid = rt::make<BitmapData>(2, 1, true, 0xFF00FF00u);
    auto target = rt::make<BitmapData>(2, 1, true, 0xFF0000FFu);
    target->copyPixels(solid.get(), rect(0, 0, 2, 1), point(0, 0), mask.get(), point(0, 0), true);
    EXPECT_EQ(target->getPixel32(0, 0), 0xFF00FF00u);
    EXPECT_EQ(target->getPixel32(1, 0), 0xFF0000FFu);
    // A copy within one bitmap that overlaps itself reads the old pixels.
    auto row = rt::make<BitmapData>(4, 1, true, 0);
    for (int x = 0; x < 4; ++x) row->setPixel32(x, 0, 0xFF000000u | uint32_t(x + 1));
    // The pixels hold 1 to 4 in blue. Copying three of them one step right must read the old
    // values, so pixel 3 gets 3, not the 1 that a forward in-place copy would spread.
    row->copyPixels(row.get(), rect(0, 0, 3, 1), point(1, 0), nullptr, nullptr, false);
    EXPECT_EQ(row->getPixel32(3, 0), 0xFF000003u);
    // A null source throws an error that names it.
    EXPECT_NE(
        thrownText([&] { row->copyPixels(nullptr, nullptr, nullptr, nullptr, nullptr, false); }).find("source is null"),
        std::string::npos);
}

TEST(BitmapData, CopyChannelThresholdAndColorTransform) {
    auto src = rt::make<BitmapData>(2, 1, true, 0xFF204060u);
    auto dst = rt::make<BitmapData>(2, 1, true, 0xFF000000u);
    // The source's blue 0x60 becomes the destination's red; the destination's other channels stay
    // as they were.
    dst->copyChannel(src.get(), nullptr, nullptr, 4 /* blue */, 1 /* red */);
    EXPECT_EQ(dst->getPixel32(0, 0), 0xFF600000u);

    auto t = rt::make<BitmapData>(3, 1, true, 0);
    auto grey = rt::make<BitmapData>(3, 1, true, 0);
    grey->setPixel32(0, 0, 0xFF101010u);
    grey->setPixel32(1, 0, 0xFF808080u);
    grey->setPixel32(2, 0, 0xFFF0F0F0u);
    // Compares each pixel's red byte (mask 0x00FF0000) with 0x80 using >=. The reds 0x10, 0x80 and
    // 0xF0 give two hits, which are painted 0xFFFF0000.
    int n = t->threshold(grey.get(), grey->get_rect().get(), point(0, 0), rt::String(">="), 0x00800000u, 0xFFFF0000u,
                         0x00FF0000u, true);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(t->getPixel32(0, 0), 0xFF101010u);  // failed, source copied
    EXPECT_EQ(t->getPixel32(1, 0), 0xFFFF0000u);
    // An unknown operation text changes nothing and counts 0.
    EXPECT_EQ(t->threshold(grey.get(), nullptr, nullptr, rt::String("??"), 0, 0, 0xFFFFFFFFu, false), 0);

    auto c = rt::make<BitmapData>(2, 1, true, 0xFF204060u);
    auto ct = rt::make<ColorTransform>();
    ct->redMultiplier = 2;
    ct->blueOffset = 300;
    ct->alphaMultiplier = 0.5;
    // Only (0, 0) is transformed: red 0x20 × 2 = 0x40, blue 0x60 + 300 clamps to 0xFF, and alpha
    // 0xFF × 0.5 ≈ 127.
    c->colorTransform(rect(0, 0, 1, 1), ct.get());
    uint32_t p = c->getPixel32(0, 0);
    EXPECT_NEAR(int(p >> 24), 127, 1);
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x40, 2);
    EXPECT_EQ(p & 0xFF, 0xFFu);
    EXPECT_EQ(c->getPixel32(1, 0), 0xFF204060u);  // outside the rectangle
}

TEST(BitmapData, ScrollCloneAndDispose) {
    auto b = rt::make<BitmapData>(4, 4, true, 0);
    b->setPixel32(0, 0, 0xFFFF0000u);
    // Scrolling by (2, 1) moves pixel (0, 0) to (2, 1).
    b->scroll(2, 1);
    EXPECT_EQ(b->getPixel32(2, 1), 0xFFFF0000u);
    EXPECT_EQ(b->getPixel32(0, 0), 0xFFFF0000u);  // the uncovered strip keeps its pixels
    // The clone has its own pixels: the change to b below leaves it untouched.
    auto copy = b->clone();
    b->setPixel32(2, 1, 0);
    EXPECT_EQ(copy->getPixel32(2, 1), 0xFFFF0000u);
}

TEST(BitmapData, DisposedBitmapThrowsOnEveryUse) {
    auto b = rt::make<BitmapData>(4, 4, true, 0xFF00FF00u);
    auto live = rt::make<BitmapData>(4, 4, true, 0);
    // After dispose, each use below must throw Error #2015, whether it reads b or uses it as the
    // source for another bitmap.
    b->dispose();
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"width", [&] { b->get_width(); }},
        {"height", [&] { b->get_height(); }},
        {"transparent", [&] { b->get_transparent(); }},
        {"rect", [&] { b->get_rect(); }},
        {"getPixel", [&] { b->getPixel(0, 0); }},
        {"getPixel32", [&] { b->getPixel32(0, 0); }},
        {"setPixel32", [&] { b->setPixel32(0, 0, 0); }},
        {"getColorBoundsRect", [&] { b->getColorBoundsRect(0xFFFFFFFF, 0, true); }},
        {"hitTest", [&] { b->hitTest(nullptr, 0, rt::Dynamic(point(0, 0)), nullptr, 1); }},
        {"fillRect", [&] { b->fillRect(nullptr, 0); }},
        {"clone", [&] { b->clone(); }},
        {"as a copyPixels source",
         [&] { live->copyPixels(b.get(), rect(0, 0, 2, 2), point(0, 0), nullptr, nullptr, false); }},
        {"as a draw source", [&] { live->draw(rt::Dynamic(b), nullptr, nullptr, rt::Dynamic(), nullptr, false); }},
    };
    for (const auto& [what, use] : uses) EXPECT_EQ(thrownText(use), "Error #2015: Invalid BitmapData.") << what;
    EXPECT_EQ(live->getPixel32(0, 0), 0u);  // the failed copies wrote nothing
}

TEST(BitmapData, CompareAnswersSizesOrADifferenceBitmap) {
    auto make = [](int w, int h, uint32_t argb) { return rt::make<BitmapData>(w, h, true, argb); };
    auto a = make(3, 2, 0xFFFFAA00u);
    EXPECT_EQ(a->compare(make(3, 2, 0xFFFFAA00u).get()), rt::Dynamic(0));
    // Equal bitmaps compare as 0. A width mismatch answers -3 and a height-only mismatch -4; with
    // both different, the width answer wins.
    EXPECT_EQ(a->compare(make(4, 2, 0xFFFFAA00u).get()), rt::Dynamic(-3));
    EXPECT_EQ(a->compare(make(3, 5, 0xFFFFAA00u).get()), rt::Dynamic(-4));
    EXPECT_EQ(a->compare(make(4, 5, 0xFFFFAA00u).get()), rt::Dynamic(-3));

    auto b = make(3, 2, 0xFFFFAA00u);
    b->setPixel32(0, 0, 0xFFCC6600u);  // colours differ: a less b, channel by channel
    b->setPixel32(1, 0, 0xFFFFAA01u);  // a channel below the other's wraps round
    a->setPixel32(2, 1, 0x80FF0000u);
    b->setPixel32(2, 1, 0x40FF0000u);  // only alpha differs
    const rt::Dynamic result = a->compare(b.get());
    auto* diff = result.as<BitmapData>();
    ASSERT_NE(diff, nullptr);
    // Where colours differ, each channel is a minus b: 0xFFAA00 − 0xCC6600 = 0x334400, with alpha
    // kept opaque.
    EXPECT_EQ(diff->getPixel32(0, 0), 0xFF334400u);
    // Blue 0x00 − 0x01 wraps round to 0xFF.
    EXPECT_EQ(diff->getPixel32(1, 0), 0xFF0000FFu);
    // Where only alpha differs, the result is white with alpha 0x80 − 0x40 = 0x40.
    EXPECT_EQ(diff->getPixel32(2, 1), 0x40FFFFFFu);
    EXPECT_EQ(diff->getPixel32(2, 0), 0u);  // equal pixels are clear
    EXPECT_EQ(thrownText([&] { a->compare(nullptr); }), "Error #2007: Parameter otherBitmapData must be non-null.");
}

TEST(BitmapData, PixelDissolveVisitsEveryPixelOnceAcrossCalls) {
    auto b = rt::make<BitmapData>(7, 5, true, 0xFF000000u);
    auto filled = [&] {
        int n = 0;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) n += b->getPixel32(x, y) == 0xFFFFFFFFu;
        return n;
    };
    // Each call returns the seed to pass to the next, so the calls continue one sequence. Each
    // call sets 10 new pixels of the 35 in 7x5, and the last call fills only the 5 left.
    int seed = 12345;
    for (int call = 1; call <= 4; ++call) {
        seed = b->pixelDissolve(b.get(), rect(0, 0, 7, 5), point(0, 0), seed, 10, 0xFFFFFFFFu);
        EXPECT_EQ(filled(), std::min(call * 10, 35)) << "after call " << call;
    }
    // From another bitmap: its pixels land at the destination point, nothing outside the target.
    auto source = rt::make<BitmapData>(2, 2, true, 0xFF00FF00u);
    auto target = rt::make<BitmapData>(3, 3, true, 0);
    // The 2x2 source lands at (2, 2) in a 3x3 target, so only one of its pixels fits.
    target->pixelDissolve(source.get(), rect(0, 0, 2, 2), point(2, 2), 0, 4, 0);
    EXPECT_EQ(target->getPixel32(2, 2), 0xFF00FF00u);
    EXPECT_EQ(target->getPixel32(1, 1), 0u);
}

TEST(BitmapData, DrawBitmapWithMatrixColorTransformAndClip) {
    auto src = rt::make<BitmapData>(4, 4, true, 0xFFFF0000u);
    src->fillRect(rect(2, 0, 2, 4), 0xFF0000FFu);
    auto target = rt::make<BitmapData>(24, 16, true, 0xFFFFFFFFu);
    // Scaled by 2, rotated a quarter turn, moved; then half transparent and clipped.
    auto m = rt::make<Matrix>(0, 2, -2, 0, 10, 2);
    target->draw(rt::Dynamic(src), m.get(), nullptr, rt::Dynamic(), nullptr, false);
    auto ct = rt::make<ColorTransform>();
    ct->alphaMultiplier = 0.5;
    // Drawn with half alpha at (14, 4) and clipped to a 6x2 rectangle there; matchesReference then
    // compares the whole result with the stored draw_bitmap image.
    target->draw(rt::Dynamic(src), rt::make<Matrix>(1, 0, 0, 1, 14, 4).get(), ct.get(), rt::Dynamic("normal"),
                 rect(14, 4, 6, 2), false);
    EXPECT_EQ(target->getPixel32(5, 3), 0xFFFF0000u);
    EXPECT_EQ(target->getPixel32(5, 7), 0xFF0000FFu);
    EXPECT_EQ(target->getPixel32(12, 3), 0xFFFFFFFFu);
    EXPECT_TRUE(matchesReference(target->imageSurface(), "draw_bitmap"));
    // Without the renderer, a display object cannot be drawn: a clear error.
    auto other = rt::make<rt::Anon>();
    EXPECT_NE(
        thrownText([&] { target->draw(rt::Dynamic(other), nullptr, nullptr, {}, nullptr, false); }).find("renderer"),
        std::string::npos);
}

TEST(BitmapData, DrawDisplayObjectGoesThroughTheRendererSlot) {
    // The slot is global, so it is saved and restored. EXPECT checks, unlike ASSERT, do not return
    // early, so a failed check does not skip the restore.
    auto saved = BitmapData::drawDisplayObjectSlot;
    std::string seen;
    BitmapData::drawDisplayObjectSlot = [&](const BitmapData::DrawRequest& r) {
        seen = r.blendMode;
        r.target.surface().at(0, 0) = 0xFF00FF00u;
    };
    auto target = rt::make<BitmapData>(2, 2);
    uint64_t v = target->version();
    // An Anon source goes to the slot. The mode text ADD arrives lower-cased, and the pixel the
    // slot writes raises the version.
    target->draw(rt::Dynamic(rt::make<rt::Anon>()), nullptr, nullptr, rt::Dynamic("ADD"), nullptr, true);
    EXPECT_EQ(seen, "add");
    EXPECT_EQ(target->getPixel32(0, 0), 0xFF00FF00u);
    EXPECT_GT(target->version(), v);
    BitmapData::drawDisplayObjectSlot = saved;
}

TEST(BitmapData, PixelsAndEncodedBytesRoundTrip) {
    auto b = rt::make<BitmapData>(3, 2, true, 0x80102030u);
    b->setPixel32(2, 1, 0xFFFFEEDDu);
    // Bytes come out four per pixel in alpha, red, green, blue order: 3x2 pixels give 24 bytes,
    // starting 0x80 then 0x10.
    auto bytes = b->getPixels(nullptr);
    ASSERT_EQ(bytes->get_length(), 24);
    EXPECT_EQ(bytes->getByteAt(0), 0x80);
    EXPECT_EQ(bytes->getByteAt(1), 0x10);
    auto copy = rt::make<BitmapData>(3, 2, true, 0);
    // setPixels reads from the array's current position, so it is rewound to the start first.
    bytes->set_position(0);
    copy->setPixels(nullptr, bytes.get());
    EXPECT_EQ(copy->getPixel32(2, 1), 0xFFFFEEDDu);
    EXPECT_EQ(copy->getPixel32(0, 0), 0x80102030u);
    // Too few bytes: the complete pixels are written, then a clear error.
    auto shortBytes = rt::make<ByteArray>(6);
    shortBytes->setByteAt(0, 0xFF);
    EXPECT_NE(thrownText([&] { copy->setPixels(nullptr, shortBytes.get()); }).find("End of file"), std::string::npos);
    EXPECT_EQ(copy->getPixel32(0, 0), 0xFF000000u);

    auto png = b->encode(rt::Dynamic("png"), {});
    auto decoded = BitmapData::loadFromByteArray(png.get(), nullptr);
    EXPECT_EQ(decoded->getPixel32(2, 1), 0xFFFFEEDDu);
    EXPECT_NEAR(int(decoded->getPixel32(0, 0) >> 24), 0x80, 1);
    // JPEG is lossy, so the blue channel is checked within 4 after a round trip with the 0.9
    // option.
    auto jpg = rt::make<BitmapData>(8, 8, false, 0xFF336699u)->encode(rt::Dynamic("jpg"), rt::Dynamic(0.9));
    auto fromJpg = BitmapData::loadFromByteArray(jpg.get(), nullptr);
    EXPECT_NEAR(int(fromJpg->getPixel(4, 4) & 0xFF), 0x99, 4);
    // encode also takes a rectangle first and the format second; the one-pixel rectangle yields a
    // one-pixel-wide image.
    auto part = b->encode(rt::Dynamic(rect(2, 1, 1, 1)), rt::Dynamic("png"));
    EXPECT_EQ(BitmapData::loadFromByteArray(part.get(), nullptr)->get_width(), 1);

    EXPECT_NE(thrownText([&] { b->encode(rt::Dynamic("tiff"), {}); }).find("unknown format"), std::string::npos);
    auto junk = rt::make<ByteArray>(16);
    EXPECT_NE(thrownText([&] { BitmapData::loadFromByteArray(junk.get(), nullptr); }).find("unknown image format"),
              std::string::npos);
    EXPECT_NE(thrownText([&] { BitmapData::loadFromByteArray(nullptr, nullptr); }).find("bytes is null"),
              std::string::npos);
    EXPECT_NE(thrownText([&] { BitmapData::load(rt::String("/nonexistent/x.png")); }).find("cannot read"),
              std::string::npos);
    // A path is not cut short at a NUL, and a device is refused unread.
    EXPECT_NE(thrownText([&] {
                  // The 18 bytes hold /etc/hostname, a NUL and .png; load must refuse the whole
                  // path rather than read the text before the NUL.
                  BitmapData::load(rt::String(std::string("/etc/hostname\0.png", 18)));
              }).find("contains a NUL byte"),
              std::string::npos);
    EXPECT_NE(
        thrownText([&] { BitmapData::load(rt::String("/dev/zero")); }).find("a character device, not a regular file"),
        std::string::npos);
}

TEST(BitmapData, HitTestAndNoise) {
    auto b = rt::make<BitmapData>(4, 4, true, 0);
    b->setPixel32(1, 1, 0xFF000000u);
    // The bitmap sits at (10, 10) with alpha threshold 255. Point (11, 11) is local (1, 1), the
    // opaque pixel; (12, 11) is local (2, 1), which is clear.
    EXPECT_TRUE(b->hitTest(point(10, 10), 255, rt::Dynamic(point(11, 11)), nullptr, 1));
    EXPECT_FALSE(b->hitTest(point(10, 10), 255, rt::Dynamic(point(12, 11)), nullptr, 1));
    // The 2x2 rectangle at (1, 1) covers the opaque pixel.
    EXPECT_TRUE(b->hitTest(point(0, 0), 1, rt::Dynamic(rect(1, 1, 2, 2)), nullptr, 1));
    auto other = rt::make<BitmapData>(2, 2, true, 0xFF000000u);
    // Placed at (0, 0), the opaque 2x2 bitmap overlaps (1, 1); at (2, 2) it covers only clear
    // pixels.
    EXPECT_TRUE(b->hitTest(point(0, 0), 1, rt::Dynamic(other), point(0, 0), 1));
    EXPECT_FALSE(b->hitTest(point(0, 0), 1, rt::Dynamic(other), point(2, 2), 1));

    auto n1 = rt::make<BitmapData>(8, 8), n2 = rt::make<BitmapData>(8, 8);
    // The same seed and options give identical pixels, and alpha stays opaque.
    n1->noise(42, 0, 255, 7, false);
    n2->noise(42, 0, 255, 7, false);
    EXPECT_EQ(n1->imageSurface().pixels, n2->imageSurface().pixels);
    EXPECT_EQ(n1->getPixel32(3, 3) >> 24, 0xFFu);
}

TEST(BitmapData, PerlinNoiseIsSmoothSeededAndStitches) {
    auto noise = [](int seed, bool stitch) {
        auto b = rt::make<BitmapData>(32, 32);
        // Only seed and stitch vary between calls; the other arguments stay fixed.
        const rt::Dynamic args[] = {16, 16, 2, seed, stitch, true, 7, true};
        b->perlinNoise(args);
        return b;
    };
    auto a = noise(7, false), again = noise(7, false), other = noise(8, false);
    // The same seed repeats the image exactly; another seed changes it.
    EXPECT_EQ(a->imageSurface().pixels, again->imageSurface().pixels);
    EXPECT_NE(a->imageSurface().pixels, other->imageSurface().pixels);
    // Neighbours differ little: noise, not static.
    int worstStep = 0;
    // The largest blue-byte step between neighbours along row 5 must stay under 40.
    for (int x = 1; x < 32; ++x)
        worstStep = std::max(worstStep, std::abs(int(a->getPixel(x, 5) & 0xFF) - int(a->getPixel(x - 1, 5) & 0xFF)));
    EXPECT_LT(worstStep, 40);
    // Stitched noise continues across the edge as smoothly as inside.
    auto s = noise(7, true);
    // With stitching, column 31 and column 0 differ as little as neighbours inside.
    EXPECT_LT(std::abs(int(s->getPixel(31, 9) & 0xFF) - int(s->getPixel(0, 9) & 0xFF)), 40);
}

TEST(BitmapData, MergeVectorsAndFilterRect) {
    auto dst = rt::make<BitmapData>(2, 1, true, 0xFF000000u);
    auto src = rt::make<BitmapData>(2, 1, true, 0xFFFFFFFFu);
    // Multipliers are out of 256: red 0 + 255 × 256/256 = 0xFF, green 255 × 128/256 = 127.5 stored
    // as 0x7F, and blue multiplier 0 keeps 0.
    dst->merge(src.get(), nullptr, nullptr, 256, 128, 0, 256);
    EXPECT_EQ(dst->getPixel32(0, 0), 0xFFFF7F00u);

    // paletteMap: red values map to blue, the rest passes through.
    auto palette = rt::make<BitmapData>(1, 1, true, 0xFF402010u);
    auto redToBlue = rt::make<rt::Array>();
    for (int i = 0; i < 256; ++i) redToBlue->push(i);
    // Only a red table is given, mapping red i to plain i, which sits in the blue byte; the other
    // channels pass through unchanged.
    palette->paletteMap(palette.get(), nullptr, nullptr, redToBlue, nullptr, nullptr, nullptr);
    EXPECT_EQ(palette->getPixel32(0, 0), 0xFF002050u);  // blue 0x10 + 0x40 from red

    auto v = dst->getVector(nullptr);
    ASSERT_EQ(v->length(), 2u);
    EXPECT_EQ(v->get(0).asInt64(), 0xFFFF7F00);
    auto target = rt::make<BitmapData>(2, 1, true, 0);
    target->setVector(nullptr, v);
    EXPECT_EQ(target->getPixel32(1, 0), 0xFFFF7F00u);
    auto tooShort = rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(0xFF00FF00u)});
    // With a one-entry vector for a two-pixel bitmap, the first pixel is written, then the call
    // throws.
    EXPECT_NE(thrownText([&] { target->setVector(nullptr, tooShort); }).find("too short"), std::string::npos);
    EXPECT_EQ(target->getPixel32(0, 0), 0xFF00FF00u);

    auto blur = rt::Class::resolve("nme.filters.BlurFilter")->construct(std::vector<rt::Dynamic>{8, 4, 1});
    // The 5x5 rectangle grows by 4 on each side horizontally (10 − 4 = 6, 5 + 8 = 13) and by 2
    // above (10 − 2 = 8).
    auto r = dst->generateFilterRect(rect(10, 10, 5, 5), blur.as<BitmapFilter>());
    EXPECT_EQ(r->x, 6);
    EXPECT_EQ(r->y, 8);
    EXPECT_EQ(r->width, 13);
}

TEST(BitmapData, DrawBitmapBlendModes) {
    // A grey 0x80 source over a grey 0x40 bitmap.
    struct Case {
        const char* mode;
        uint32_t expected;
    };
    // Expected greys for 0x80 over 0x40: add gives 0xC0, multiply 0x80 × 0x40 / 255 ≈ 0x20, screen
    // 0x80 + 0x40 − 0x20 = 0xA0, invert 0xFF − 0x40 = 0xBF, and subtract clamps at 0. Erase clears
    // the pixel, and alpha leaves the opaque background unchanged.
    const Case cases[] = {
        {"normal", 0xFF808080u},   {"add", 0xFFC0C0C0u},     {"multiply", 0xFF202020u},   {"screen", 0xFFA0A0A0u},
        {"darken", 0xFF404040u},   {"lighten", 0xFF808080u}, {"difference", 0xFF404040u}, {"erase", 0x00000000u},
        {"subtract", 0xFF000000u}, {"invert", 0xFFBFBFBFu},  {"alpha", 0xFF404040u},
    };
    for (const auto& c : cases) {
        auto dst = rt::make<BitmapData>(2, 2, true, 0xFF404040u);
        auto src = rt::make<BitmapData>(2, 2, true, 0xFF808080u);
        dst->draw(rt::Dynamic(src), nullptr, nullptr, rt::Dynamic(c.mode), nullptr, false);
        uint32_t p = dst->getPixel32(1, 1);
        EXPECT_EQ(p >> 24, c.expected >> 24) << c.mode;
        // Alpha must match exactly; colour is checked on the green byte only, within 2 for
        // rounding.
        EXPECT_NEAR(int((p >> 8) & 0xFF), int((c.expected >> 8) & 0xFF), 2) << c.mode;
    }
    // Drawn at an offset, every mode leaves the pixels outside the source alone.
    for (const auto& c : cases) {
        auto dst = rt::make<BitmapData>(4, 1, true, 0xFF404040u);
        auto src = rt::make<BitmapData>(1, 1, true, 0xFF808080u);
        // The 1x1 source is moved to x 2, so pixels 0 and 3 lie outside it.
        dst->draw(rt::Dynamic(src), rt::make<Matrix>(1, 0, 0, 1, 2, 0).get(), nullptr, rt::Dynamic(c.mode), nullptr,
                  false);
        EXPECT_EQ(dst->getPixel32(0, 0), 0xFF404040u) << c.mode;
        EXPECT_EQ(dst->getPixel32(3, 0), 0xFF404040u) << c.mode;
    }
}
