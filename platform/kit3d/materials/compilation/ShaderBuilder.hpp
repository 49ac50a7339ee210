#pragma once
// Writes the GLSL of a material's program for the GPU layer's conventions (attributes va0..,
// constants vc[] and fc[], samplers fs0..). One program serves every material with the same
// key; the renderer fills the registers below.
//
// Vertex: va0 position, va1 normal, va2 uv, va3 colour (vertex-coloured meshes only);
//   vc0-3 model-view-projection, vc4-7 model (scene transform), vc8-10 normal matrix.
// Fragment: fc0 base colour (rgb, alpha), fc1 camera position (xyz) and gloss (w),
//   fc2 ambient light (rgb), fc3 fog colour (rgb) and environment alpha (w), fc4 fog min, fog
//   max, fresnel power, normal reflectance, fc5 water offsets, fc6 terrain tiling,
//   fc7.. three registers per light: position or direction (w: radius), diffuse colour
//   (w: fall-off), specular colour.
// Samplers: fs0 texture, fs1 environment cube, fs2 and fs3 water normal maps, fs4 terrain
//   blending, fs5-fs7 terrain layers (fs7 the light probe's diffuse map when there is one,
//   with fc6.w its strength).
#include <string>

namespace away3d {

struct ShaderKey {
    bool textured = false;
    bool vertexColors = false;
    int directionalLights = 0;
    int pointLights = 0;
    bool envMap = false;
    bool fog = false;
    bool fresnel = false;
    bool water = false;
    int terrainLayers = 0;
    bool lightProbe = false;  // diffuse light from a cube map, sampled along the normal

    static constexpr int kMaxLights = 6;
    static constexpr int kLightRegister = 7;
    bool lit() const { return directionalLights + pointLights > 0 || lightProbe; }
    std::string id() const;
};

// The precision line every fragment shader of the kit starts with.
extern const char* const kFragmentPrecision;

std::string materialVertexShader(const ShaderKey& key);
std::string materialFragmentShader(const ShaderKey& key);

// The sky box: a unit cube around the camera, sampled by direction.
// vc0-3 projection times the camera's rotation.
std::string skyBoxVertexShader();
std::string skyBoxFragmentShader();

// Lines: va0 this end, va1 the other end, va2 (side, thickness in pixels), va3 colour.
// vc0-3 model-view-projection, vc4 (2 / viewport width, 2 / viewport height).
std::string segmentVertexShader();
std::string segmentFragmentShader();

}  // namespace away3d
