/*
 * Tests of Gfx2Code, which writes one line of "g."-prefixed call text into its commands list for
 * each drawing call it receives. lines() turns that list into strings so a whole call sequence can
 * be compared at once. The cases cover how numbers are printed, how line-style and gradient
 * enumerations are named, and which calls write nothing at all.
 */
#include <gtest/gtest.h>

#include "svg/gfx/BitmapFill.hpp"
#include "svg/gfx/Gfx2Code.hpp"
#include "svg/gfx/Gradient.hpp"
#include "svg/gfx/Image.hpp"
#include "svg/gfx/LineStyle.hpp"

namespace kestrin::svg::gfx {
namespace {

// Each command is converted with toString in the order it was recorded.
std::vector<std::string> lines(const Gfx2Code& code) {
    std::vector<std::string> out;
    for (auto& v : code.commands->items()) out.push_back(rt::toString(v).str());
    return out;
}

TEST(Gfx2Code, OneLinePerCallWithItsNumberForms) {
    auto code = rt::make<Gfx2Code>();
    // The fill alpha 0.0000005 is written as 0, while the same value as a moveTo coordinate is
    // written as 5e-07. The test expects the two kinds of number to be printed in different forms.
    // endLineStyle writes "g.lineStyle();" with no arguments.
    code->beginFill(255, 1);
    code->beginFill(255, 0.0000005);
    code->moveTo(1, 0.0000005);
    code->lineTo(10, 0.5);
    code->curveTo(1, 2, 3.25, -4);
    code->endFill();
    code->endLineStyle();
    EXPECT_EQ(lines(*code), (std::vector<std::string>{"g.beginFill(255,1);", "g.beginFill(255,0);",
                                                      "g.moveTo(1,5e-07);", "g.lineTo(10,0.5);",
                                                      "g.curveTo(1,2,3.25,-4);", "g.endFill();", "g.lineStyle();"}));
}

TEST(Gfx2Code, LineStylesNameTheirEnumerations) {
    auto code = rt::make<Gfx2Code>();
    LineStyle s;
    // A default LineStyle writes thickness 1, colour 0, alpha 1, NORMAL, ROUND caps and joints,
    // and 3. When caps and joint are set to kNoValue they are written as null.
    code->lineStyle(s);
    s.capsStyle = kNoValue;
    s.jointStyle = kNoValue;
    s.thickness = 2.5;
    s.pixelHinting = true;
    code->lineStyle(s);
    EXPECT_EQ(lines(*code), (std::vector<std::string>{"g.lineStyle(1,0,1,false,NORMAL,ROUND,ROUND,3);",
                                                      "g.lineStyle(2.5,0,1,true,NORMAL,null,null,3);"}));
}

TEST(Gfx2Code, GradientsListTheirStopsAndMatrix) {
    auto code = rt::make<Gfx2Code>();
    Gradient g;
    g.colors = {255, 65280};
    g.alphas = {1, 0.5};
    g.ratios = {0, 255};
    // Matrix entries are printed so that 0.9999999 shows as 1 and 0.0000001 shows as 0. The focus,
    // 0.25, is written last.
    g.matrix = rt::make<nme::Matrix>(0.9999999, 0, 0, 2, 10, 0.0000001);
    g.focus = 0.25;
    code->beginGradientFill(g);
    EXPECT_EQ(lines(*code), std::vector<std::string>{"g.beginGradientFill(LINEAR,[255,65280],[1,0.5],[0,255],"
                                                     "DOMDocument Matrix(1,0,0,2,10,0),PAD,RGB,0.25);"});
    EXPECT_EQ(Gfx2Code::newMatrix(nme::geom::Affine{}).str(), "DOMDocument Matrix(1,0,0,1,0,0)");
}

TEST(Gfx2Code, SizeEofBitmapTextAndImageWriteNothing) {
    // size, eof, bitmap fills, text and images add no command lines, and geometryOnly reports
    // false.
    auto code = rt::make<Gfx2Code>();
    code->size(10, 10);
    code->eof();
    code->beginBitmapFill(*rt::make<BitmapFill>());
    code->renderText(nullptr);
    code->renderImage(*rt::make<Image>(nullptr));
    EXPECT_FALSE(code->geometryOnly());
    EXPECT_TRUE(lines(*code).empty());
}

}  // namespace
}  // namespace kestrin::svg::gfx
