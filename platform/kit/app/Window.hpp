#pragma once
// The one window of a run (an SDL window with an OpenGL ES context; in headless runs a bare
// offscreen context and no SDL), and its script face: title, position, size, active state.
#include <memory>

#include "kit/render/OffscreenContext.hpp"
#include "kit/render/RenderTarget.hpp"
#include "runtime/core/Class.hpp"

struct SDL_Window;
namespace nme::sdl {
struct Calls;
}

namespace nme {

class Window : public rt::Object {
    RT_CLASS(Window)
public:
    Window() = default;
    ~Window() override;
    // Opens the window and makes its GL context current; throws when no GL context can be had.
    // Headless, the GL context waits for startGl(): runs that never draw never start the driver.
    void open(const rt::String& title, int width, int height, bool headless, bool resizable);
    void startGl();
    void close();

    const rt::String& get_title() const { return title_; }
    void set_title(const rt::String& t);
    int get_x() const;
    int get_y() const;
    int get_width() const { return width_; }
    int get_height() const { return height_; }
    bool get_active() const { return active_; }
    // Sides of 0 or less are ignored; a side beyond kMaxSide throws.
    static constexpr int kMaxSide = 16384;
    void resize(int width, int height);
    void setPosition(int x, int y);
    void setFullscreen(bool on);

    // ---- for the loop ----
    unsigned framebuffer() const { return target_ ? target_->framebuffer() : 0; }
    void present();
    void sizeChanged(int width, int height);
    void setActive(bool a) { active_ = a; }

private:
    void openGl(bool headless, bool resizable);
    bool glWaiting_ = false;
    const sdl::Calls* sdl_ = nullptr;  // while there is an SDL window
    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;
    std::unique_ptr<OffscreenContext> offscreen_;
    std::unique_ptr<RenderTarget> target_;
    rt::String title_;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    bool active_ = true;
};

}  // namespace nme
