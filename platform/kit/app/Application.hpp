/*
 * Declares nme.app.Application as static-only state: the four package strings and the fixed
 * orientation, filled through setPackage and setFixedOrientation, plus OrientationAny as the
 * constant 9.
 */
#pragma once
// nme.app.Application: the application's identity and allowed screen orientations.
#include "runtime/core/Class.hpp"

namespace nme {

class Application : public rt::Object {
    RT_CLASS(Application)
public:
    static constexpr int OrientationAny = 9;

    static void setPackage(const rt::String& company, const rt::String& file, const rt::String& package,
                           const rt::String& version);
    static void setFixedOrientation(int orientation);

    static rt::String company, file, packageName, version;
    static int fixedOrientation;
};

}  // namespace nme
