#pragma once
// The text package's constant classes and enumerations: "nme.text.TextFormatAlign",
// "TextFieldAutoSize", "TextFieldType" (string constants), "FontStyle", "FontType" and
// "AntiAliasType" (enumerations).
#include "runtime/core/Class.hpp"

namespace nme {

class TextFormatAlign : public rt::Object {
    RT_CLASS(TextFormatAlign)
};
class TextFieldAutoSize : public rt::Object {
    RT_CLASS(TextFieldAutoSize)
};
class TextFieldType : public rt::Object {
    RT_CLASS(TextFieldType)
};

// Constructor indices of the enumerations.
enum class FontStyleIndex { Regular = 0, Italic = 1, BoldItalic = 2, Bold = 3 };
enum class FontTypeIndex { Embedded = 0, Device = 1 };

rt::Class* fontStyleEnum();
rt::Class* fontTypeEnum();
rt::Class* antiAliasTypeEnum();

rt::Dynamic fontStyleValue(bool bold, bool italic);
// Bold and italic of a FontStyle value; false, false for anything else.
void fontStyleFlags(const rt::Dynamic& style, bool& bold, bool& italic);
rt::Dynamic fontTypeValue(FontTypeIndex type);

}  // namespace nme
