#pragma once
// A 64 x 64 view on the offscreen GL context, and reading back what it drew.
#include <gtest/gtest.h>

#include "kit/display/BitmapData.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit3d/containers/View3D.hpp"
#include "kit3d/lights/Lights.hpp"
#include "kit3d/materials/lightpickers/StaticLightPicker.hpp"
#include "support/ReferenceImage.hpp"

namespace away3d::test {

constexpr int kSize = 64;

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nme::OffscreenContext::shared(), nullptr);
        view = rt::make<View3D>();
        view->set_viewWidth(kSize);
        view->set_viewHeight(kSize);
        view->backgroundColor = 0x000040;
    }
    void TearDown() override { view->dispose(); }

    rt::Ref<nme::BitmapData> frame() {
        auto bitmap = rt::make<nme::BitmapData>(kSize, kSize, true, 0);
        view->renderToBitmapData(bitmap.get());
        return bitmap;
    }
    // A white light shining from over the camera's left shoulder, with a little ambient.
    rt::Ref<StaticLightPicker> keyLight() {
        auto light = rt::make<DirectionalLight>(0.5, -0.5, 1.0);
        light->ambient = 0.2;
        view->get_scene()->addChild(light.get());
        return rt::make<StaticLightPicker>(rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(light)}));
    }
    // A bitmap of one colour, `size` pixels square.
    static rt::Ref<nme::BitmapData> solid(uint32_t argb, int size = 8) {
        return rt::make<nme::BitmapData>(size, size, true, argb);
    }
    static int red(uint32_t argb) { return (argb >> 16) & 0xff; }
    static int green(uint32_t argb) { return (argb >> 8) & 0xff; }
    static int blue(uint32_t argb) { return argb & 0xff; }

    rt::Ref<View3D> view;
};

}  // namespace away3d::test
