#pragma once
// format.SVG: parse SVG text into a document, draw it into a Graphics.
#include "kit/display/Graphics.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::svg {

class SVGData;

class SVG : public rt::Object {
    RT_CLASS(SVG)
public:
    // A document with no parameters, no cubic conversion and no Lua engine. XML and document
    // errors pass to the caller.
    explicit SVG(const rt::String& text);

    // Draws the document at (x, y), scaled to w by h when both are above -1.
    void render(const rt::Ref<nme::Graphics>& graphics, double x = 0, double y = 0, double w = -1, double h = -1);

    rt::Ref<SVGData> data;
};

}  // namespace kestrin::svg
