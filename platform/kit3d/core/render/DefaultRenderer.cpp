/*
 * Draws one frame of a collected scene onto a GPU context. render clears to the background colour,
 * draws the optional full-view background texture and sky box, then the sorted opaque items with
 * depth writes, the blended items without them, and last the segment sets as screen-facing quads.
 * drawItem calls applyMaterial to switch program, fragment constants, textures and blending only
 * when the material, vertex-colour use or blending differs from applied_. Compiled programs and
 * the sky box cube are cached on the renderer, other buffers on each object, and all are rebuilt
 * when the context's life changes or a buffer is no longer live. useInputs counts bound vertex
 * buffers and texture units so stale ones are unbound between draws.
 */
#include <algorithm>
#include <cmath>

#include "kit/utils/KitEnum.hpp"
#include "kit3d/animators/AnimatorBase.hpp"
#include "kit3d/core/base/Geometry.hpp"
#include "kit3d/core/render/GpuResources.hpp"
#include "kit3d/core/render/RendererBase.hpp"
#include "kit3d/core/sort/RenderableMergeSort.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/entities/SegmentSet.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/materials/compilation/ShaderBuilder.hpp"
#include "kit3d/materials/lightpickers/StaticLightPicker.hpp"
#include "kit3d/primitives/SkyBox.hpp"
#include "kit3d/textures/Textures.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace away3d {

namespace {

const rt::String kVertex("vertex"), kFragment("fragment");
const rt::String kFloat2("float2"), kFloat3("float3"), kFloat4("float4");
const rt::String kClamp("clamp"), kRepeat("repeat"), kLinear("linear"), kNearest("nearest");
const rt::String kMipNone("mipnone"), kMipLinear("miplinear"), kMipNearest("mipnearest");
const rt::Dynamic kCullNone("none"), kCullBack("back");
const rt::Dynamic kOne("one"), kZero("zero"), kOneMinusSourceAlpha("oneMinusSourceAlpha"), kLess("less");

// Copies the 16 matrix entries in storage order, narrowing each to float for a 4-register constant
// upload.
void columns(const geom::Mat4& m, float* out) {
    for (int i = 0; i < 16; ++i) out[i] = float(m.m[i]);
}

// Splits a 0xRRGGBB colour into 0..1 channels times scale; 0xff8000 at scale 1 gives (1, 0.502,
// 0), and at scale 0.5 gives (0.5, 0.251, 0).
void rgb(int color, double scale, float* out) {
    out[0] = float(((color >> 16) & 0xff) / 255.0 * scale);
    out[1] = float(((color >> 8) & 0xff) / 255.0 * scale);
    out[2] = float((color & 0xff) / 255.0 * scale);
}

// GPU buffers for one SegmentSet, kept in the set's gpuCache. They are valid only for the context
// life they were made in and the set version they were built from.
struct SegmentBuffers : rt::Object {
    const nme::Context3DLife* life = nullptr;
    uint64_t version = 0;
    rt::Ref<nme::VertexBuffer3D> ends, others, sides, colors;
    rt::Ref<nme::IndexBuffer3D> indices;
};

// The layer's filter for a smooth texture at the material's anisotropy (NONE .. ANISOTROPIC16X).
const rt::String& smoothFilter(const MaterialBase& m) {
    static const rt::String filters[] = {kLinear, rt::String("anisotropic2x"), rt::String("anisotropic4x"),
                                         rt::String("anisotropic8x"), rt::String("anisotropic16x")};
    // An anisotropy missing from the enum counts as index 0; the clamp keeps the index inside the
    // five filters.
    const int level = nme::kitEnumIndex(anisotropyClass(), m.anisotropy, 0);
    return filters[std::clamp(level, 0, 4)];
}

// A texture counts only when it is present and has both sides longer than zero.
bool hasPixels(const Texture2DBase* t) { return t && t->get_width() > 0 && t->get_height() > 0; }

// Decides which features the material program needs; the key's id names the cached program.
// Directional lights take slots first and point lights get only what remains of kMaxLights. When a
// material has several EnvMapMethods, the last one decides envMap. Fresnel needs lighting, water
// needs both normal maps with pixels, and terrain layers need a textured material and a blending
// texture.
ShaderKey keyFor(const MaterialBase* m, bool vertexColors) {
    ShaderKey key;
    key.vertexColors = vertexColors;
    if (!m) return key;
    key.textured = m->texture && m->texture->get_width() > 0 && m->texture->get_height() > 0;
    if (auto* picker = m->lightPicker.get()) {
        key.directionalLights = std::min(picker->get_numDirectionalLights(), ShaderKey::kMaxLights);
        key.pointLights = std::min(picker->get_numPointLights(), ShaderKey::kMaxLights - key.directionalLights);
        for (const auto& probe : picker->lightProbes())
            if (probe->diffuseMap && probe->diffuseMap->complete()) key.lightProbe = true;
    }
    for (const auto& method : m->methods()) {
        if (auto* env = dynamic_cast<EnvMapMethod*>(method.get())) key.envMap = env->envMap && env->envMap->complete();
        if (dynamic_cast<FogMethod*>(method.get())) key.fog = true;
    }
    key.fresnel = key.lit() && dynamic_cast<FresnelSpecularMethod*>(m->specularMethod.get());
    if (auto* w = dynamic_cast<SimpleWaterNormalMethod*>(m->normalMethod.get()))
        key.water = hasPixels(w->normalMap.get()) && hasPixels(w->secondaryNormalMap.get());
    // Counts splats in order up to 3 and stops at the first one without pixels, so a gap ends the
    // count.
    if (auto* t = dynamic_cast<TerrainDiffuseMethod*>(m->diffuseMethod.get());
        t && key.textured && hasPixels(t->blendingTexture.get()))
        while (key.terrainLayers < 3 && size_t(key.terrainLayers) < t->splats.size() &&
               hasPixels(t->splats[size_t(key.terrainLayers)].get()))
            ++key.terrainLayers;
    // Splat i is bound on unit 5 + i, so a third layer would take unit 7.
    if (key.lightProbe) key.terrainLayers = std::min(key.terrainLayers, 2);  // fs7 is the probe's
    return key;
}

}  // namespace

// Compiles a program only when its id has none yet or the old one is no longer live. The source
// generators run only then, so building shader text costs nothing on a cache hit.
nme::Program3D& DefaultRenderer::program(nme::Context3D& context, const std::string& id,
                                         const std::function<std::string()>& vertex,
                                         const std::function<std::string()>& fragment) {
    auto& slot = programs_[id];
    if (!slot || !slot->isLive()) {
        auto p = context.createProgram();
        p->uploadGLSL(vertex(), fragment());
        slot = p;
    }
    return *slot;
}

// Unbinds only the slots between the new counts and the previous ones. Going from 4 vertex buffers
// to 3 clears slot 3; going up clears nothing, since the caller has just bound the new slots
// itself.
void DefaultRenderer::useInputs(nme::Context3D& context, int vertexBuffers, int textures) {
    for (int i = vertexBuffers; i < boundBuffers_; ++i) context.setVertexBufferAt(i, nullptr);
    for (int i = textures; i < boundTextures_; ++i) context.setTextureAt(i, nullptr);
    boundBuffers_ = vertexBuffers;
    boundTextures_ = textures;
}

void DefaultRenderer::render(nme::Context3D& context, EntityCollector& collector, int backgroundColor,
                             double backgroundAlpha, int viewWidth, int viewHeight) {
    // Programs and the cube buffer belong to the old context, so they are dropped. Leaving cube_
    // null also makes drawSkyBox rebuild the cube's index buffer.
    if (life_ != context.life().get()) {
        programs_.clear();
        cube_ = nullptr;
        life_ = context.life().get();
        // Bindings in a new context are unknown, so all 8 slots count as bound and the first
        // useInputs clears whatever the caller does not set.
        boundBuffers_ = boundTextures_ = 8;
    }
    drawCalls_ = 0;
    float bg[3];
    rgb(backgroundColor, 1, bg);
    context.clear(bg[0], bg[1], bg[2], backgroundAlpha);
    context.setCulling(kCullNone);
    // The batch object lives until render returns, covering every draw below.
    nme::Context3D::Batch batch(context);
    if (background) drawBackground(context);
    if (collector.skyBox) drawSkyBox(context, collector);
    RenderableMergeSort::order(collector);
    context.setBlendFactors(kOne, kZero);
    context.setDepthTest(true, kLess);
    // Clearing applied_ makes the first opaque item apply its material, because state set by the
    // background or sky box no longer matches.
    applied_ = {};
    for (const RenderItem& item : collector.opaque) drawItem(context, collector, item, false);
    if (!collector.blended.empty()) {
        // The first argument turns depth writes off, so blended items are still hidden behind
        // opaque ones but do not hide each other.
        context.setDepthTest(false, kLess);
        applied_ = {};
        for (const RenderItem& item : collector.blended) drawItem(context, collector, item, true);
        // Restores opaque blending and depth writes for whatever draws next on this context.
        context.setBlendFactors(kOne, kZero);
        context.setDepthTest(true, kLess);
    }
    applied_ = {};
    context.setCulling(kCullNone);
    if (!collector.segmentSets.empty()) drawSegments(context, collector, viewWidth, viewHeight);
    // Unbinds every input, so later users of the context start with no buffers or textures bound.
    useInputs(context, 0, 0);
}

// Draws the background texture as a full-view quad with depth writes off and the depth test always
// passing, so it never hides scene content. It does nothing when the texture has no pixels.
void DefaultRenderer::drawBackground(nme::Context3D& context) {
    nme::TextureBase* texture = gpuTexture(context, *background);
    if (!texture) return;
    // A quad over the whole view, uvs from its clip-space corners.
    static const std::string vs =
        "attribute vec3 va0;\nvarying vec2 vUv;\nvoid main() {\n"
        "  vUv = vec2(va0.x * 0.5 + 0.5, 0.5 - va0.y * 0.5);\n"
        "  gl_Position = vec4(va0.xy, 1.0, 1.0);\n}\n";
    // The fragment undoes premultiplied alpha and writes an opaque result; a texel of (0.25, 0, 0)
    // with alpha 0.5 becomes (0.5, 0, 0, 1). Zero alpha leaves rgb as it is, avoiding a division
    // by zero.
    static const std::string fs =
        kFragmentPrecision + std::string(
                                 "uniform sampler2D fs0;\nvarying vec2 vUv;\n"
                                 "void main() { vec4 c = texture2D(fs0, vUv);\n"
                                 "  gl_FragColor = vec4(c.a > 0.0 ? c.rgb / c.a : c.rgb, 1.0); }\n");
    nme::Program3D& p = program(
        context, "background", [] { return vs; }, [] { return fs; });
    static const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    static const uint16_t idx[] = {0, 1, 2, 0, 2, 3};
    // The quad's buffers are made on every call, unlike the sky box cube, which is cached.
    auto vb = context.createVertexBuffer(4, 3);
    vb->uploadFromVector(quad, 0, 4);
    auto ib = context.createIndexBuffer(6);
    ib->uploadFromVector(idx, 0, 6);
    context.setProgram(&p);
    context.setVertexBufferAt(0, vb.get(), 0, kFloat3);
    context.setTextureAt(0, texture);
    context.setSamplerStateAt(0, kClamp, kLinear, kMipNone);
    useInputs(context, 1, 1);
    context.setDepthTest(false, rt::Dynamic("always"));
    context.drawTriangles(ib.get());
    ++drawCalls_;
}

// Draws the sky box as a unit cube around the camera using its cube map. It returns without
// drawing when there is no cube map or it is incomplete.
void DefaultRenderer::drawSkyBox(nme::Context3D& context, EntityCollector& collector) {
    SkyBox& sky = *collector.skyBox;
    if (!sky.cubeMap) return;
    nme::TextureBase* cube = gpuCubeTexture(context, *sky.cubeMap);
    if (!cube) return;
    // The eight corners and twelve triangles are uploaded once per context and again only when the
    // buffer is no longer live.
    if (!cube_ || !cube_->isLive()) {
        static const float corners[] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1,
                                        -1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1};
        static const uint16_t faces[] = {0, 1, 2, 0, 2, 3, 4, 6, 5, 4, 7, 6, 0, 4, 5, 0, 5, 1,
                                         3, 2, 6, 3, 6, 7, 0, 3, 7, 0, 7, 4, 1, 5, 6, 1, 6, 2};
        cube_ = context.createVertexBuffer(8, 3);
        cube_->uploadFromVector(corners, 0, 8);
        cubeIndices_ = context.createIndexBuffer(36);
        cubeIndices_->uploadFromVector(faces, 0, 36);
    }
    Camera3D& camera = *collector.camera;
    geom::Mat4 view = camera.inverseSceneTransform();
    view.m[12] = view.m[13] = view.m[14] = 0;  // the box moves with the camera
    float vc[16];
    // Projection times the translation-free view, uploaded as 4 vertex registers.
    columns(camera.lens().projection().times(view), vc);
    nme::Program3D& p = program(context, "skybox", skyBoxVertexShader, skyBoxFragmentShader);
    context.setProgram(&p);
    context.setProgramConstantsFromVector(kVertex, 0, vc, 4);
    context.setVertexBufferAt(0, cube_.get(), 0, kFloat3);
    context.setTextureAt(0, cube);
    context.setSamplerStateAt(0, kClamp, kLinear, kMipNone);
    useInputs(context, 1, 1);
    context.setBlendFactors(kOne, kZero);
    context.setDepthTest(false, rt::Dynamic("always"));
    context.drawTriangles(cubeIndices_.get());
    ++drawCalls_;
}

// Draws one renderable. The animator may replace the geometry and fill per-vertex colours, and the
// item is skipped when its geometry has no vertices or indices.
void DefaultRenderer::drawItem(nme::Context3D& context, EntityCollector& collector, const RenderItem& item,
                               bool blended) {
    SubGeometry* geometry = item.subMesh->subGeometry.get();
    std::vector<float>& colors = colors_;
    // colors_ is reused across items and cleared first, so colours from the previous item never
    // leak into this one.
    colors.clear();
    if (auto* animator = item.mesh->animator.as<AnimatorBase>())
        if (SubGeometry* animated = animator->animate(*item.mesh, *geometry, *collector.camera, &colors))
            geometry = animated;
    GeometryBuffers* buffers = geometryBuffers(context, *geometry);
    if (!buffers) return;
    const bool vertexColors = !colors.empty();
    if (vertexColors) uploadVertexColors(context, *buffers, colors);

    // Items without a material share one grey, opaque colour material.
    static const rt::Ref<ColorMaterial> fallback = rt::make<ColorMaterial>(0xcccccc, 1.0);
    const MaterialBase& m = item.material ? *item.material : *fallback;
    // Items sorted by material reuse the bound program and constants; only a change of material,
    // vertex colours or blending rebinds them.
    if (applied_.material != &m || applied_.vertexColors != vertexColors || applied_.blended != blended)
        applyMaterial(context, collector, m, vertexColors, blended);

    const geom::Mat4& model = item.mesh->sceneTransform();
    // 44 floats make 11 registers: model-view-projection in 0..3, model in 4..7 and the 12-float
    // normal matrix in 8..10.
    float vc[44] = {};
    columns(collector.camera->viewProjection().times(model), vc);
    columns(model, vc + 16);
    std::copy_n(item.mesh->normalMatrix(), 12, vc + 32);
    context.setProgramConstantsFromVector(kVertex, 0, vc, 11);

    context.setVertexBufferAt(0, buffers->positions.get(), 0, kFloat3);
    context.setVertexBufferAt(1, buffers->normals.get(), 0, kFloat3);
    context.setVertexBufferAt(2, buffers->uvs.get(), 0, kFloat2);
    if (vertexColors) context.setVertexBufferAt(3, buffers->colors.get(), 0, kFloat4);
    // A light probe's map sits on the last unit, past the material's own.
    useInputs(context, vertexColors ? 4 : 3, applied_.probe ? 8 : applied_.samplers);
    context.drawTriangles(buffers->indices.get(), 0, buffers->numTriangles);
    ++drawCalls_;
}

// Picks the program for the material's key and fills its fragment constants. It binds the
// material's textures to fixed units and sets culling and blending, then records the result in
// applied_. Fragment registers: 0 holds colour and alpha; 1 holds eye position and gloss (at least
// 1); 2 holds combined ambient; 3 holds fog colour and env alpha; 4 holds fog distances and the
// fresnel terms; 5 holds the water offsets; 6 holds the terrain tiling. Lights start at
// kLightRegister.
void DefaultRenderer::applyMaterial(nme::Context3D& context, EntityCollector& collector, const MaterialBase& m,
                                    bool vertexColors, bool blended) {
    const ShaderKey key = keyFor(&m, vertexColors);
    context.setProgram(&program(
        context, key.id(), [&] { return materialVertexShader(key); }, [&] { return materialFragmentShader(key); }));

    Camera3D& camera = *collector.camera;
    float fc[28 * 4] = {};
    rgb(m.color, 1, fc);
    fc[3] = float(m.alpha);
    const geom::Vec3 eye = camera.scenePosition();
    fc[4] = float(eye.x), fc[5] = float(eye.y), fc[6] = float(eye.z), fc[7] = float(std::max(m.gloss, 1.0));
    int registers = 7;
    nme::TextureBase* probeMap = nullptr;
    if (key.lit()) {
        const LightPickerBase& picker = *m.lightPicker;
        float ambient[3] = {0, 0, 0};
        float* reg = fc + ShaderKey::kLightRegister * 4;
        // Adds each light's ambient into a running sum and writes diffuse at +4 and specular at
        // +8. A white light with specular 0.5, a material specular of 1 and a red specularColor
        // gives (0.5, 0, 0).
        auto common = [&](LightBase& light, float* at) {
            float a[3];
            rgb(light.ambientColor, light.ambient, a);
            for (int k = 0; k < 3; ++k) ambient[k] += a[k];
            rgb(light.color, light.diffuse, at + 4);
            float s[3], sc[3];
            rgb(light.color, light.specular * m.specular, s);
            rgb(m.specularColor, 1, sc);
            for (int k = 0; k < 3; ++k) at[8 + k] = s[k] * sc[k];
        };
        // Each light takes 3 registers (12 floats): a direction or a position in the first,
        // diffuse in the second and specular in the third.
        for (int i = 0; i < key.directionalLights; ++i, reg += 12) {
            DirectionalLight& light = *picker.directionalLights()[size_t(i)];
            const geom::Vec3 d = light.sceneDirection();
            reg[0] = float(d.x), reg[1] = float(d.y), reg[2] = float(d.z);
            common(light, reg);
        }
        for (int i = 0; i < key.pointLights; ++i, reg += 12) {
            PointLight& light = *picker.pointLights()[size_t(i)];
            const geom::Vec3 pos = light.scenePosition();
            // A point light also puts its radius in the w of its position register and its fallOff
            // in the w of its diffuse register.
            reg[0] = float(pos.x), reg[1] = float(pos.y), reg[2] = float(pos.z), reg[3] = float(light.radius);
            common(light, reg);
            reg[7] = float(light.fallOff);
        }
        // Only the first complete probe is used, and only when the key asked for one.
        for (const auto& probe : picker.lightProbes()) {
            if (!key.lightProbe || !probe->diffuseMap || !probe->diffuseMap->complete()) continue;
            probeMap = gpuCubeTexture(context, *probe->diffuseMap);
            fc[27] = float(probe->diffuse);
            break;
        }
        float matAmbient[3];
        rgb(m.ambientColor, m.ambient, matAmbient);
        // The summed light ambient is tinted by the material's ambient colour times its ambient
        // strength.
        for (int k = 0; k < 3; ++k) fc[8 + k] = ambient[k] * matAmbient[k];
        // Uploads as many registers as the lights reach; upload below never sends fewer than 7.
        registers = ShaderKey::kLightRegister + 3 * (key.directionalLights + key.pointLights);
    }
    int sampler = 0;
    // Binds a 2D texture and its sampler, and tracks in sampler one past the highest unit used.
    // The mipmap check reads the cache that gpuTexture has just filled, so the two calls must stay
    // in this order. Filtering is the anisotropic choice when smooth and nearest otherwise. Mip
    // filtering is none without mip levels, linear when smooth and nearest otherwise.
    auto bindTexture = [&](int unit, Texture2DBase& source, bool repeat) {
        context.setTextureAt(unit, gpuTexture(context, source));
        const bool mip = m.mipmap && gpuTextureHasMipmaps(source);
        context.setSamplerStateAt(unit, repeat ? kRepeat : kClamp, m.smooth ? smoothFilter(m) : kNearest,
                                  !mip       ? kMipNone
                                  : m.smooth ? kMipLinear
                                             : kMipNearest);
        sampler = std::max(sampler, unit + 1);
    };
    // Texture units: 0 the main texture, 1 the env cube, 2 and 3 the water normals, 4 the terrain
    // blend map, 5 to 7 the splats, and 7 the light probe.
    if (key.textured) bindTexture(0, *m.texture, m.repeat);
    for (const auto& method : m.methods()) {
        if (auto* env = dynamic_cast<EnvMapMethod*>(method.get()); env && key.envMap) {
            fc[15] = float(env->alpha);
            context.setTextureAt(1, gpuCubeTexture(context, *env->envMap));
            context.setSamplerStateAt(1, kClamp, kLinear, kMipNone);
            sampler = std::max(sampler, 2);
        }
        if (auto* fog = dynamic_cast<FogMethod*>(method.get())) {
            rgb(fog->fogColor, 1, fc + 12);
            fc[16] = float(fog->minDistance), fc[17] = float(fog->maxDistance);
        }
    }
    if (auto* fresnel = dynamic_cast<FresnelSpecularMethod*>(m.specularMethod.get()))
        fc[18] = float(fresnel->fresnelPower), fc[19] = float(fresnel->normalReflectance);
    if (auto* water = dynamic_cast<SimpleWaterNormalMethod*>(m.normalMethod.get()); water && key.water) {
        fc[20] = float(water->water1OffsetX), fc[21] = float(water->water1OffsetY);
        fc[22] = float(water->water2OffsetX), fc[23] = float(water->water2OffsetY);
        bindTexture(2, *water->normalMap, true);
        bindTexture(3, *water->secondaryNormalMap, true);
    }
    if (auto* terrain = dynamic_cast<TerrainDiffuseMethod*>(m.diffuseMethod.get()); terrain && key.terrainLayers) {
        for (int i = 0; i < 4; ++i) fc[24 + i] = float(terrain->tiling[size_t(i)]);
        bindTexture(4, *terrain->blendingTexture, false);
        for (int i = 0; i < key.terrainLayers; ++i) bindTexture(5 + i, *terrain->splats[size_t(i)], true);
        // For terrain the main texture is bound again with repeat, whatever m.repeat says.
        bindTexture(0, *m.texture, true);
    }
    context.setProgramConstantsFromVector(kFragment, 0, fc, std::max(registers, 7));
    if (probeMap) {
        context.setTextureAt(7, probeMap);
        context.setSamplerStateAt(7, kClamp, kLinear, kMipNone);
    }
    context.setCulling(m.bothSides ? kCullNone : kCullBack);
    if (blended) {
        // The programs write premultiplied colour.
        if (m.blendMode == "add") context.setBlendFactors(kOne, kOne);
        else if (m.blendMode == "multiply")
            context.setBlendFactors(rt::Dynamic("destinationColor"), kOneMinusSourceAlpha);
        else context.setBlendFactors(kOne, kOneMinusSourceAlpha);
    }
    // samplers and the probe flag decide how many texture units drawItem keeps bound through
    // useInputs.
    applied_ = {&m, vertexColors, blended, sampler, probeMap != nullptr};
}

// Draws each segment set as quads that the vertex shader widens on screen, with source-alpha
// blending.
void DefaultRenderer::drawSegments(nme::Context3D& context, EntityCollector& collector, int viewWidth, int viewHeight) {
    nme::Program3D& p = program(context, "segments", segmentVertexShader, segmentFragmentShader);
    context.setProgram(&p);
    context.setBlendFactors(rt::Dynamic("sourceAlpha"), rt::Dynamic("oneMinusSourceAlpha"));
    for (SegmentSet* set : collector.segmentSets) {
        const auto& segments = set->segments();
        // Each segment takes 4 vertices with 16-bit indices, so 16000 segments reach vertex 63999,
        // inside the 65535 limit; larger sets are skipped.
        if (segments.empty() || segments.size() > 16000) continue;
        auto* c = dynamic_cast<SegmentBuffers*>(set->gpuCache.get());
        if (!c || c->life != context.life().get()) {
            set->gpuCache = rt::make<SegmentBuffers>();
            c = static_cast<SegmentBuffers*>(set->gpuCache.get());
            c->life = context.life().get();
        }
        // Buffers are rebuilt when the set's version moved on or the ends buffer is lost.
        if (c->version != set->version() || !c->ends || !c->ends->isLive()) {
            std::vector<float> ends, others, sides, colors;
            std::vector<uint16_t> indices;
            for (const auto& s : segments) {
                const uint16_t first = uint16_t(ends.size() / 3);
                float sc[3], ec[3];
                rgb(s->startColor, 1, sc);
                rgb(s->endColor, 1, ec);
                // Vertices 0 and 1 sit at the start and face the end, on sides -1 and +1; vertices
                // 2 and 3 sit at the end and face the start, on sides +1 and -1. The first two
                // take the start colour and the last two the end colour.
                const geom::Vec3* pts[4][2] = {
                    {&s->start, &s->end}, {&s->start, &s->end}, {&s->end, &s->start}, {&s->end, &s->start}};
                const float side[4] = {-1, 1, 1, -1};
                for (int v = 0; v < 4; ++v) {
                    for (double x : {pts[v][0]->x, pts[v][0]->y, pts[v][0]->z}) ends.push_back(float(x));
                    for (double x : {pts[v][1]->x, pts[v][1]->y, pts[v][1]->z}) others.push_back(float(x));
                    sides.push_back(side[v]);
                    sides.push_back(float(s->thickness));
                    const float* col = v < 2 ? sc : ec;
                    colors.insert(colors.end(), {col[0], col[1], col[2], 1.f});
                }
                // Two triangles per quad; the second segment, starting at vertex 4, gives 4, 5, 7,
                // 4, 7, 6.
                for (int k : {0, 1, 3, 0, 3, 2}) indices.push_back(uint16_t(first + k));
            }
            const int n = int(ends.size() / 3);
            c->ends = context.createVertexBuffer(n, 3);
            c->ends->uploadFromVector(ends.data(), 0, n);
            c->others = context.createVertexBuffer(n, 3);
            c->others->uploadFromVector(others.data(), 0, n);
            c->sides = context.createVertexBuffer(n, 2);
            c->sides->uploadFromVector(sides.data(), 0, n);
            c->colors = context.createVertexBuffer(n, 4);
            c->colors->uploadFromVector(colors.data(), 0, n);
            c->indices = context.createIndexBuffer(int(indices.size()));
            c->indices->uploadFromVector(indices.data(), 0, int(indices.size()));
            c->version = set->version();
        }
        float vc[20] = {};
        columns(collector.camera->viewProjection().times(set->sceneTransform()), vc);
        // Pixel-to-clip scale: an 800-pixel-wide view gives 0.0025. The max guards against a zero
        // size.
        vc[16] = 2.f / float(std::max(viewWidth, 1));
        vc[17] = 2.f / float(std::max(viewHeight, 1));
        context.setProgramConstantsFromVector(kVertex, 0, vc, 5);
        context.setVertexBufferAt(0, c->ends.get(), 0, kFloat3);
        context.setVertexBufferAt(1, c->others.get(), 0, kFloat3);
        context.setVertexBufferAt(2, c->sides.get(), 0, kFloat2);
        context.setVertexBufferAt(3, c->colors.get(), 0, kFloat4);
        useInputs(context, 4, 0);
        context.drawTriangles(c->indices.get());
        ++drawCalls_;
    }
    // Restores opaque blending after the segments.
    context.setBlendFactors(kOne, kZero);
}

// Exposes antiAlias, the nullable background and the read-only draw count to the runtime.
RT_REGISTER(RendererBase, "away3d.core.render.RendererBase", [](rt::ClassBuilder<RendererBase>& b) {
    b.field<&RendererBase::antiAlias>("antiAlias")
        .field<&RendererBase::background>("background", rt::nullable)
        .property<&RendererBase::get_drawCalls>("drawCalls");
});

RT_REGISTER(DefaultRenderer, "away3d.core.render.DefaultRenderer",
            [](rt::ClassBuilder<DefaultRenderer>& b) { b.extends<RendererBase>().constructor<>(); });

}  // namespace away3d
