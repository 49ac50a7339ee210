#pragma once
// Documents for the renderer tests: parsed from text, rendered as svg2png renders them (the
// document's size, on white), and the pixels read back as straight 0xAARRGGBB.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/display/BitmapData.hpp"
#include "kit/display/Shape.hpp"
#include "lua/LuaJIT.hpp"
#include "svg/document/SVGData.hpp"
#include "svg/render/RasterDraw.hpp"
#include "svg/render/SVG.hpp"
#include "svg/render/SVGRenderer.hpp"

namespace kestrin::svg::test {

inline std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(KESTRIN_TEST_DIR) + "/fixtures/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline rt::Ref<SVGData> parseDocument(const std::string& text, bool convertCubics = false) {
    auto data = rt::make<SVGData>(nullptr, convertCubics, nullptr);
    data->parse(rt::Xml::parse(rt::String(text)));
    return data;
}

// What svg2png writes: format.SVG drawn into a white bitmap of the document's size, or of
// `scale` times it (the drawing made once and scaled, as svg2png's SVG_SCALE does). Relative
// image references are read from `folder` when one is given.
inline rt::Ref<nme::BitmapData> renderOnWhite(const std::string& text, double scale = 1,
                                              const std::string& folder = {}) {
    auto svg = rt::make<SVG>(rt::String(text), folder.empty() ? rt::String() : rt::String(folder));
    svg->awaitImages();
    auto shape = rt::make<nme::Shape>();
    svg->render(shape->get_graphics());
    auto bitmap = rt::make<nme::BitmapData>(int(std::ceil(svg->data->width * scale)),
                                            int(std::ceil(svg->data->height * scale)), false, 0xFFFFFFFFu);
    render::drawGraphics(*bitmap, *shape->get_graphics(), {scale, 0, 0, scale, 0, 0});
    return bitmap;
}

}  // namespace kestrin::svg::test
