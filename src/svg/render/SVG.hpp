#pragma once
// format.SVG: parse SVG text into a document, draw it into a Graphics.
#include <memory>

#include "kit/display/Graphics.hpp"
#include "runtime/core/Containers.hpp"

namespace kestrin::svg {

class SVGData;

// For callers without a main loop (tools, tests): runs the main thread's pending jobs and due
// timers, where image loads complete, until `*done` is set or `seconds` pass; `*done` then.
bool awaitLoads(const std::shared_ptr<bool>& done, double seconds);

class SVG : public rt::Object {
    RT_CLASS(SVG)
public:
    // A document with no parameters, no cubic conversion and no Lua engine. Relative image
    // references are read from `folder` when one is given. XML and document errors pass to the
    // caller.
    explicit SVG(const rt::String& text, const rt::String& folder = rt::String());

    // The owner a document is laid out for where its root leaves its size to the owner and has
    // no viewBox to take it from.
    static constexpr double kOwnerSize = 400;

    // Draws the document at (x, y), scaled to w by h when both are above -1.
    void render(const rt::Ref<nme::Graphics>& graphics, double x = 0, double y = 0, double w = -1, double h = -1);

    // For callers without a main loop (tools, tests): runs the main thread's pending jobs, where
    // image loads complete, until the document reports "complete" or `seconds` pass. True when
    // every image has arrived (or failed and was dropped).
    bool awaitImages(double seconds = 5);

    rt::Ref<SVGData> data;

private:
    std::shared_ptr<bool> complete_ = std::make_shared<bool>(false);
};

}  // namespace kestrin::svg
