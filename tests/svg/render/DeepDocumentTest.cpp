// Documents nested deeper than the loader and the walk go: refused with a clear error, or their
// innermost content left out, on the main thread and on a thread of a small stack alike.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "RenderSupport.hpp"
#include "runtime/core/Error.hpp"
#include "support/SanitizerBudget.hpp"
#include "svg/support/SvgFixture.hpp"

namespace kestrin::svg::test {
namespace {

// The stack the limits are made to fit, larger where instrumented frames are.
constexpr size_t kSmallStack = size_t(512) << 10;
constexpr size_t kTestStack = kSmallStack * (testsupport::kSanitized ? 4 : 1);

// Runs `work` to its end on a thread of `stackBytes` of stack.
void onStackOf(size_t stackBytes, const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, stackBytes), 0);
    struct Job {
        const std::function<void()>* work;
        std::string failure;
    } job{&work, {}};
    pthread_t thread;
    auto body = [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        try {
            (*j->work)();
        } catch (const rt::Thrown& e) {
            j->failure = "thrown: " + rt::toString(e.value()).str();
        } catch (const std::exception& e) {
            j->failure = e.what();
        }
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(job.failure, "");
}

std::string nested(int levels, const std::string& open, const std::string& close, const std::string& inside) {
    std::string text;
    text.reserve(size_t(levels) * (open.size() + close.size()) + inside.size());
    for (int i = 0; i < levels; ++i) text += open;
    text += inside;
    for (int i = 0; i < levels; ++i) text += close;
    return text;
}

std::string document(const std::string& content) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>" + content + "</svg>";
}

uint32_t centre(const nme::BitmapData& b) { return b.getPixel32(20, 20); }

// Each level in turn a group, a group fading as one, a nested viewport and a filtered group: the
// costliest frames the load and the walk have per level.
std::string costlyLevels(int levels, const std::string& inside) {
    std::string open, close;
    const char* kinds[][2] = {{"<g>", "</g>"},
                              {"<g opacity='0.999'>", "</g>"},
                              {"<svg width='40' height='40' overflow='visible'>", "</svg>"},
                              {"<g filter='url(#f)'>", "</g>"}};
    for (int i = 0; i < levels; ++i) open += kinds[i % 4][0];
    for (int i = levels - 1; i >= 0; --i) close += kinds[i % 4][1];
    return "<filter id='f'><feOffset/></filter>" + open + inside + close;
}

const std::string kSquare = "<rect x='10' y='10' width='20' height='20' fill='#00f'/>";

TEST(DeepDocuments, AHundredThousandLevelsAreRefusedWithAClearErrorOnAnyStack) {
    const std::string groups = document(nested(100000, "<g>", "</g>", kSquare));
    const std::string descriptions = document(nested(100000, "<desc>", "</desc>", ""));
    auto refused = [&] {
        for (const std::string* text : {&groups, &descriptions})
            EXPECT_EQ(svgtest::thrownText([&] { parseDocument(*text); }), "SVG elements nested too deeply");
    };
    refused();
    onStackOf(kTestStack, refused);
}

TEST(DeepDocuments, TheDeepestDocumentTakenLoadsAndDrawsOnASmallStack) {
    const std::string text = document(costlyLevels(SVGData::kMaxNesting - 1, kSquare));
    auto drawn = [&] {
        rt::Ref<nme::BitmapData> b = renderOnWhite(text);
        EXPECT_EQ(centre(*b) & 0xFFFFFF, 0x0000FFu);
    };
    onStackOf(kTestStack, drawn);
    drawn();
}

// Use copies restart the node levels: the walk still counts each element inside another. Both
// halves load (the defs' levels and the two of the copy's top just fit); together they go past.
TEST(DeepDocuments, UseCopiesNestedPastTheLimitLeaveTheirInnermostOut) {
    const int half = SVGData::kMaxNesting - 3;
    const std::string text = document("<defs><g id='deep'>" + nested(half, "<g>", "</g>", kSquare) + "</g></defs>" +
                                      nested(half, "<g>", "</g>", "<use href='#deep'/>") +
                                      "<rect x='0' y='0' width='4' height='4' fill='#f00'/>");
    onStackOf(kTestStack, [&] {
        svgtest::Traces traces;
        rt::Ref<nme::BitmapData> b = renderOnWhite(text);
        EXPECT_EQ(centre(*b), 0xFFFFFFFFu);  // the square, past the limit, is left out
        EXPECT_EQ(b->getPixel32(1, 1), 0xFFFF0000u);  // what follows still draws
        bool told = false;
        for (const std::string& line : traces.lines) told = told || line.find("nested too deeply") != std::string::npos;
        EXPECT_TRUE(told);
    });
}

// Scripts can build node trees of any depth: they copy and go away without recursion.
TEST(DeepDocuments, ANodeChainOfAHundredThousandCopiesAndDiesOnASmallStack) {
    onStackOf(kTestStack, [] {
        auto top = rt::make<DOMElement>(nullptr, rt::Xml::createElement("g"));
        DOMElement* last = top.get();
        for (int i = 0; i < 100000; ++i) {
            auto child = rt::make<DOMElement>(last, rt::Xml::createElement("g"));
            last->xml->addChild(child->xml);
            last = child.get();
        }
        rt::Ref<DOMElement> copy = top->deepCopy();
        int depth = 0;
        for (DOMElement* at = copy.get(); at->childCount() > 0; at = at->childAt(0)) ++depth;
        EXPECT_EQ(depth, 100000);
    });
}

}  // namespace
}  // namespace kestrin::svg::test
