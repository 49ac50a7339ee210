// The stage's video planes and the kit's Video on real pictures: view port, depth and zoom
// place the picture, planes stay below the display list, and a Video under a rotation and a
// mask draws as a Bitmap of the same picture does.
#include <gtest/gtest.h>

#include "StreamRun.hpp"
#include "TestClips.hpp"
#include "kit/display/Bitmap.hpp"
#include "kit/display/BitmapData.hpp"
#include "kit/display/Graphics.hpp"
#include "kit/display/Shape.hpp"
#include "kit/display/Stage.hpp"
#include "kit/events/StageVideoEvent.hpp"
#include "kit/video/StageVideo.hpp"
#include "kit/video/Video.hpp"
#include "runtime/core/Reflect.hpp"
#include "runtime/core/Type.hpp"

namespace nme {
namespace {

using video_test::NotedStream;
using video_test::rounded;
using video_test::StreamRun;

rt::Ref<Shape> filled(double x, double y, double w, double h, uint32_t colour, bool circle = false) {
    auto s = rt::make<Shape>();
    s->get_graphics()->beginFill(colour, 1);
    if (circle) s->get_graphics()->drawCircle(x, y, w);
    else s->get_graphics()->drawRect(x, y, w, h);
    return s;
}

TEST(StageVideo, PlanesPlaceThePictureByViewPortDepthAndZoomBelowTheDisplayList) {
    // The still of four quarters: red, blue / lime, white.
    struct Case {
        int secondDepth;
        uint32_t overlap;  // where the second plane lies over the first
    };
    for (const Case& c : {Case{1, 0xff0000}, Case{-1, 0x00ff00}}) {
        const std::string snapshot = testing::TempDir() + "stage_video_planes.png";
        NotedStream s;
        int renderStates = 0;
        int width = 0;
        StreamRun run;
        run.frames = 10;
        run.snapshot = snapshot;
        run.onLoaded = [&] {
            rt::Ref<Stage> stage = Lib::get_stage();
            ASSERT_EQ(stage->stageVideos->length(), 1);
            auto* first = stage->stageVideos->get(0).as<StageVideo>();
            auto second = rt::make<StageVideo>();
            stage->stageVideos->push(rt::Dynamic(second));
            // Zoomed twice and panned to the bottom left: the lime quarter fills it.
            first->set_viewPort(rt::make<Rectangle>(0, 0, 32, 24));
            first->set_zoom(rt::make<Point>(2, 2));
            first->set_pan(rt::make<Point>(-1, 1));
            second->set_viewPort(rt::make<Rectangle>(16, 12, 32, 24));
            second->depth = c.secondDepth;
            listen(*first, rt::String("renderState"), [&](Event& e) {
                EXPECT_EQ(static_cast<StageVideoEvent&>(e).status, "software");
                ++renderStates;
            });
            first->attachNetStream(s.stream);
            second->attachNetStream(s.stream);
            Lib::get_current()->addChild(filled(0, 0, 4, 4, 0x000000));
            s.stream->play(rt::Dynamic(rt::String(video_test::clipPath("quarters.mp4"))));
        };
        run.atFrame[9] = [&] { width = Lib::get_stage()->stageVideos->get(0).as<StageVideo>()->get_videoWidth(); };
        EXPECT_EQ(run.run(), 0);
        Surface shot = test::readSnapshot(snapshot);
        ASSERT_EQ(shot.width, 64);
        EXPECT_EQ(rounded(shot.at(1, 1)), 0x000000u);  // the display list above the planes
        EXPECT_EQ(rounded(shot.at(8, 8)), 0x00ff00u);  // the first plane, zoomed in on lime
        EXPECT_EQ(rounded(shot.at(20, 16)), c.overlap);  // the higher depth on top
        EXPECT_EQ(rounded(shot.at(40, 16)), 0x0000ffu);
        EXPECT_EQ(rounded(shot.at(24, 30)), 0x00ff00u);
        EXPECT_EQ(rounded(shot.at(40, 30)), 0xffffffu);
        EXPECT_EQ(rounded(shot.at(56, 42)), 0xffffffu);  // the stage outside both
        EXPECT_EQ(rounded(shot.at(40, 4)), 0xffffffu);
        EXPECT_EQ(renderStates, 1);
        EXPECT_EQ(width, 64);
    }
}

TEST(StageVideo, APlaneAtThePicturesOwnSizeLandsOnItsPixelsPartlyOutsideTheStage) {
    struct Probe {
        int x, y;
        uint32_t colour;
    };
    struct Case {
        double x, y;
        std::vector<Probe> probes;
    };
    const uint32_t red = 0xff0000, blue = 0x0000ff, lime = 0x00ff00, white = 0xffffff;
    for (const Case& c :
         {Case{20, 10, {{19, 9, white}, {21, 11, red}, {56, 20, blue}, {40, 40, lime}, {56, 40, white}}},
          Case{-20, -14, {{5, 5, red}, {16, 5, blue}, {5, 14, lime}, {30, 30, white}, {50, 8, white}}}}) {
        const std::string snapshot = testing::TempDir() + "stage_video_own_size.png";
        NotedStream s;
        StreamRun run;
        run.frames = 10;
        run.snapshot = snapshot;
        run.onLoaded = [&] {
            auto* plane = Lib::get_stage()->stageVideos->get(0).as<StageVideo>();
            plane->set_viewPort(rt::make<Rectangle>(c.x, c.y, 64, 48));
            plane->attachNetStream(s.stream);
            s.stream->play(rt::Dynamic(rt::String(video_test::clipPath("quarters.mp4"))));
        };
        EXPECT_EQ(run.run(), 0);
        Surface shot = test::readSnapshot(snapshot);
        ASSERT_EQ(shot.width, 64);
        for (const Probe& p : c.probes)
            EXPECT_EQ(rounded(shot.at(p.x, p.y)), p.colour) << c.x << "," << c.y << " at " << p.x << "," << p.y;
    }
}

TEST(StageVideo, APlaneThatStopsCoveringTheStageLeavesNothingOfItsEarlierFrames) {
    // Over the whole stage the plane is the frame's first paint; once it shrinks, what it no
    // longer covers shows the stage colour again, under a half-transparent shape too.
    for (const double out : {0.0, 8.0}) {  // covering exactly (a blit), and beyond (a quad)
        const std::string snapshot = testing::TempDir() + "stage_video_uncovered.png";
        NotedStream s;
        StageVideo* plane = nullptr;
        StreamRun run;
        run.frames = 10;
        run.snapshot = snapshot;
        run.onLoaded = [&] {
            plane = Lib::get_stage()->stageVideos->get(0).as<StageVideo>();
            plane->set_viewPort(rt::make<Rectangle>(-out, -out, 64 + 2 * out, 48 + 2 * out));
            plane->attachNetStream(s.stream);
            auto veil = filled(0, 0, 8, 8, 0x000000);
            veil->set_alpha(0.5);
            Lib::get_current()->addChild(veil);
            s.stream->play(rt::Dynamic(rt::String(video_test::clipPath("quarters.mp4"))));
        };
        run.atFrame[6] = [&] {
            EXPECT_EQ(plane->get_videoWidth(), 64);
            plane->set_viewPort(rt::make<Rectangle>(32, 24, 32, 24));
        };
        EXPECT_EQ(run.run(), 0);
        Surface shot = test::readSnapshot(snapshot);
        ASSERT_EQ(shot.width, 64);
        const uint32_t veiled = shot.at(4, 4);  // the veil over white, not over red
        for (const int shift : {0, 8, 16}) EXPECT_NEAR(int(veiled >> shift & 255), 128, 8) << out;
        EXPECT_EQ(rounded(shot.at(20, 12)), 0xffffffu) << out;
        EXPECT_EQ(rounded(shot.at(56, 12)), 0xffffffu) << out;
        EXPECT_EQ(rounded(shot.at(40, 30)), 0xff0000u) << out;  // the shrunken picture's red quarter
    }
}

TEST(Video, TakesItsSizeAndShowsNothingWithoutAStream) {
    rt::Class* c = rt::Type::resolveClass("nme.media.Video");
    ASSERT_NE(c, nullptr);
    auto v = rt::Type::createInstance(c, rt::Dynamic(rt::make<rt::Array>(std::vector<rt::Dynamic>{100, 50})));
    EXPECT_EQ(rt::Reflect::getProperty(v, "width").asFloat(), 100);
    EXPECT_EQ(rt::Reflect::getProperty(v, "height").asFloat(), 50);
    EXPECT_EQ(rt::Reflect::getProperty(v, "videoWidth").asInt(), 0);
    EXPECT_EQ(v.as<Video>()->contentImage(1, 1), nullptr);
}

TEST(Video, UnderARotationAndAMaskDrawsAsABitmapOfThePicture) {
    NotedStream s;
    rt::Ref<BitmapData> ofVideo, ofBitmap;
    StreamRun run;
    run.frames = 12;
    run.onLoaded = [&] { s.stream->play(rt::Dynamic(rt::String(video_test::clipPath("quarters.mp4")))); };
    run.atFrame[10] = [&] {
        ASSERT_NE(s.stream->picture(), nullptr);
        auto video = rt::make<Video>(64, 48);
        video->attachNetStream(s.stream);
        Surface picture;
        s.stream->picture()->copyTo(picture);
        // The still of four quarters, the right way up.
        EXPECT_EQ(rounded(picture.at(8, 8)), 0xff0000u);
        EXPECT_EQ(rounded(picture.at(56, 40)), 0xffffffu);
        auto bitmap = rt::make<Bitmap>(BitmapData::fromSurface(picture, false));
        auto drawn = [](const rt::Ref<DisplayObject>& shown) {
            auto holder = rt::make<Sprite>();
            holder->addChild(shown);
            shown->set_rotation(30);
            shown->set_x(24);
            shown->set_scaleX(0.75);
            auto mask = filled(30, 26, 20, 0, 0, true);
            holder->addChild(mask);
            shown->set_mask(mask);
            auto target = rt::make<BitmapData>(64, 64, false, 0xff808080u);
            target->draw(rt::Dynamic(holder), nullptr, nullptr, rt::Dynamic(), nullptr, false);
            return target;
        };
        ofVideo = drawn(video);
        ofBitmap = drawn(bitmap);
    };
    EXPECT_EQ(run.run(), 0);
    ASSERT_TRUE(ofVideo && ofBitmap);
    int differing = 0, coloured = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t a = ofVideo->getPixel32(x, y), b = ofBitmap->getPixel32(x, y);
            differing += a != b;
            coloured += a != 0xff808080u;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(coloured, 800);  // the masked circle holds about 1250 pixels
    EXPECT_LT(coloured, 1600);
    EXPECT_EQ(ofVideo->getPixel32(2, 60), 0xff808080u);  // outside the mask
}

}  // namespace
}  // namespace nme
