// Frame time of the 3D kit on the software GL driver, 640 x 480: a thousand textured, lit
// meshes against the same triangles merged into one mesh (what a draw per mesh costs), and ten
// thousand animated particles against the same quads standing still (what animating costs).
#include <benchmark/benchmark.h>

#include "kit/display/BitmapData.hpp"
#include "kit/geom/Matrix3D.hpp"
#include "kit/render/GL.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit3d/animators/ParticleAnimationSet.hpp"
#include "kit3d/containers/View3D.hpp"
#include "kit3d/entities/Mesh.hpp"
#include "kit3d/lights/Lights.hpp"
#include "kit3d/materials/MaterialBase.hpp"
#include "kit3d/materials/lightpickers/StaticLightPicker.hpp"
#include "kit3d/primitives/PrimitiveBase.hpp"
#include "kit3d/textures/Textures.hpp"
#include "kit3d/tools/helpers/ParticleGeometryHelper.hpp"

using namespace away3d;

namespace {

// Calls OffscreenContext::shared() before any view is made, without checking its result. The
// camera sits at (0, 600, -1600) looking at the origin, with the world's y axis as up.
rt::Ref<View3D> makeView() {
    nme::OffscreenContext::shared();
    auto view = rt::make<View3D>();
    view->set_viewWidth(640);
    view->set_viewHeight(480);
    view->get_camera()->moveTo(0, 600, -1600);
    view->get_camera()->lookAtPoint({0, 0, 0, 0}, {0, 1, 0, 0});
    // The far plane at 6000 covers both scenes. The farthest cube corner region, near (-1200, 0,
    // 720), is about 2680 from the camera.
    view->get_camera()->lens().far = 6000;
    return view;
}

// The light goes into the scene and into the material's light picker. Both mesh benchmarks build
// the same light, texture and material.
rt::Ref<MaterialBase> texturedLit(View3D& view) {
    auto light = rt::make<DirectionalLight>(-1, -1, 1);
    light->ambient = 0.3;
    view.get_scene()->addChild(light.get());
    // A 64 x 64 texture in one colour with its top-left 32 x 32 quarter in another, so sampling
    // sees two colours.
    auto pixels = rt::make<nme::BitmapData>(64, 64, true, 0xffc08040u);
    pixels->fillRect(rt::make<nme::Rectangle>(0, 0, 32, 32).get(), 0xff4080c0u);
    auto material = rt::make<TextureMaterial>(rt::make<BitmapTexture>(pixels.get()).get());
    material->lightPicker =
        rt::make<StaticLightPicker>(rt::make<rt::Array>(std::vector<rt::Dynamic>{rt::Dynamic(light)}));
    return material;
}

// One frame, waited for.
void frame(View3D& view) {
    // glFinish makes each timed frame include the driver finishing its work, not just issuing it.
    view.render();
    glFinish();
}

// The 1,000 cubes on a 40 x 25 grid.
geom::Mat4 placeOf(int i) { return geom::Mat4::translation((i % 40 - 20) * 60.0, 0, (i / 40 - 12) * 60.0); }

// A thousand meshes that all share one CubeGeometry and one material. Cube i goes to placeOf(i): i
// = 0 at (-1200, 0, -720), and i = 999 at column 39, row 24, so (1140, 0, 720). That is a 60-unit
// pitch for 40-unit cubes.
void BM_ThousandTexturedLitMeshes(benchmark::State& state) {
    auto view = makeView();
    auto material = texturedLit(*view);
    auto geometry = rt::make<CubeGeometry>(40, 40, 40);
    for (int i = 0; i < 1000; ++i) {
        auto mesh = rt::make<Mesh>(geometry.get(), material.get());
        mesh->setLocalTransform(placeOf(i));
        view->get_scene()->addChild(mesh.get());
    }
    // The first frame is rendered before timing, so whatever the first render does once stays out
    // of the measured frames.
    frame(*view);
    for (auto _ : state) frame(*view);
    // The face count from the last frame rendered.
    state.counters["faces"] = view->get_renderedFacesCount();
    view->dispose();
}

void BM_ThousandCubesMergedIntoOneMesh(benchmark::State& state) {
    auto view = makeView();
    auto material = texturedLit(*view);
    auto cube = rt::make<CubeGeometry>(40, 40, 40);
    auto merged = rt::make<Geometry>();
    rt::Ref<SubGeometry> sub;
    for (int i = 0; i < 1000; ++i) {
        const SubGeometry& part = *cube->subGeometries()[0];
        // Indices are 16-bit, so a new SubGeometry starts whenever appending this cube would take
        // the vertex count past 65535. That keeps first + index within uint16_t.
        if (!sub || sub->get_numVertices() + part.get_numVertices() > 65535) {
            sub = rt::make<SubGeometry>();
            merged->addSubGeometry(sub.get());
        }
        // A clone is transformed, so the shared cube's vertices stay at the origin for the next i.
        auto copy = part.clone();
        copy->applyTransformation(placeOf(i));
        // The offset of this cube's vertices in sub. For example, with 48 vertices already there,
        // the copy's index 3 becomes 51.
        const auto first = uint16_t(sub->get_numVertices());
        sub->positions.insert(sub->positions.end(), copy->positions.begin(), copy->positions.end());
        sub->normals.insert(sub->normals.end(), copy->normals.begin(), copy->normals.end());
        sub->uvs.insert(sub->uvs.end(), copy->uvs.begin(), copy->uvs.end());
        for (uint16_t index : copy->indices) sub->indices.push_back(uint16_t(first + index));
    }
    // The one mesh draws every merged sub-geometry with the same material as the thousand-mesh
    // case.
    view->get_scene()->addChild(rt::make<Mesh>(merged.get(), material.get()).get());
    frame(*view);
    for (auto _ : state) frame(*view);
    state.counters["faces"] = view->get_renderedFacesCount();
    view->dispose();
}

// 10,000 quads as one particle geometry, on a 100 x 100 grid.
rt::Ref<ParticleGeometry> particleQuads() {
    // One 8 x 8 quad of a single segment each way, repeated 10,000 times by particleQuads.
    auto quad = rt::make<PlaneGeometry>(8, 8, 1, 1, false);
    auto list = rt::make<rt::Array>(), transforms = rt::make<rt::Array>();
    for (int i = 0; i < 10000; ++i) {
        list->push(rt::Dynamic(quad));
        auto t = rt::make<ParticleGeometryTransform>();
        // Column i % 100 and row i / 100, each shifted by 50 and spaced 14 apart: x and z run from
        // -700 to 686.
        t->vertexTransform =
            rt::make<nme::Matrix3D>(geom::Mat4::translation((i % 100 - 50) * 14.0, 0, (i / 100 - 50) * 14.0));
        transforms->push(rt::Dynamic(t));
    }
    return ParticleGeometryHelper::generateGeometry(list, transforms);
}

void runParticles(benchmark::State& state, bool animated) {
    auto view = makeView();
    auto material = rt::make<ColorMaterial>(0xffc040, 1.0);
    auto mesh = rt::make<Mesh>(particleQuads().get(), material.get());
    if (animated) {
        auto set = rt::make<ParticleAnimationSet>(true, true, false);
        set->addAnimation(rt::make<ParticleBillboardNode>().get());
        set->addAnimation(rt::make<ParticleVelocityNode>(ParticlePropertiesMode::LOCAL_STATIC, nullptr).get());
        // Runs once per particle. Index times 0.618 spreads the horizontal directions around a
        // circle of radius 20, and the upward speed is 40 plus 10 times (index mod 7). For
        // example, index 10 gets k = 6.18 and an upward speed of 70.
        set->initParticleFunc = rt::Dynamic(rt::makeFunction(1, [](rt::Args a) {
            auto* p = rt::arg(a, 0).as<ParticleProperties>();
            const double k = p->index * 0.618;
            p->startTime = 0;
            p->duration = 2;
            p->values[ParticleVelocityNode::VELOCITY_VECTOR3D] =
                rt::Dynamic(rt::make<nme::Vector3D>(std::cos(k) * 20, 40 + (p->index % 7) * 10, std::sin(k) * 20));
            return rt::Dynamic();
        }));
        auto animator = rt::make<ParticleAnimator>(set.get());
        // Only the animated run gets an animator; the still run draws the same 10,000 quads with
        // the same material and none.
        mesh->animator = rt::Dynamic(animator);
    }
    view->get_scene()->addChild(mesh.get());
    frame(*view);
    for (auto _ : state) frame(*view);
    // A fixed count, matching the 10,000 quads made by particleQuads.
    state.counters["particles"] = 10000;
    view->dispose();
}

void BM_TenThousandParticlesAnimated(benchmark::State& state) { runParticles(state, true); }
void BM_TenThousandQuadsStill(benchmark::State& state) { runParticles(state, false); }

}  // namespace

// No iteration count is set, so the library decides how many frames each row times.
BENCHMARK(BM_ThousandTexturedLitMeshes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandCubesMergedIntoOneMesh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandParticlesAnimated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenThousandQuadsStill)->Unit(benchmark::kMillisecond);
