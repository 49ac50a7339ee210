/*
 * Ties each GL resource to its context's shared life record: it joins the record's set on
 * construction and leaves it on destruction, and liveContext checks the record before any GL use.
 */
#include "kit/display3D/Resource3D.hpp"

#include <string>

#include "kit/display3D/Context3D.hpp"
#include "runtime/core/Error.hpp"

namespace nme {

Resource3D::Resource3D(Context3D& owner) : life_(owner.life()) { life_->resources.insert(this); }

Resource3D::~Resource3D() {
    releaseGl();
    life_->resources.erase(this);
}

void Resource3D::dispose() {
    releaseGl();
    disposed_ = true;
}

Context3D& Resource3D::liveContext(const char* what) const {
    // The context check comes first, so use after the context is gone reports that rather than
    // this resource's own disposal.
    if (!life_->context) rt::throwError(rt::String(std::string(what) + ": its Context3D is disposed"));
    if (disposed_) rt::throwError(rt::String(std::string(what) + " is disposed"));
    life_->context->requireOwnThread(what);
    return *life_->context;
}

void Resource3D::releaseGl() {
    // Once the context is gone its names went with it.
    if (life_->context) {
        if (gl_.buffer) glDeleteBuffers(1, &gl_.buffer);
        if (gl_.texture) glDeleteTextures(1, &gl_.texture);
        if (gl_.program) glDeleteProgram(gl_.program);
        if (gl_.framebuffer) glDeleteFramebuffers(1, &gl_.framebuffer);
        if (gl_.renderbuffer) glDeleteRenderbuffers(1, &gl_.renderbuffer);
    }
    // The names are zeroed even when nothing was deleted, so a second release does nothing.
    gl_ = {};
}

}  // namespace nme
