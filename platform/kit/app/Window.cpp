/*
 * Owns the run's single drawing surface: an SDL window with an OpenGL ES 2.0 context or, headless,
 * an offscreen context drawing into a RenderTarget. open() stores title and size and builds the GL
 * side at once for a shown window; headless, it only marks GL as waiting, and the first startGl()
 * builds it. resize() and sizeChanged() keep width_, height_ and the headless target in step.
 * close() tears down whichever path was used, and the destructor calls it.
 */
#include "kit/app/Window.hpp"

#include <string>

#include "kit/render/GlDriverPin.hpp"
#include "kit/sdl/SdlLibrary.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

Window::~Window() { close(); }

void Window::open(const rt::String& title, int width, int height, bool headless, bool resizable) {
    // A null title is kept as an empty string, so c_str() always has text to give SDL.
    title_ = title.isNull() ? rt::String("") : title;
    width_ = width;
    height_ = height;
    glWaiting_ = headless;
    if (!headless) openGl(false, resizable);
}

void Window::startGl() {
    // Does nothing for a shown window or once GL has started; close() clears the flag too.
    if (!glWaiting_) return;
    glWaiting_ = false;
    openGl(true, false);
}

void Window::openGl(bool headless, bool resizable) {
    if (headless) {
        // A bare offscreen context, with no SDL; frames go to a framebuffer object: a known
        // stencil buffer and plain reads.
        std::string eglError;
        // The driver's reason for failure is carried into the thrown message.
        offscreen_ = OffscreenContext::create(&eglError);
        if (!offscreen_) rt::throwError(rt::String("no offscreen OpenGL context: " + eglError));
        keepGlDriverMapped();
        // The target is what framebuffer() returns; a shown window has none, so framebuffer()
        // gives 0, GL's default framebuffer.
        target_ = std::make_unique<RenderTarget>(width_, height_);
        return;
    }
    sdl_ = sdl::video();
    if (!sdl_) rt::throwError(rt::String("cannot open a window: SDL's video part is not running"));
    sdl_->glSetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    sdl_->glSetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    sdl_->glSetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    sdl_->glSetAttribute(SDL_GL_STENCIL_SIZE, 8);
    sdl_->glSetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | (resizable ? SDL_WINDOW_RESIZABLE : 0);
    window_ =
        sdl_->createWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_, flags);
    if (window_) glContext_ = sdl_->glCreateContext(window_);
    if (window_ && glContext_) {
        sdl_->glMakeCurrent(window_, glContext_);
        sdl_->glSetSwapInterval(1);
        // The starting position is cached so get_x and get_y still have a value after close.
        sdl_->getWindowPosition(window_, &x_, &y_);
        keepGlDriverMapped();
        return;
    }
    // The SDL error is read before destroyWindow can overwrite it, and a window left without a
    // context is destroyed so no half-open state remains.
    std::string sdlError = sdl_->getError();
    if (window_) sdl_->destroyWindow(window_);
    window_ = nullptr;
    rt::throwError(rt::String("cannot open a window with OpenGL: " + sdlError));
}

void Window::close() {
    glWaiting_ = false;
    target_.reset();
    // glContext_ is only set on the SDL path, so sdl_ is set whenever it is.
    if (glContext_) sdl_->glDeleteContext(glContext_);
    glContext_ = nullptr;
    if (window_) sdl_->destroyWindow(window_);
    window_ = nullptr;
    // The offscreen context goes last, after the target built under it.
    offscreen_.reset();
}

void Window::set_title(const rt::String& t) {
    title_ = t.isNull() ? rt::String("") : t;
    if (window_) sdl_->setWindowTitle(window_, title_.c_str());
}

int Window::get_x() const {
    int x = x_, y = y_;
    // With a window, the live position is asked for, so moves made by the user show; otherwise the
    // cached value from open or setPosition.
    if (window_) sdl_->getWindowPosition(window_, &x, &y);
    return x;
}

int Window::get_y() const {
    int x = x_, y = y_;
    if (window_) sdl_->getWindowPosition(window_, &x, &y);
    return y;
}

void Window::resize(int width, int height) {
    // Example: resize(0, 600) does nothing, resize(20000, 600) throws, resize(800, 600) resizes
    // the window and the stored size.
    if (width <= 0 || height <= 0) return;
    // The drawing surface follows the window: GL cannot make one of a billion pixels a side.
    if (width > kMaxSide || height > kMaxSide)
        rt::throwError(rt::String("Window size " + std::to_string(width) + "x" + std::to_string(height) +
                                  " is beyond " + std::to_string(kMaxSide) + " pixels a side"));
    if (window_) sdl_->setWindowSize(window_, width, height);
    sizeChanged(width, height);
}

void Window::sizeChanged(int width, int height) {
    width_ = width;
    height_ = height;
    // The headless target is rebuilt, dropping its pixels, only when the size really changes; a
    // shown window has no target and only the stored size moves.
    if (target_ && (target_->width() != width || target_->height() != height))
        target_ = std::make_unique<RenderTarget>(width, height);
}

void Window::setPosition(int x, int y) {
    x_ = x;
    y_ = y;
    if (window_) sdl_->setWindowPosition(window_, x, y);
}

void Window::setFullscreen(bool on) {
    // On uses the desktop's resolution, off returns to windowed; headless there is nothing to
    // change.
    if (window_) sdl_->setWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void Window::present() {
    // Headless runs have nothing to swap; frames stay in the render target.
    if (window_) sdl_->glSwapWindow(window_);
}

// present, sizeChanged, setActive, setFullscreen and startGl are left out, so scripts cannot reach
// them.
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
