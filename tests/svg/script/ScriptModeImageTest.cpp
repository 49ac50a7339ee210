// Pictures reach script mode after its first render: each is drawn in its sprite when it
// arrives, and a reference a change points elsewhere draws the new picture when that arrives.
#include <gtest/gtest.h>

#include "ScriptDocument.hpp"

namespace {

// Two pixels square, red and blue.
constexpr const char* kRed =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAABmJLR0QA/wD/"
    "AP+gvaeTAAAAFklEQVQImWP8z8DAwMDAxMDAwMDAAAANHQEDDMfniQAAAABJRU5ErkJggg==";
constexpr const char* kBlue =
    "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAABmJLR0QA/wD/"
    "AP+gvaeTAAAAFklEQVQImWNkYPjPwMDAxMDAwMDAAAALHwED/oDrHgAAAABJRU5ErkJggg==";

double drawnWidth(ScriptDocument& d, const char* id) {
    auto sprite = d.sprite(id);
    return sprite ? sprite->getBounds(d.root.get())->width : -1;
}

TEST(ScriptModeImage, APictureIsDrawnWhenItArrivesAndAgainWhenItsReferenceChanges) {
    ScriptDocument d(std::string(R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">
      <g><image id="img" x="10" y="10" width="40" height="40" href=")svg") +
                     kRed + R"svg("/></g>
      <image id="unseen" x="60" y="10" width="30" height="30" display="none" href=")svg" +
                     kBlue + R"svg("/>
    </svg>)svg");
    ASSERT_TRUE(d.awaitImages());
    EXPECT_NEAR(drawnWidth(d, "img"), 40, 0.5);
    EXPECT_NEAR(drawnWidth(d, "unseen"), 0, 0.5);  // arrived, and still not shown

    // The new picture is smaller: until it arrives the old one is gone, then it is drawn.
    *d.complete = false;
    d.node("img")->setAttribute(rt::String("href"), rt::Dynamic(rt::String(kBlue)));
    d.node("img")->setAttribute(rt::String("width"), rt::Dynamic(rt::String("20")));
    d.renderer->refreshDOM();
    ASSERT_TRUE(d.awaitImages());
    EXPECT_NEAR(drawnWidth(d, "img"), 20, 0.5);
}

}  // namespace
