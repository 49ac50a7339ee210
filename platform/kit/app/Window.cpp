#include "kit/app/Window.hpp"

#include <SDL2/SDL.h>

#include <string>

#include "kit/render/GlDriverPin.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

Window::~Window() { close(); }

void Window::open(const rt::String& title, int width, int height, bool headless, bool resizable) {
    title_ = title.isNull() ? rt::String("") : title;
    width_ = width;
    height_ = height;
    glWaiting_ = headless;
    if (!headless) openGl(false, resizable);
}

void Window::startGl() {
    if (!glWaiting_) return;
    glWaiting_ = false;
    openGl(true, false);
}

void Window::openGl(bool headless, bool resizable) {
    const int width = width_, height = height_;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | (resizable ? SDL_WINDOW_RESIZABLE : 0) | (headless ? SDL_WINDOW_HIDDEN : 0);
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (window_) glContext_ = SDL_GL_CreateContext(window_);
    if (window_ && glContext_) {
        SDL_GL_MakeCurrent(window_, glContext_);
        SDL_GL_SetSwapInterval(headless ? 0 : 1);
        SDL_GetWindowPosition(window_, &x_, &y_);
        // Headless frames go to a framebuffer object: a known stencil buffer and plain reads.
        if (headless) target_ = std::make_unique<RenderTarget>(width, height);
        keepGlDriverMapped();
        return;
    }
    std::string sdlError = SDL_GetError();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (!headless) rt::throwError(rt::String("cannot open a window with OpenGL: " + sdlError));
    // Headless without a GL-capable SDL driver: a bare offscreen context and a framebuffer object.
    std::string eglError;
    offscreen_ = OffscreenContext::create(&eglError);
    if (!offscreen_) rt::throwError(rt::String("no offscreen OpenGL context: " + sdlError + "; " + eglError));
    keepGlDriverMapped();
    target_ = std::make_unique<RenderTarget>(width, height);
}

void Window::close() {
    glWaiting_ = false;
    target_.reset();
    if (glContext_) SDL_GL_DeleteContext(glContext_);
    glContext_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    offscreen_.reset();
}

void Window::set_title(const rt::String& t) {
    title_ = t.isNull() ? rt::String("") : t;
    if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

int Window::get_x() const {
    int x = x_, y = y_;
    if (window_) SDL_GetWindowPosition(window_, &x, &y);
    return x;
}

int Window::get_y() const {
    int x = x_, y = y_;
    if (window_) SDL_GetWindowPosition(window_, &x, &y);
    return y;
}

void Window::resize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    // The drawing surface follows the window: GL cannot make one of a billion pixels a side.
    if (width > kMaxSide || height > kMaxSide)
        rt::throwError(rt::String("Window size " + std::to_string(width) + "x" + std::to_string(height) +
                                  " is beyond " + std::to_string(kMaxSide) + " pixels a side"));
    if (window_) SDL_SetWindowSize(window_, width, height);
    sizeChanged(width, height);
}

void Window::sizeChanged(int width, int height) {
    width_ = width;
    height_ = height;
    if (target_ && (target_->width() != width || target_->height() != height))
        target_ = std::make_unique<RenderTarget>(width, height);
}

void Window::setPosition(int x, int y) {
    x_ = x;
    y_ = y;
    if (window_) SDL_SetWindowPosition(window_, x, y);
}

void Window::setFullscreen(bool on) {
    if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::present() {
    if (window_) SDL_GL_SwapWindow(window_);
}

uint32_t Window::sdlWindowId() const { return window_ ? SDL_GetWindowID(window_) : 0; }

RT_REGISTER(Window, "nme.app.Window", [](rt::ClassBuilder<Window>& b) {
    b.property<&Window::get_title, &Window::set_title>("title")
        .property<&Window::get_x>("x")
        .property<&Window::get_y>("y")
        .property<&Window::get_width>("width")
        .property<&Window::get_height>("height")
        .property<&Window::get_active>("active")
        .method<&Window::resize>("resize")
        .method<&Window::setPosition>("setPosition")
        .method<&Window::close>("close");
});

}  // namespace nme
