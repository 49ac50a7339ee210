// Frame times of the kit's renderer, headless on the offscreen context (Mesa's software
// rasteriser on machines without a GPU), on an 800x600 stage:
//  - moving, rotating, semi-transparent 26x37 bitmaps of one BitmapData, moved from C++,
//    beside the baseline of the same quads handed straight to the quad batch;
//  - the same bitmaps moved by Lua property writes on the host objects;
//  - 2,000 vector shapes redrawn every frame, and the same scene static (cache hits);
//  - 10,000 such sprites as tiles of one Graphics.drawTiles call a frame (from the sheet's
//    texture, each moved, turned and faded) beside the same number of Bitmaps (ratio tiles /
//    bitmaps).
// Each iteration is one whole frame, finished on the GPU: read the wall-clock Time column, since
// the software rasteriser works on threads of its own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "kit/display/Bitmap.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Tilesheet.hpp"
#include "kit/geom/Rectangle.hpp"
#include "kit/render/OffscreenContext.hpp"
#include "kit/render/Renderer.hpp"
#include "lua/LuaJIT.hpp"
#include "support/RatioReporter.hpp"

using namespace nme;

namespace {

constexpr int kWidth = 800, kHeight = 600;

struct Scene {
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<RenderTarget> target;
    rt::Ref<Stage> stage = rt::make<Stage>(kWidth, kHeight, 0x202020);
    Scene() {
        if (!OffscreenContext::shared()) std::abort();
        renderer = std::make_unique<Renderer>();
        target = std::make_unique<RenderTarget>(kWidth, kHeight);
    }
    void frame() {
        renderer->renderStage(*stage, kWidth, kHeight, target->framebuffer());
        glFinish();
    }
};

rt::Ref<BitmapData> sprite26x37() {
    auto data = rt::make<BitmapData>(26, 37, true, 0u);
    for (int y = 0; y < 37; ++y)
        for (int x = 0; x < 26; ++x)
            data->setPixel32(x, y, 0x80000000u | uint32_t(x * 9) << 16 | uint32_t(y * 6) << 8 | 0x40);
    return data;
}

std::vector<rt::Ref<Bitmap>> addBitmaps(Scene& s, int n) {
    auto data = sprite26x37();
    std::vector<rt::Ref<Bitmap>> list;
    for (int i = 0; i < n; ++i) {
        auto b = rt::make<Bitmap>(data);
        b->set_alpha(0.8);
        s.stage->addChild(b);
        list.push_back(b);
    }
    return list;
}

void place(int frame, size_t i, double& x, double& y, double& degrees);

void move(std::vector<rt::Ref<Bitmap>>& list, int frame) {
    for (size_t i = 0; i < list.size(); ++i) {
        double x, y, degrees;
        place(frame, i, x, y, degrees);
        list[i]->set_x(x);
        list[i]->set_y(y);
        list[i]->set_rotation(degrees);
    }
}

// Where move() puts sprite i in a frame.
void place(int frame, size_t i, double& x, double& y, double& degrees) {
    double t = double(frame) * 0.02 + double(i) * 0.1;
    x = 400 + 350 * std::sin(t * 1.3 + double(i));
    y = 300 + 250 * std::cos(t * 0.7 + double(i) * 0.5);
    degrees = double((frame + int(i)) % 360);
}

void MovingBitmaps(benchmark::State& state) {
    Scene s;
    auto list = addBitmaps(s, int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        move(list, frame++);
        s.frame();
    }
    state.counters["drawCalls"] = double(s.renderer->frameStats().drawCalls);
}

// The same quads straight into the batch: what a frame costs without the display list.
void QuadsBaseline(benchmark::State& state) {
    Scene s;
    auto list = addBitmaps(s, int(state.range(0)));
    QuadBatch batch;
    batch.init();
    ContentImage img;
    GLuint texture = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    int frame = 0;
    for (auto _ : state) {
        move(list, frame++);
        glBindFramebuffer(GL_FRAMEBUFFER, s.target->framebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0.125f, 0.125f, 0.125f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        batch.setTarget(kWidth, kHeight);
        for (auto& b : list) {
            const ContentImage* c = b->contentImage(1, 1);
            if (!texture) {
                auto slot = s.renderer->textures().get(*c);
                texture = slot.texture;
                u0 = slot.u0;
                v0 = slot.v0;
                u1 = slot.u1;
                v1 = slot.v1;
            }
            const geom::Affine& m = b->localMatrix();
            Quad q{{m.map(0, 0), m.map(26, 0), m.map(26, 37), m.map(0, 37)}, u0, v0, u1, v1};
            geom::ColorXform color;
            color.alphaMultiplier = 0.8;
            batch.add(texture, BlendState::Normal, q, color);
        }
        batch.flush();
        glFinish();
    }
}

void MovingBitmapsFromLua(benchmark::State& state) {
    setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);
    Scene s;
    auto list = addBitmaps(s, int(state.range(0)));
    auto array = rt::make<rt::Array>();
    for (auto& b : list) array->push(rt::Dynamic(b));
    auto vm = rt::make<kestrin::LuaJIT>(rt::Dynamic());
    vm->loadLibs(rt::makeArray({"base", "math"}));
    vm->setVars(rt::makeAnon({{"bitmaps", array}}));
    vm->execute(R"(
        local sin, cos = math.sin, math.cos
        function move(frame)
            for i = 1, #bitmaps do
                local b, t = bitmaps[i], frame * 0.02 + i * 0.1
                b.x = 400 + 350 * sin(t * 1.3 + i)
                b.y = 300 + 250 * cos(t * 0.7 + i * 0.5)
                b.rotation = (frame + i) % 360
            end
        end)",
                "bench");
    int frame = 0;
    for (auto _ : state) {
        vm->call("move", rt::makeArray({frame++}));
        s.frame();
    }
    vm->terminate();
}

std::vector<rt::Ref<Shape>> addShapes(Scene& s, int n) {
    std::vector<rt::Ref<Shape>> list;
    for (int i = 0; i < n; ++i) {
        auto sh = rt::make<Shape>();
        sh->set_x(double((i * 37) % kWidth));
        sh->set_y(double((i * 53) % kHeight));
        s.stage->addChild(sh);
        list.push_back(sh);
    }
    return list;
}

void draw(Shape& sh, int i, int frame) {
    auto g = sh.get_graphics();
    g->clear();
    g->beginFill(uint32_t(0x204080 + i * 97 + frame), 0.7);
    g->drawCircle(10, 10, 6 + (i + frame) % 5);
    g->drawRect(0, 0, 8, 8);
    g->endFill();
}

void VectorShapesRedrawn(benchmark::State& state) {
    Scene s;
    auto list = addShapes(s, int(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < list.size(); ++i) draw(*list[i], int(i), frame);
        s.frame();
    }
}

void StaticVectorShapes(benchmark::State& state) {
    Scene s;
    auto list = addShapes(s, int(state.range(0)));
    for (size_t i = 0; i < list.size(); ++i) draw(*list[i], int(i), 0);
    s.frame();
    const uint64_t before = Graphics::totalRasterizations();
    for (auto _ : state) s.frame();
    state.counters["rasterised"] = double(Graphics::totalRasterizations() - before);
}

void Sprites_bitmaps(benchmark::State& state) { MovingBitmaps(state); }

void Sprites_tiles(benchmark::State& state) {
    Scene s;
    auto data = sprite26x37();
    auto sheet = rt::make<Tilesheet>(data.get());
    auto whole = rt::make<Rectangle>(0, 0, 26, 37);
    sheet->addTileRect(whole.get(), nullptr);
    auto shape = rt::make<Shape>();
    s.stage->addChild(shape);
    const size_t n = size_t(state.range(0));
    const int flags = Tilesheet::TILE_ROTATION | Tilesheet::TILE_ALPHA;
    int frame = 0;
    for (auto _ : state) {
        // x, y, tile, rotation, alpha: what the bitmaps' x, y, rotation and alpha say.
        auto numbers = rt::make<rt::Array>();
        for (size_t i = 0; i < n; ++i) {
            double x, y, degrees;
            place(frame, i, x, y, degrees);
            for (double v : {x, y, 0.0, degrees * 3.141592653589793 / 180, 0.8}) numbers->push(rt::Dynamic(v));
        }
        ++frame;
        Graphics& g = *shape->get_graphics();
        g.clear();
        g.drawTiles(sheet.get(), numbers, false, flags);
        s.frame();
    }
    state.counters["drawCalls"] = double(s.renderer->frameStats().drawCalls);
}

}  // namespace

BENCHMARK(Sprites_bitmaps)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Sprites_tiles)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MovingBitmaps)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QuadsBaseline)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MovingBitmapsFromLua)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VectorShapesRedrawn)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StaticVectorShapes)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();
int main(int argc, char** argv) { return bench::runWithRatios(argc, argv, "bitmaps"); }
