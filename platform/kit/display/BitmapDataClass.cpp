// Script registration of BitmapData.
#include "kit/display/BitmapData.hpp"

#include <cmath>

#include "kit/filters/BitmapFilter.hpp"
#include "kit/geom/ColorTransform.hpp"
#include "kit/geom/Matrix.hpp"
#include "kit/geom/Point.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/utils/ByteArray.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// An omitted or null colour takes dflt. Otherwise the script integer is reinterpreted as 32 bits,
// so -1 gives 0xFFFFFFFF.
static uint32_t argbArg(rt::Args a, size_t i, uint32_t dflt) {
    const rt::Dynamic& v = rt::arg(a, i);
    return v.isNull() ? dflt : uint32_t(v.asInt());
}

// A side that is no number at all (NaN) is refused like a negative one, not truncated to 0.
static int sideArg(rt::Args a, size_t i) {
    // Read as a number only to catch NaN; the size itself then comes from intArg.
    const double v = numberArg(a, i, 0);
    if (std::isnan(v)) rt::throwError(rt::String("Invalid BitmapData size: a side is NaN"));
    return intArg(a, i, 0);
}

// Members whose signature text lists only names bind straight to a BitmapData method. The ones
// with typed text carry a count equal to their parameters and a lambda that converts each argument
// by position. In those lambdas colours go through argbArg and objects through objectArg.
RT_REGISTER(BitmapData, "nme.display.BitmapData", [](rt::ClassBuilder<BitmapData>& b) {
    // Pages and threads make bitmaps of their own; one reaches the display list only through a
    // use on the main thread, which makes it the main thread's.
    b.threadUse(rt::ThreadUse::FirstUser)
        .constructor("width: Int = 0, height: Int = 0, transparent: Bool = true, fillColor: Int = 0xFFFFFFFF",
                     [](rt::Args a) -> rt::Dynamic {
                         // Both sides pass through sideArg, so NaN is refused before the
                         // BitmapData constructor runs; fillColor defaults to opaque white.
                         return rt::Dynamic(rt::make<BitmapData>(sideArg(a, 0), sideArg(a, 1), boolArg(a, 2),
                                                                 argbArg(a, 3, 0xFFFFFFFFu)));
                     })
        .constant("PNG", "png")
        .constant("JPG", "jpg")
        .staticMethod<&BitmapData::load>("load(filename)")
        .staticMethod<&BitmapData::loadFromByteArray>("loadFromBytes(bytes, rawAlpha)")
        .method<&BitmapData::getPixels>("getPixels(rect)")
        .method<&BitmapData::setPixels>("setPixels(rect, inputByteArray)")
        .method<&BitmapData::encode>("encode(formatOrRect, qualityOrFormat)")
        .property<&BitmapData::get_width>("width")
        .property<&BitmapData::get_height>("height")
        .property<&BitmapData::get_transparent>("transparent")
        .property<&BitmapData::get_rect>("rect")
        .method<&BitmapData::getPixel>("getPixel(x, y)")
        .method<&BitmapData::getPixel32>("getPixel32(x, y)")
        .method<&BitmapData::setPixel>("setPixel(x, y, color)")
        .method<&BitmapData::setPixel32>("setPixel32(x, y, color)")
        .method<&BitmapData::fillRect>("fillRect(rect, color)")
        .method<&BitmapData::floodFill>("floodFill(x, y, color)")
        .method(
            "copyPixels(sourceBitmapData: nme.display.BitmapData, sourceRect: nme.geom.Rectangle, destPoint: "
            "nme.geom.Point, alphaBitmapData: nme.display.BitmapData = nil, alphaPoint: nme.geom.Point = nil, "
            "mergeAlpha: Bool = false)",
            6,
            [](BitmapData& d, rt::Args a) -> rt::Dynamic {
                // Positions follow the signature: 0 to 2 are the source, its area and the
                // destination, 3 and 4 the optional alpha bitmap and its point, and 5 is
                // mergeAlpha.
                d.copyPixels(objectArg<BitmapData>(a, 0), objectArg<Rectangle>(a, 1), objectArg<Point>(a, 2),
                             objectArg<BitmapData>(a, 3), objectArg<Point>(a, 4), boolArg(a, 5));
                // copyPixels returns nothing, so the script gets an empty Dynamic.
                return {};
            })
        .method<&BitmapData::copyChannel>(
            "copyChannel(sourceBitmapData, sourceRect, destPoint, sourceChannel, destChannel)")
        .method<&BitmapData::merge>(
            "merge(sourceBitmapData, sourceRect, destPoint, redMultiplier, greenMultiplier, blueMultiplier, "
            "alphaMultiplier)")
        .method<&BitmapData::paletteMap>(
            "paletteMap(sourceBitmapData, sourceRect, destPoint, redArray, greenArray, blueArray, alphaArray)")
        .method<&BitmapData::getVector>("getVector(rect)")
        .method<&BitmapData::setVector>("setVector(rect, inputVector)")
        .method<&BitmapData::generateFilterRect>("generateFilterRect(sourceRect, filter)")
        .method<&BitmapData::colorTransform>("colorTransform(rect, colorTransform)")
        .method<&BitmapData::applyFilter>("applyFilter(sourceBitmapData, sourceRect, destPoint, filter)")
        .method(
            "threshold(sourceBitmapData: nme.display.BitmapData, sourceRect: nme.geom.Rectangle, destPoint: "
            "nme.geom.Point, operation: String, threshold: Int = 0, color: Int = 0, mask: Int = 0xFFFFFFFF, "
            "copySource: Bool = false): Int",
            8,
            [](BitmapData& d, rt::Args a) -> rt::Dynamic {
                // Threshold, colour and mask go through argbArg, so a mask left out is 0xFFFFFFFF
                // and negative script numbers keep their 32 bits. The int that threshold returns
                // becomes the script's result.
                return d.threshold(objectArg<BitmapData>(a, 0), objectArg<Rectangle>(a, 1), objectArg<Point>(a, 2),
                                   textArg(a, 3), argbArg(a, 4, 0), argbArg(a, 5, 0), argbArg(a, 6, 0xFFFFFFFFu),
                                   boolArg(a, 7));
            })
        .method<&BitmapData::draw>("draw(source, matrix, colorTransform, blendMode, clipRect, smoothing)")
        .method<&BitmapData::scroll>("scroll(x, y)")
        .method<&BitmapData::clone>("clone")
        .method<&BitmapData::lock>("lock")
        .method<&BitmapData::unlock>("unlock")
        .method<&BitmapData::dispose>("dispose")
        .method(
            "noise(randomSeed: Int = 0, low: Int = 0, high: Int = 255, channelOptions: Int = 7, grayScale: Bool = "
            "false)",
            5,
            [](BitmapData& d, rt::Args a) -> rt::Dynamic {
                // The default channelOptions of 7 is RED | GREEN | BLUE in BitmapDataChannel's
                // bits.
                d.noise(intArg(a, 0), intArg(a, 1), intArg(a, 2), intArg(a, 3), boolArg(a, 4));
                return {};
            })
        .method(
            "perlinNoise(baseX: Float = 1, baseY: Float = 1, numOctaves: Int = 1, randomSeed: Int = 0, stitch: Bool = "
            "false, fractalNoise: Bool = true, channelOptions: Int = 7, grayScale: Bool = false, offsets: Array = nil)",
            9,
            [](BitmapData& d, rt::Args a) -> rt::Dynamic {
                // The argument list is passed whole, because perlinNoise reads its nine arguments
                // itself, including the offsets array.
                d.perlinNoise(a);
                return {};
            })
        .method("getColorBoundsRect(mask: Int = 0, color: Int = 0, findColor: Bool = true): nme.geom.Rectangle", 3,
                [](BitmapData& d, rt::Args a) -> rt::Dynamic {
                    // Here mask and color default to 0 through argbArg, and the Rectangle comes
                    // back wrapped in a Dynamic.
                    return rt::Dynamic(d.getColorBoundsRect(argbArg(a, 0, 0), argbArg(a, 1, 0), boolArg(a, 2)));
                })
        .method("compare(otherBitmapData: nme.display.BitmapData): Dynamic", 1,
                [](BitmapData& d, rt::Args a) -> rt::Dynamic { return d.compare(objectArg<BitmapData>(a, 0)); })
        .method(
            "pixelDissolve(sourceBitmapData: nme.display.BitmapData, sourceRect: nme.geom.Rectangle, destPoint: "
            "nme.geom.Point, randomSeed: Int = 0, numPixels: Int = 0, fillColor: Int = 0): Int",
            6,
            [](BitmapData& d, rt::Args a) -> rt::Dynamic {
                // The returned int is the seed for the next call, so a script can carry the
                // dissolve on.
                return d.pixelDissolve(objectArg<BitmapData>(a, 0), objectArg<Rectangle>(a, 1), objectArg<Point>(a, 2),
                                       intArg(a, 3), intArg(a, 4), argbArg(a, 5, 0));
            })
        .method(
            "hitTest(firstPoint: nme.geom.Point, firstAlphaThreshold: Int = 0, secondObject: Dynamic, "
            "secondBitmapDataPoint: nme.geom.Point = nil, secondAlphaThreshold: Int = 1): Bool",
            5, [](BitmapData& d, rt::Args a) -> rt::Dynamic {
                // secondObject stays an untyped Dynamic so hitTest can tell a Point, a Rectangle
                // and a BitmapData apart. The default secondAlphaThreshold of 1 comes from the
                // signature text.
                return d.hitTest(objectArg<Point>(a, 0), intArg(a, 1), rt::arg(a, 2), objectArg<Point>(a, 3),
                                 intArg(a, 4));
            });
});

}  // namespace nme
