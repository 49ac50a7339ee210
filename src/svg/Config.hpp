#pragma once
// format.svg.Config: the process-wide library settings.
#include "runtime/core/Class.hpp"

namespace kestrin::svg {

class Config : public rt::Object {
    RT_CLASS(Config)
public:
    rt::String defaultFont = "sans-serif";
    rt::String defaultFontColor = "#000000";
    int screenDPI;
    int mediumFontSize = 12;

    static Config& getInstance();
    // The display's DPI, to the nearest integer; set by the display layer before the first
    // getInstance (a desktop display's 96 otherwise).
    static double displayDpi;

    // Text fields take the text, integer fields its integer value; other names are ignored.
    void updateConfig(const rt::String& name, const rt::String& value);
    // These two fail with "Invalid field:" + the name for a name that is no field.
    void updateIntParam(const rt::String& name, const rt::String& value);
    void updateStringParam(const rt::String& name, const rt::String& value);

private:
    friend struct rt::detail::Maker;
    Config();
    enum class Field { DefaultFont, DefaultFontColor, ScreenDPI, MediumFontSize, None };
    static Field fieldOf(const rt::String& name);
    void store(Field field, const rt::String& value);
};

}  // namespace kestrin::svg
