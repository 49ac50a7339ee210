#pragma once
// An OpenGL ES context with no window (EGL on Mesa's surfaceless platform): headless runs,
// tests, and drawing into bitmaps before any window exists render through it.
#include <memory>
#include <string>

namespace nme {

class OffscreenContext {
public:
    // Null with `error` set when no context can be made.
    static std::unique_ptr<OffscreenContext> create(std::string* error = nullptr);
    ~OffscreenContext();
    bool makeCurrent();
    // The process-wide context made on first use, current on return (null when none works).
    static OffscreenContext* shared();

private:
    OffscreenContext() = default;
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace nme
