#pragma once
// Draws what a collector gathered into the view's GPU layer. The default renderer draws the sky
// box, then opaque sub-meshes, then blended ones, then segment sets, each with its material's
// program.
#include <map>
#include <string>

#include "kit/display3D/Context3D.hpp"
#include "kit/display3D/IndexBuffer3D.hpp"
#include "kit/display3D/Program3D.hpp"
#include "kit/display3D/VertexBuffer3D.hpp"
#include "kit3d/core/traverse/EntityCollector.hpp"

namespace away3d {

class Texture2DBase;
struct ShaderKey;

class RendererBase : public rt::Object {
    RT_CLASS(RendererBase)
public:
    RendererBase() = default;
    // Clears with the colour and draws; the caller presents.
    virtual void render(nme::Context3D& context, EntityCollector& collector, int backgroundColor, double backgroundAlpha,
                        int viewWidth, int viewHeight) {}
    int antiAlias = 0;
    // Drawn behind the scene, stretched to the view (BackgroundImageRenderer's texture).
    rt::Ref<Texture2DBase> background;
    int get_drawCalls() const { return drawCalls_; }

protected:
    int drawCalls_ = 0;
};

class DefaultRenderer : public RendererBase {
    RT_CLASS(DefaultRenderer)
public:
    DefaultRenderer() = default;
    void render(nme::Context3D& context, EntityCollector& collector, int backgroundColor, double backgroundAlpha,
                int viewWidth, int viewHeight) override;

private:
    nme::Program3D& program(nme::Context3D& context, const std::string& id, const std::string& vertex,
                            const std::string& fragment);
    void drawSkyBox(nme::Context3D& context, EntityCollector& collector);
    void drawBackground(nme::Context3D& context);
    void drawItem(nme::Context3D& context, EntityCollector& collector, const RenderItem& item, bool blended);
    void drawSegments(nme::Context3D& context, EntityCollector& collector, int viewWidth, int viewHeight);
    void useInputs(nme::Context3D& context, int vertexBuffers, int textures);

    const nme::Context3DLife* life_ = nullptr;
    std::map<std::string, rt::Ref<nme::Program3D>> programs_;
    rt::Ref<nme::VertexBuffer3D> cube_;
    rt::Ref<nme::IndexBuffer3D> cubeIndices_;
    int boundBuffers_ = 8, boundTextures_ = 8;
};

}  // namespace away3d
