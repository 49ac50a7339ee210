/*
 * Stage3D forwards context requests to a process-wide slot that the GPU layer installs; while the
 * slot is empty a request does nothing and context3D keeps its value.
 */
#include "kit/display/Stage3D.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

std::function<void(Stage3D&, const rt::String&, const rt::Dynamic&)>& Stage3D::requestSlot() {
    static std::function<void(Stage3D&, const rt::String&, const rt::Dynamic&)> slot;
    return slot;
}

// The slot receives this Stage3D and the arguments unchanged.
void Stage3D::requestContext3D(const rt::String& renderMode, const rt::Dynamic& profile) {
    if (auto& slot = requestSlot()) slot(*this, renderMode, profile);
}

RT_REGISTER(Stage3D, "nme.display.Stage3D", [](rt::ClassBuilder<Stage3D>& b) {
    b.extends<EventDispatcher>()
        .field<&Stage3D::x>("x")
        .field<&Stage3D::y>("y")
        .field<&Stage3D::visible>("visible")
        .field<&Stage3D::context3D>("context3D", rt::nullable)
        .method<&Stage3D::requestContext3D>("requestContext3D(renderMode, profile)");
});

}  // namespace nme
