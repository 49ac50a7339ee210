#include "svg/render/SVG.hpp"

#include <chrono>
#include <thread>

#include "kit/display/Shape.hpp"
#include "kit/utils/PollTimer.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Blocking.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/thread/MainThread.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/document/StandaloneSize.hpp"
#include "svg/gfx/BitmapDataManager.hpp"
#include "svg/render/RasterDraw.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg {

SVG::SVG(const rt::String& text, const rt::String& folder) {
    auto document = rt::make<SVGData>();
    document->baseFolder = folder;
    // Heard before parse, which reports a document without images as complete at once.
    std::shared_ptr<bool> complete = complete_;
    document->addEventListener(rt::String("complete"), rt::Dynamic(rt::makeFunction(1, [complete](rt::Args) {
                                   *complete = true;
                                   return rt::Dynamic();
                               })));
    const rt::Ref<rt::Xml> xml = rt::Xml::parse(text);
    const LengthSource::Size fallback{kOwnerSize, kOwnerSize};
    const LengthSource::Size owner = xml ? standaloneSize(*xml, document->getAttrReader(), fallback) : fallback;
    document->parse(xml, false, owner.width, owner.height);
    data = document;
}

bool SVG::awaitImages(double seconds) { return awaitLoads(complete_, seconds); }

bool awaitLoads(const std::shared_ptr<bool>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!*done && std::chrono::steady_clock::now() < until) {
        // Loads read on other threads post their results, and network loads hand theirs over
        // in the poll step; wait a little when nothing is there. The calling script's VM is released
        // meanwhile, so what the jobs and timers call back runs as from the main loop.
        rt::BlockingRegion outside;
        nme::PollTimer::runDue();
        if (rt::MainThread::runPending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return *done;
}

void SVG::render(const rt::Ref<nme::Graphics>& graphics, double x, double y, double w, double h) {
    nme::Matrix m;
    if (w > -1 && h > -1) m.scale(w / data->width, h / data->height);
    m.translate(x, y);
    rt::make<SVGRenderer>(data)->render(graphics, &m);
}

namespace {

// Pattern bitmaps: the pattern's text drawn as a document of its own, at the document's size.
rt::Ref<nme::BitmapData> rasterizePattern(const rt::String& svgText, double scale) {
    SVG svg(svgText);
    auto shape = rt::make<nme::Shape>();
    svg.render(shape->get_graphics(), 0, 0);
    auto truncated = [](double v) { return std::isfinite(v) && v > 0 ? int(std::min(v, 1e9)) : 0; };
    auto bitmap = rt::make<nme::BitmapData>(truncated(svg.data->width), truncated(svg.data->height), true, 0);
    render::drawGraphics(*bitmap, *shape->get_graphics(), nme::geom::Affine{scale, 0, 0, scale, 0, 0});
    return bitmap;
}

[[maybe_unused]] const bool installed = (gfx::BitmapDataManager::rasterizerSlot = rasterizePattern, true);

}  // namespace

RT_REGISTER(SVG, "format.SVG", [](rt::ClassBuilder<SVG>& b) {
    b.constructor<rt::String, rt::String>("text, folder", rt::defaults(rt::String()))
        .field<&SVG::data>("data")
        .method("awaitImages(seconds: Float = 5): Bool", 1,
                [](SVG& self, rt::Args a) { return rt::Dynamic(self.awaitImages(rt::numberArg(a, 0))); })
        .method("render(graphics: Graphics, x: Float = 0, y: Float = 0, w: Float = -1, h: Float = -1): Void", 5,
                [](SVG& self, rt::Args a) {
                    auto* g = rt::memberArg<nme::Graphics*>(a, 0);
                    if (!g) rt::throwError(rt::String("SVG.render: no graphics"));
                    self.render(rt::Ref<nme::Graphics>(g), rt::numberArg(a, 1), rt::numberArg(a, 2),
                                rt::numberArg(a, 3), rt::numberArg(a, 4));
                    return rt::Dynamic();
                });
});

}  // namespace kestrin::svg
