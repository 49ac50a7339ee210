#pragma once
// Draws a texture over the whole of a GPU layer, behind a view's scene.
#include "kit3d/core/managers/Stage3DProxy.hpp"

namespace away3d {

class Texture2DBase;

class BackgroundImageRenderer : public rt::Object {
    RT_CLASS(BackgroundImageRenderer)
public:
    explicit BackgroundImageRenderer(Stage3DProxy* proxy);
    ~BackgroundImageRenderer() override;
    rt::Ref<Stage3DProxy> stage3DProxy;
    rt::Ref<Texture2DBase> texture;
    // Clears the proxy's layer to the texture.
    void render();
    void dispose() { texture = nullptr; }
};

}  // namespace away3d
