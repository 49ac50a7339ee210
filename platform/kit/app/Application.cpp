/*
 * Keeps the application's package identity and fixed screen orientation as class-wide statics and
 * registers them with the runtime as nme.app.Application, so scripts read them as static variables
 * and set them through the two static methods. The values are stored as given, with no checks, and
 * fixedOrientation stays -1 until setFixedOrientation is called.
 */
#include "kit/app/Application.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

rt::String Application::company, Application::file, Application::packageName, Application::version;
// Starts at -1, a value none of the registered orientation constants has.
int Application::fixedOrientation = -1;

void Application::setPackage(const rt::String& company_, const rt::String& file_, const rt::String& package_,
                             const rt::String& version_) {
    company = company_;
    file = file_;
    packageName = package_;
    version = version_;
}

void Application::setFixedOrientation(int orientation) { fixedOrientation = orientation; }

// Orientation constants 1 to 8 are written as literals here, while OrientationAny takes its value
// 9 from the header, so the two places must agree if the numbering changes.
RT_REGISTER(Application, "nme.app.Application", [](rt::ClassBuilder<Application>& b) {
    b.staticMethod<&Application::setPackage>("setPackage")
        .staticMethod<&Application::setFixedOrientation>("setFixedOrientation")
        .staticVar<&Application::company>("company", false)
        .staticVar<&Application::file>("file", false)
        .staticVar<&Application::packageName>("packageName", false)
        .staticVar<&Application::version>("version", false)
        .staticVar<&Application::fixedOrientation>("fixedOrientation", false)
        .constant("OrientationPortrait", 1)
        .constant("OrientationPortraitUpsideDown", 2)
        .constant("OrientationLandscapeRight", 3)
        .constant("OrientationLandscapeLeft", 4)
        .constant("OrientationFaceUp", 5)
        .constant("OrientationFaceDown", 6)
        .constant("OrientationPortraitAny", 7)
        .constant("OrientationLandscapeAny", 8)
        .constant("OrientationAny", Application::OrientationAny);
});

}  // namespace nme
