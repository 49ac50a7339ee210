#pragma once
// Draws what a collector gathered into the view's GPU layer. The default renderer draws the sky
// box, then opaque sub-meshes, then blended ones, then segment sets, each with its material's
// program.
#include <functional>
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
    virtual void render(nme::Context3D& context, EntityCollector& collector, int backgroundColor,
                        double backgroundAlpha, int viewWidth, int viewHeight) {}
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
    // The program of that id, made from the sources only when it is missing.
    nme::Program3D& program(nme::Context3D& context, const std::string& id, const std::function<std::string()>& vertex,
                            const std::function<std::string()>& fragment);
    void drawSkyBox(nme::Context3D& context, EntityCollector& collector);
    void drawBackground(nme::Context3D& context);
    void drawItem(nme::Context3D& context, EntityCollector& collector, const RenderItem& item, bool blended);
    // Sets the program, fragment constants, textures, culling and blending of a material; items
    // sorted by material then share one setting.
    void applyMaterial(nme::Context3D& context, EntityCollector& collector, const MaterialBase& m, bool vertexColors,
                       bool blended);
    void drawSegments(nme::Context3D& context, EntityCollector& collector, int viewWidth, int viewHeight);
    void useInputs(nme::Context3D& context, int vertexBuffers, int textures);

    const nme::Context3DLife* life_ = nullptr;
    std::map<std::string, rt::Ref<nme::Program3D>> programs_;
    rt::Ref<nme::VertexBuffer3D> cube_;
    rt::Ref<nme::IndexBuffer3D> cubeIndices_;
    int boundBuffers_ = 8, boundTextures_ = 8;
    // The material whose state the context holds now (null when something else drew since).
    struct Applied {
        const MaterialBase* material = nullptr;
        bool vertexColors = false, blended = false;
        int samplers = 0;
        bool probe = false;
    };
    Applied applied_;
    std::vector<float> colors_;  // animated vertex colours, reused from draw to draw
};

}  // namespace away3d
