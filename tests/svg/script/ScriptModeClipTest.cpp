// Clip paths and group opacity in script mode: the sprites look as the plain render does, a
// click outside a clip misses what it clips, bounds stop at the clip, and a handler that changes
// a clip redraws what it cuts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "HeadlessRun.hpp"
#include "svg/corpus/ImageDifference.hpp"
#include "svg/render/GfxScriptSprite.hpp"
#include "svg/render/RenderSupport.hpp"

namespace {

using kestrin::svg::corpus::compareImages;
using kestrin::svg::corpus::Tolerance;

constexpr const char* kHead =
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="100" height="100">)svg";

// The document shown in script mode looks as its plain render, where both show: the frame is
// cut to the document's size, the document to the frame's. Relative image references are read
// from `folder`.
void expectLooksPlain(const std::string& name, const std::string& svg, const std::string& folder = {}) {
    rt::Ref<nme::BitmapData> plain = kestrin::svg::test::renderOnWhite(svg, 1, folder);
    nme::Surface frame = clickedFrame("clip_" + name, svg, {}, {}, folder);
    ASSERT_EQ(frame.width, 100);
    const int w = std::min(plain->surface().width, 100), h = std::min(plain->surface().height, frame.height);
    nme::Surface shown(w, h), expected(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) shown.at(x, y) = frame.at(x, y), expected.at(x, y) = plain->surface().at(x, y);
    auto d = compareImages(shown, expected, Tolerance{});
    EXPECT_TRUE(d.within(Tolerance{})) << d.describe();
}

// The corpus's documents of clips and opacity.
TEST(ScriptModeClip, CorpusClipsAndOpacityLookAsThePlainRenderDoes) {
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(KESTRIN_SOURCE_DIR) / "tests/svg/corpus";
    std::vector<fs::path> files;
    for (const char* chapter : {"clipping", "painting", "use"})
        for (const auto& entry : fs::directory_iterator(corpus / chapter)) {
            const fs::path& p = entry.path();
            if (p.extension() == ".svg" &&
                (std::string(chapter) == "clipping" || p.stem().string().find("opacity") != std::string::npos))
                files.push_back(p);
        }
    ASSERT_GT(files.size(), 10u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream in(file);
        const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        expectLooksPlain("corpus_" + file.stem().string(), svg);
    }
}

// Every document of the corpus chapters, in script mode.
void expectChaptersLookPlain(std::initializer_list<const char*> chapters) {
    namespace fs = std::filesystem;
    for (const char* chapter : chapters) {
        size_t count = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(KESTRIN_SOURCE_DIR) / "tests/svg/corpus" / chapter)) {
            if (entry.path().extension() != ".svg") continue;
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path());
            const std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            expectLooksPlain(std::string(chapter) + "_" + entry.path().stem().string(), svg,
                             entry.path().parent_path().string());
            ++count;
        }
        EXPECT_GT(count, 5u) << chapter;
    }
}

// Markers are drawn with their path in its sprite.
TEST(ScriptModeClip, CorpusMarkersLookAsThePlainRenderDoes) { expectChaptersLookPlain({"markers"}); }

// A masked or filtered container's sprite shows its picture, its children's sprites unseen.
TEST(ScriptModeClip, TheChildrenOfABlurredGroupTakeClicksAndAChangeRedrawsThePicture) {
    const std::string svg = std::string(kHead) + R"svg(
      <filter id="b"><feGaussianBlur stdDeviation="1"/></filter>
      <g filter="url(#b)"><rect id="r" x="10" y="10" width="40" height="40" fill="#ff0000"
        onclick="hits = (hits or '') .. 'rect;'; this:setAttribute('fill', '#0000ff')"/></g>
    </svg>)svg";
    std::string hits;
    nme::Surface frame =
        clickedFrame("blurred_group_click", svg, {{30, 30}}, [&](ScriptDocument& d) { hits = d.global("hits"); });
    EXPECT_EQ(hits, "rect;");
    EXPECT_EQ(frame.at(30, 30) & 0xFFFFFF, 0x0000FFu);  // the picture drawn again, blue
}

TEST(ScriptModeClip, CorpusMasksAndFiltersLookAsThePlainRenderDoes) { expectChaptersLookPlain({"masks", "filters"}); }

// Pictures, of image elements and of filters, arrive after the first render and are drawn then.
TEST(ScriptModeClip, CorpusImagesLookAsThePlainRenderDoesOnceTheyArrive) { expectChaptersLookPlain({"images"}); }

TEST(ScriptModeClip, AFadedClippedGroupIsCutOnceAndFadedOnce) {
    expectLooksPlain("faded_clipped_group", std::string(kHead) + R"svg(
      <clipPath id="c"><circle cx="50" cy="50" r="30"/></clipPath>
      <g clip-path="url(#c)" opacity="0.6"><rect x="0" y="0" width="100" height="50" fill="#c04020"/>
        <rect x="0" y="40" width="100" height="60" fill="#2040c0"/></g>
    </svg>)svg");
}

TEST(ScriptModeClip, AClickOutsideTheClipMissesWhatItCuts) {
    // Each click logs the element it reaches; (15, 15) lies on both rectangles but outside both
    // clips, (50, 50) inside them. An element of no opacity is unseen, yet still takes a click.
    const std::string svg = std::string(kHead) + R"svg(
      <clipPath id="c"><circle cx="50" cy="50" r="20"/></clipPath>
      <rect x="0" y="0" width="100" height="100" fill="#ffffff" onclick="hits = (hits or '') .. 'back;'"/>
      <g clip-path="url(#c)" onclick="hits = (hits or '') .. 'group;'"><rect x="0" y="0" width="60" height="60" fill="#ff0000"/></g>
      <rect x="10" y="10" width="80" height="80" fill="#0000ff" clip-path="url(#c)" onclick="hits = (hits or '') .. 'leaf;'"/>
      <rect x="70" y="0" width="30" height="30" fill="#00ff00" stroke="#000000" opacity="0"
            onclick="hits = (hits or '') .. 'unseen;'"/>
    </svg>)svg";
    std::string hits;
    nme::Surface frame = clickedFrame("clip_clicks", svg, {{15, 15}, {50, 50}, {80, 15}},
                                      [&](ScriptDocument& d) { hits = d.global("hits"); });
    EXPECT_EQ(hits, "back;leaf;unseen;");
    EXPECT_EQ(frame.at(80, 15), 0xffffffffu);

    std::string groupHit;
    clickedFrame("clip_group_click", std::string(kHead) + R"svg(
      <clipPath id="c"><circle cx="50" cy="50" r="20"/></clipPath>
      <g clip-path="url(#c)" onclick="hits = (hits or '') .. 'group;'"><rect x="0" y="0" width="60" height="60" fill="#ff0000"/></g>
    </svg>)svg",
                 {{15, 15}, {45, 45}}, [&](ScriptDocument& d) { groupHit = d.global("hits"); });
    EXPECT_EQ(groupHit, "group;");
}

TEST(ScriptModeClip, BoundsStopAtTheClip) {
    const std::string svg = std::string(kHead) + R"svg(
      <clipPath id="c"><rect x="20" y="30" width="40" height="20"/></clipPath>
      <rect id="leaf" x="0" y="0" width="50" height="100" fill="#ff0000" clip-path="url(#c)"/>
      <g id="group" clip-path="url(#c)"><rect x="40" y="0" width="60" height="100" fill="#0000ff"/></g>
      <rect id="empty" x="0" y="0" width="10" height="10" clip-path="url(#none)"/>
    </svg>)svg";
    clickedFrame("clip_bounds", svg, {}, [&](ScriptDocument& d) {
        auto leaf = d.sprite("leaf");
        auto group = d.sprite("group");
        ASSERT_TRUE(leaf && group);
        auto lb = leaf->getBounds(d.root.get());
        EXPECT_NEAR(lb->x, 20, 0.5);
        EXPECT_NEAR(lb->y, 30, 0.5);
        EXPECT_NEAR(lb->width, 30, 0.5);
        EXPECT_NEAR(lb->height, 20, 0.5);
        auto gb = group->getBounds(d.root.get());
        EXPECT_NEAR(gb->x, 40, 0.5);
        EXPECT_NEAR(gb->width, 20, 0.5);
        EXPECT_NEAR(gb->height, 20, 0.5);
        // A clip-path naming nothing leaves the bounds alone.
        EXPECT_NEAR(d.sprite("empty")->getBounds(d.root.get())->width, 10, 0.5);
    });

    // The renderer's extent of the same document in a plain walk: the clipped pieces and the
    // unclipped square, whose union reaches from (0, 0) to (60, 50); and a plain render into a
    // sprite, whose bounds and hits keep to the same.
    auto data = kestrin::svg::test::parseDocument(svg);
    auto renderer = rt::make<kestrin::svg::SVGRenderer>(data);
    auto extent = renderer->getExtent();
    auto sprite = rt::make<nme::Sprite>();
    renderer->render(sprite->get_graphics());
    auto drawn = sprite->getBounds(sprite.get());
    EXPECT_NEAR(drawn->width, 60, 0.5);
    EXPECT_NEAR(drawn->height, 50, 0.5);
    EXPECT_TRUE(sprite->hitTestPoint(30, 40, true));
    EXPECT_FALSE(sprite->hitTestPoint(30, 70, true));  // on both rectangles, below the clip
    ASSERT_TRUE(extent);
    EXPECT_DOUBLE_EQ(extent->x, 0);
    EXPECT_DOUBLE_EQ(extent->y, 0);
    EXPECT_DOUBLE_EQ(extent->width, 60);
    EXPECT_DOUBLE_EQ(extent->height, 50);
}

TEST(ScriptModeClip, AHandlerThatChangesAClipRedrawsWhatItCuts) {
    constexpr uint32_t kRed = 0xffff0000u, kWhite = 0xffffffffu;
    // The clip's rectangle grows from the left half to the whole width.
    nme::Surface grown = clickedFrame("clip_child", std::string(kHead) + R"svg(
      <clipPath id="c"><rect id="cut" x="0" y="0" width="50" height="100"/></clipPath>
      <rect x="0" y="0" width="100" height="100" fill="#ff0000" clip-path="url(#c)"
            onclick="document:getElementById('cut'):setAttribute('width', '100')"/>
    </svg>)svg",
                                      {{20, 20}});
    ASSERT_EQ(grown.width, 100);
    EXPECT_EQ(grown.at(20, 50), kRed);
    EXPECT_EQ(grown.at(80, 50), kRed);

    // The element names another clip, then none.
    nme::Surface moved = clickedFrame("clip_attribute", std::string(kHead) + R"svg(
      <clipPath id="left"><rect x="0" y="0" width="50" height="100"/></clipPath>
      <clipPath id="right"><rect x="50" y="0" width="50" height="100"/></clipPath>
      <g clip-path="url(#left)" onclick="this:setAttribute('clip-path', 'url(#right)')">
        <rect x="0" y="0" width="100" height="100" fill="#ff0000"/></g>
    </svg>)svg",
                                      {{20, 20}});
    EXPECT_EQ(moved.at(20, 50), kWhite);
    EXPECT_EQ(moved.at(80, 50), kRed);
}

}  // namespace

TEST(ScriptModeClip, MaskedAndFilteredShapesLookAsThePlainRenderDoes) {
    expectLooksPlain("masked_filtered_shapes", std::string(kHead) + R"svg(
      <linearGradient id="fade"><stop offset="0" stop-color="white"/><stop offset="1" stop-color="black"/></linearGradient>
      <mask id="m" maskContentUnits="objectBoundingBox"><rect width="1" height="1" fill="url(#fade)"/></mask>
      <filter id="b"><feGaussianBlur stdDeviation="3"/></filter>
      <rect x="5" y="5" width="90" height="40" fill="#2050c0" mask="url(#m)"/>
      <g transform="translate(10 50)"><circle cx="40" cy="25" r="20" fill="#c03020" filter="url(#b)"/></g>
    </svg>)svg");
}
