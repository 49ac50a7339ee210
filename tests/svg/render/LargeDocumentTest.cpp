// Large documents end in a bounded time and memory: each runs in a child process, which is
// stopped when it runs past its limit; its peak memory is read when it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "RenderSupport.hpp"
#include "runtime/core/Error.hpp"
#include "support/SanitizerBudget.hpp"
#include "svg/PathParser.hpp"

namespace kestrin::svg::test {
namespace {

struct Bounded {
    bool finished = false;
    int exitCode = -1;
    long peakKilobytes = 0;
};

// Runs `work` in a child; exit code 0 when it returns true.
Bounded runBounded(const std::function<bool()>& work, std::chrono::seconds limit) {
    pid_t child = ::fork();
    if (child == 0) {
        bool ok = false;
        try {
            ok = work();
        } catch (...) {}
        std::_Exit(ok ? 0 : 1);
    }
    Bounded outcome;
    auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    rusage usage{};  // of this child alone
    while (::wait4(child, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    outcome.finished = WIFEXITED(status);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.peakKilobytes = usage.ru_maxrss;
    return outcome;
}

std::string document(const std::string& content) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='200'>" + content + "</svg>";
}

TEST(LargeDocuments, HundredMegabytesOfPathDataAreRefusedWithAClearError) {
    Bounded run = runBounded(
        [] {
            std::string d = "M0 0";
            d.reserve(100u << 20);
            for (int i = 0; d.size() < (100u << 20); ++i) d += i % 2 ? " L10 190" : " L190 10";
            try {
                renderOnWhite(document("<path d='" + d + "' stroke='black'/>"));
            } catch (const rt::Thrown& e) {
                return rt::toString(e.value()).str() == "path data has more than 1000000 segments";
            }
            return false;
        },
        testsupport::timeBudget(std::chrono::seconds(30)));
    ASSERT_TRUE(run.finished) << "did not end within its time";
    EXPECT_EQ(run.exitCode, 0) << "no error, or another one";
    EXPECT_LT(run.peakKilobytes, testsupport::memoryBudget(1L << 20)) << "peak memory past its budget (1 GB plain)";
}

TEST(LargeDocuments, APathJustUnderTheSegmentLimitIsDrawnInAFewDozenBytesAPoint) {
    // 999,999 points of some 8 MB of path data.
    constexpr int kPoints = int(PathParser::kMaxSegments) - 1;
    auto picture = [](int points) {
        return [points] {
            std::string text = document("<path d='M0 0");
            text.resize(text.size() - 6);  // before the closing tag
            // Rows of short zigzag steps (no two in a line, so each is drawn), over the whole
            // picture again and again.
            for (int i = 1; i < points; ++i)
                text += " L" + std::to_string(5 + i % 190) + " " + std::to_string(5 + i / 190 % 190 + i % 2);
            text += "' stroke='black' fill='none'/></svg>";
            rt::Ref<nme::BitmapData> bitmap = renderOnWhite(text);
            return points < 2 || (bitmap->getPixel32(100, 100) & 0xFFFFFF) != 0xFFFFFF;
        };
    };
    Bounded empty = runBounded(picture(0), testsupport::timeBudget(std::chrono::seconds(30)));
    Bounded full = runBounded(picture(kPoints), testsupport::timeBudget(std::chrono::seconds(30)));
    ASSERT_TRUE(full.finished) << "did not end within its time";
    EXPECT_EQ(full.exitCode, 0) << "not drawn";
    // The text three times (this test's, the caller's and the document's) and the scene's steps
    // are some 40 bytes a point; segment objects for every point would be 56 more.
    if (testsupport::kPeaksPerItemMeasurable) {
        EXPECT_LT((full.peakKilobytes - empty.peakKilobytes) * 1024 / kPoints, 64)
            << "peak memory per point past its budget";
    }
}

TEST(LargeDocuments, TwoHundredThousandSiblingsLoadAndDrawInUnderThreeAndAHalfKilobytesEach) {
    constexpr int kRects = 200000;
    auto picture = [](int count) {
        return [count] {
            std::string rects;
            for (int i = 0; i < count; ++i)
                rects += "<rect x='" + std::to_string(i % 200) + "' y='" + std::to_string(i / 1000) +
                         "' width='1' height='1'/>";
            rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(rects));
            return count == 0 || (bitmap->getPixel32(5, 5) & 0xFFFFFF) == 0;
        };
    };
    // Some 5 s of work alone; the budget catches a hang or a cost that grows faster than the count.
    Bounded empty = runBounded(picture(0), testsupport::timeBudget(std::chrono::seconds(40)));
    Bounded full = runBounded(picture(kRects), testsupport::timeBudget(std::chrono::seconds(40)));
    ASSERT_TRUE(full.finished) << "did not end within its time";
    EXPECT_EQ(full.exitCode, 0);
    // Some 3 KB a rect: its text (some 50 bytes, held three times over), its node, its element
    // and its drawing commands, which share their styles. Commands that each held a copy of
    // their style were 2 KB more; a dispatcher, two listeners and two maps made for every node
    // up front were 1.2 KB more.
    if (testsupport::kPeaksPerItemMeasurable) {
        EXPECT_LT((full.peakKilobytes - empty.peakKilobytes) * 1024 / kRects, 3500)
            << "peak memory per rect past its budget";
    }
}

// Documents built to hurt: each draws, or fails with a message, in bounded time and memory.
TEST(LargeDocuments, HostileDocumentsDrawOrFailClearly) {
    std::string stops, nested, chain, fineDashes = "0.000001";
    for (int i = 0; i < 10000; ++i)
        stops += "<stop offset='" + std::to_string(i / 10000.0) + "' stop-color='#" + (i % 2 ? "f00" : "00f") + "'/>";
    for (int i = 0; i < 300; ++i) nested += "<svg width='200' height='200' viewBox='0 0 100 100' overflow='visible'>";
    nested += "<rect width='10' height='10'/>";
    for (int i = 0; i < 300; ++i) nested += "</svg>";
    for (int i = 0; i < 40; ++i) chain += "g ";
    for (int i = 0; i < 100000; ++i) fineDashes += " 0.000001";  // a period of a tenth, in 100,001 pieces
    // Markers whose content is marked by the next marker, each mark a hundred vertices.
    std::string markers, zigzag = "M0 0";
    for (int i = 0; i < 100; ++i) zigzag += " L" + std::to_string(i) + " " + std::to_string(i % 2);
    for (int i = 0; i < 8; ++i)
        markers += "<marker id='m" + std::to_string(i) + "' overflow='visible'><path d='" + zigzag +
                   "' stroke='black' marker-mid='url(#m" + std::to_string((i + 1) % 8) + ")'/></marker>";
    markers += "<path d='" + zigzag + "' marker-mid='url(#m0)'/>";
    // Masks whose content is masked by the next one, ten times over at each level.
    std::string maskTree;
    for (int i = 0; i < 12; ++i) {
        maskTree += "<mask id='t" + std::to_string(i) + "'>";
        for (int k = 0; k < 10; ++k)
            maskTree += "<rect width='200' height='200' fill='white' mask='url(#t" + std::to_string(i + 1) +
                        ")' filter='url(#b)'/>";
        maskTree += "</mask>";
    }
    maskTree +=
        "<filter id='b'><feGaussianBlur stdDeviation='3'/></filter><rect width='200' height='200' mask='url(#t0)'/>";
    const std::string cases[] = {
        "<mask id='m'><rect width='200' height='200' fill='white' mask='url(#m)'/></mask><rect width='200' "
        "height='200' mask='url(#m)'/>",
        "<mask id='m'><use href='#r'/></mask><rect id='r' width='200' height='200' fill='white' mask='url(#m)'/>",
        "<mask id='a'><rect width='200' height='200' fill='white' mask='url(#b)'/></mask>"
        "<mask id='b'><g mask='url(#a)'><rect width='200' height='200' fill='white' filter='url(#f)'/></g></mask>"
        "<filter id='f'><feGaussianBlur stdDeviation='2'/></filter><use href='#a' mask='url(#a)'/><rect width='9' "
        "height='9' mask='url(#b)'/>",
        maskTree,
        "<filter id='f'><feGaussianBlur stdDeviation='1e6'/><feOffset dx='1e9' dy='-1e300'/><feMorphology "
        "operator='dilate' radius='1e9'/></filter>"
        "<rect width='200' height='200' filter='url(#f)'/>",
        "<filter id='f' filterUnits='userSpaceOnUse' x='-1e9' y='-1e9' width='2e9' height='2e9'><feFlood "
        "flood-color='red'/>"
        "<feGaussianBlur stdDeviation='1e6 0'/></filter><rect width='10' height='10' filter='url(#f)'/>",
        "<filter id='f' filterUnits='userSpaceOnUse' x='-1e9' y='-1e9' width='2e9' height='2e9'><feFlood x='1e300' "
        "width='-5' result='a'/>"
        "<feTile in='a' x='-1e9' width='1e30'/><feTile width='1e-9' height='1e-9'/><feOffset dx='3' x='5' "
        "width='1e308'/><feTile/></filter>"
        "<rect width='200' height='200' filter='url(#f)'/>",
        "<mask id='m' maskUnits='userSpaceOnUse' x='-1e9' y='-1e9' width='2e9' height='2e9'><rect x='-1e9' y='-1e9' "
        "width='2e9' height='2e9' fill='white'/></mask>"
        "<rect width='1e9' height='1e9' mask='url(#m)' transform='scale(1e-3)'/>",

        "<linearGradient id='g'>" + stops + "</linearGradient><rect width='200' height='200' fill='url(#g)'/>",
        "<g id='a'><use href='#b'/></g><g id='b'><use href='#a'/></g><use id='c' href='#c'/>",
        "<pattern id='p' width='10' height='10' patternUnits='userSpaceOnUse'><rect width='5' height='5' "
        "fill='url(#q)'/></pattern>"
        "<pattern id='q' width='10' height='10' patternUnits='userSpaceOnUse' href='#p'><rect width='5' height='5' "
        "fill='url(#p)'/></pattern>"
        "<rect width='200' height='200' fill='url(#p)'/>",
        "<pattern id='p' width='0.0001' height='0.0001' patternUnits='userSpaceOnUse'><rect width='1' "
        "height='1'/></pattern>"
        "<rect width='200' height='200' fill='url(#p)'/>",
        "<clipPath id='a' clip-path='url(#b)'><rect width='40' height='40' clip-path='url(#a)'/></clipPath>"
        "<clipPath id='b' clip-path='url(#a)'><use href='#a'/></clipPath><rect width='200' height='200' "
        "clip-path='url(#a)'/>",
        nested,
        "<path d='M0 0 L200 200' stroke='black' stroke-dasharray='" + fineDashes + "'/>",
        "<rect width='1e38' height='1e38' stroke='black' stroke-dasharray='0.0001'/><circle r='1e300' "
        "stroke-width='1e30' stroke='red'/>",
        markers,
        "<style>" + chain + "svg rect { fill: red } * * * * * * * * rect { fill: blue }</style>" +
            std::string(400, ' ') + "<rect/>",
    };
    for (const std::string& content : cases) {
        Bounded run = runBounded(
            [&] {
                try {
                    renderOnWhite(document(content));
                } catch (const rt::Thrown& e) {
                    return !rt::toString(e.value()).str().empty();
                }
                return true;
            },
            testsupport::timeBudget(std::chrono::seconds(30)));
        ASSERT_TRUE(run.finished) << content.substr(0, 120) << ": did not end within its time";
        EXPECT_EQ(run.exitCode, 0) << content.substr(0, 120);
        EXPECT_LT(run.peakKilobytes, testsupport::memoryBudget(1L << 19)) << content.substr(0, 120) << ": past 512 MB";
    }
}

TEST(LargeDocuments, ATextTooLargeForAnyBitmapLeavesTheRestDrawn) {
    rt::Ref<nme::BitmapData> bitmap = renderOnWhite(document(
        "<text y='20' font-size='1e9'>WWWW</text><text font-size='100000'>x</text><rect width='10' height='10'/>"));
    EXPECT_EQ(bitmap->getPixel32(5, 5) & 0xFFFFFF, 0u);
}

}  // namespace
}  // namespace kestrin::svg::test
