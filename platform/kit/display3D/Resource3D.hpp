#pragma once
// What a Context3D makes (buffers, textures, programs): each holds GL names that live only as
// long as the context. Disposing the context releases them all; any later use throws instead of
// touching a dead name.
#include <memory>
#include <unordered_set>

#include "kit/render/GL.hpp"
#include "runtime/core/Object.hpp"

namespace nme {

class Context3D;
class Resource3D;

// Shared between a context and everything it made, so either may go first.
struct Context3DLife {
    Context3D* context = nullptr;  // null once the context is disposed or gone
    std::unordered_set<Resource3D*> resources;
};

class Resource3D : public rt::Object {
public:
    ~Resource3D() override;
    // Frees the GL names now; later use throws.
    void dispose();
    bool isLive() const { return !disposed_ && life_->context; }
    // The context, or a throw naming `what` when this or the context was disposed.
    Context3D& liveContext(const char* what) const;

protected:
    explicit Resource3D(Context3D& owner);
    // The GL names this resource owns; released in one place.
    struct GlNames {
        GLuint buffer = 0, texture = 0, program = 0, framebuffer = 0, renderbuffer = 0;
    };
    GlNames gl_;

private:
    friend class Context3D;
    void releaseGl();
    std::shared_ptr<Context3DLife> life_;
    bool disposed_ = false;
};

}  // namespace nme
