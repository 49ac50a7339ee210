/*
 * Keeps the process-wide settings in one Config made by the first getInstance, whose screenDPI is
 * displayDpi rounded at that moment; later changes to displayDpi do not reach it. The three update
 * methods all go through fieldOf and store: updateConfig ignores unknown names, while the two
 * param methods throw on them. The registration exposes the fields directly, with getInstance and
 * _instance bound to the same accessor.
 */
#include "svg/Config.hpp"

#include <cmath>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "svg/TextNumbers.hpp"

namespace kestrin::svg {

// Read only by the constructor, so it must be set before the instance is first made.
double Config::displayDpi = 96;

// Adding 0.5 before flooring rounds to the nearest integer: 95.6 gives 96 and 120.4 gives 120.
Config::Config() : screenDPI(int(std::floor(displayDpi + 0.5))) {}

Config& Config::getInstance() {
    // The function-local static makes the object once and keeps it alive for the program, so the
    // returned reference stays valid.
    static const rt::Ref<Config> instance = rt::make<Config>();
    return *instance;
}

// Only these four exact names are fields; anything else, including a different spelling, is None.
Config::Field Config::fieldOf(const rt::String& name) {
    if (name == "defaultFont") return Field::DefaultFont;
    if (name == "defaultFontColor") return Field::DefaultFontColor;
    if (name == "screenDPI") return Field::ScreenDPI;
    if (name == "mediumFontSize") return Field::MediumFontSize;
    return Field::None;
}

// Integer fields keep their value when the text holds no integer.
void Config::store(Field field, const rt::String& value) {
    switch (field) {
        case Field::DefaultFont:
            defaultFont = value;
            break;
        case Field::DefaultFontColor:
            defaultFontColor = value;
            break;
        case Field::ScreenDPI:
            // Text without an integer leaves screenDPI unchanged; "abc" keeps 96.
            if (auto v = integerValue(value)) screenDPI = *v;
            break;
        case Field::MediumFontSize:
            if (auto v = integerValue(value)) mediumFontSize = *v;
            break;
        case Field::None:
            break;
    }
}

void Config::updateConfig(const rt::String& name, const rt::String& value) { store(fieldOf(name), value); }

void Config::updateIntParam(const rt::String& name, const rt::String& value) {
    Field f = fieldOf(name);
    // The error text carries the name, so an unknown field reads as "Invalid field:" followed by
    // the given name.
    if (f == Field::None) rt::throwError(rt::String("Invalid field:") + name);
    // A text field gets the integer's text.
    if (f == Field::DefaultFont || f == Field::DefaultFontColor) {
        // updateIntParam("defaultFont", "12") stores the text "12"; a value with no integer leaves
        // the text field as it was.
        if (auto v = integerValue(value)) store(f, rt::String::fromInt(*v));
        return;
    }
    store(f, value);
}

void Config::updateStringParam(const rt::String& name, const rt::String& value) {
    Field f = fieldOf(name);
    if (f == Field::None) rt::throwError(rt::String("Invalid field:") + name);
    store(f, value);
}

namespace {
// A pointer accessor so one function can serve both as the static method and as the static
// property.
Config* instance() { return &Config::getInstance(); }
}  // namespace

RT_REGISTER(Config, "format.svg.Config", [](rt::ClassBuilder<Config>& b) {
    b.field<&Config::defaultFont>("defaultFont")
        .field<&Config::defaultFontColor>("defaultFontColor")
        .field<&Config::screenDPI>("screenDPI")
        .field<&Config::mediumFontSize>("mediumFontSize")
        .method<&Config::updateConfig>("updateConfig(name, value)")
        .method<&Config::updateIntParam>("updateIntParam(name, value)")
        .method<&Config::updateStringParam>("updateStringParam(name, value)")
        .staticMethod<&instance>("getInstance")
        .staticProperty<&instance>("_instance");
});

}  // namespace kestrin::svg
