#include <gtest/gtest.h>

#include "kit/display/Graphics.hpp"
#include "kit/display/Sprite.hpp"
#include "kit/display/Stage.hpp"
#include "kit/display/Stage3D.hpp"
#include "kit/display3D/Context3D.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/RenderTarget.hpp"
#include "kit/render/Renderer.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/thread/MainThread.hpp"

namespace nme {
namespace {

TEST(Stage3DLayer, RequestMakesAContextAndItsPictureShowsBelowTheDisplayList) {
    ASSERT_NE(OffscreenContext::shared(), nullptr);
    Renderer renderer;
    RenderTarget target(32, 32);
    auto stage = rt::make<Stage>(32, 32, 0xffffff);
    auto layer = stage->stage3Ds->get(0).ref<Stage3D>();
    ASSERT_TRUE(layer);

    // The event comes from the next poll, so a listener added after the request hears it, once,
    // with the context already set.
    layer->requestContext3D("auto", rt::Dynamic("baseline"));
    int created = 0;
    Context3D* seen = nullptr;
    layer->addEventListener("context3DCreate", rt::makeFunction(1, [&](rt::Args) {
                                ++created;
                                seen = layer->context3D.as<Context3D>();
                                return rt::Dynamic();
                            }));
    auto* context = layer->context3D.as<Context3D>();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(created, 0);
    rt::MainThread::runPending();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(seen, context);
    rt::MainThread::runPending();
    EXPECT_EQ(created, 1);

    // Nothing shows until a picture is presented.
    context->configureBackBuffer(16, 16, 0);
    context->clear(1, 0, 0, 1);
    renderer.renderStage(*stage, 32, 32, target.framebuffer());
    EXPECT_EQ(renderer.readStage().at(10, 10), 0xffffffffu);

    // A red layer at (8, 8) with a blue sprite over its left half.
    context->present();
    layer->x = 8;
    layer->y = 8;
    auto sprite = rt::make<Sprite>();
    sprite->get_graphics()->beginFill(0x0000ff, 1);
    sprite->get_graphics()->drawRect(0, 0, 16, 32);
    stage->addChild(sprite);
    renderer.renderStage(*stage, 32, 32, target.framebuffer());
    Surface frame = renderer.readStage();
    EXPECT_EQ(frame.at(4, 4), 0xff0000ffu);  // the sprite
    EXPECT_EQ(frame.at(12, 12), 0xff0000ffu);  // the sprite over the layer
    EXPECT_EQ(frame.at(20, 12), 0xffff0000u);  // the layer
    EXPECT_EQ(frame.at(26, 26), 0xffffffffu);  // past the layer

    // A second request keeps the context and tells again; a hidden layer shows nothing.
    layer->requestContext3D("auto", rt::Dynamic());
    EXPECT_EQ(layer->context3D.as<Context3D>(), context);
    rt::MainThread::runPending();
    EXPECT_EQ(created, 2);
    layer->visible = false;
    renderer.renderStage(*stage, 32, 32, target.framebuffer());
    EXPECT_EQ(renderer.readStage().at(20, 12), 0xffffffffu);

    // After dispose the layer shows nothing and a request makes a fresh context.
    layer->visible = true;
    context->dispose();
    renderer.renderStage(*stage, 32, 32, target.framebuffer());
    EXPECT_EQ(renderer.readStage().at(20, 12), 0xffffffffu);
    layer->requestContext3D("auto", rt::Dynamic());
    auto* fresh = layer->context3D.as<Context3D>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->disposed());
    rt::MainThread::runPending();
    EXPECT_EQ(created, 3);
    fresh->dispose();
}

}  // namespace
}  // namespace nme

namespace nme {
namespace {

TEST(Stage3DLayer, ClassesAnswerToTheirScriptNamesAndShutdownRunsByName) {
    for (const char* name :
         {"nme.display3D.Context3D", "nme.display3D.VertexBuffer3D", "nme.display3D.IndexBuffer3D",
          "nme.display3D.Program3D", "nme.display3D.textures.TextureBase", "nme.display3D.textures.Texture",
          "nme.display3D.textures.CubeTexture", "nme.display3D.textures.RectangleTexture",
          "nme.utils.AGALMiniAssembler", "nme.display3D.shaders.glsl.GLSLProgram",
          "nme.display3D.shaders.glsl.GLSLVertexShader", "nme.display3D.shaders.glsl.GLSLFragmentShader"})
        EXPECT_NE(rt::Class::resolve(name), nullptr) << name;

    // What the end of a run does to each layer's context, through reflection.
    ASSERT_NE(OffscreenContext::shared(), nullptr);
    auto layer = rt::make<Stage3D>();
    layer->requestContext3D("auto", rt::Dynamic());
    const rt::Dynamic context = layer->context3D;
    const rt::Dynamic none(3);
    rt::callMethod(context, rt::String("setCulling"), rt::Args(&none, 1));
    rt::callMethod(context, rt::String("dispose"), {});
    EXPECT_TRUE(context.as<Context3D>()->disposed());
    EXPECT_EQ(rt::toString(rt::getField(context, rt::String("driverInfo"))).str(), "Disposed");
}

}  // namespace
}  // namespace nme
