#pragma once
// format.gfx.GfxTextFinder: keeps the first text element handed to it.
#include "svg/gfx/Gfx.hpp"

namespace kestrin::svg::gfx {

class GfxTextFinder : public Gfx {
    RT_CLASS(GfxTextFinder)
public:
    bool geometryOnly() override { return true; }
    void renderText(rt::Object* found) override {
        if (!text) text = rt::Ref<rt::Object>(found);
    }

    rt::Ref<rt::Object> text;
};

}  // namespace kestrin::svg::gfx
