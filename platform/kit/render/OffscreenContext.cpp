/*
 * Makes a windowless OpenGL ES 2 context through EGL and keeps one for the whole process. create
 * asks for Mesa's surfaceless display when eglGetPlatformDisplayEXT can be found, else for the
 * default display. It then picks an 8-bit RGBA ES 2 config, creates the context and makes it
 * current with no surface. Each failure returns null and writes the step and the EGL error code to
 * error. shared builds its context once and makes it current again on every call.
 */
#include "kit/render/OffscreenContext.hpp"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace nme {

std::unique_ptr<OffscreenContext> OffscreenContext::create(std::string* error) {
    auto fail = [&](const char* what) {
        // This writes the failing step with eglGetError's code, then yields null for the caller to
        // return.
        if (error) *error = std::string(what) + " (EGL error " + std::to_string(eglGetError()) + ")";
        return nullptr;
    };
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = getPlatformDisplay
                             ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY) return fail("no EGL display");
    if (!eglInitialize(display, nullptr, nullptr)) return fail("EGL initialisation failed");
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(display, configAttributes, &config, 1, &count);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // When no config matched, the context is requested with a null config rather than failing at
    // this point.
    EGLContext context = eglCreateContext(display, count ? config : nullptr, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) return fail("no EGL context");
    std::unique_ptr<OffscreenContext> c(new OffscreenContext);
    c->display_ = display;
    c->context_ = context;
    // A context that cannot be made current is released by c's destructor on this return.
    if (!c->makeCurrent()) return fail("EGL context cannot be made current");
    return c;
}

OffscreenContext::~OffscreenContext() {
    if (context_) {
        // The context is released from the thread before it is destroyed.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display_, context_);
    }
}

bool OffscreenContext::makeCurrent() {
    return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

OffscreenContext* OffscreenContext::shared() {
    static std::unique_ptr<OffscreenContext> context = create();
    // Another context may have been made current since the last call, so each call restores this
    // one before callers issue GL calls.
    if (context) context->makeCurrent();
    return context.get();
}

}  // namespace nme
