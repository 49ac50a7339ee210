#pragma once
// The text package's constant classes and enumerations: "nme.text.TextFormatAlign",
// "TextFieldAutoSize", "TextFieldType" (string constants), "FontStyle", "FontType" and
// "AntiAliasType" (enumerations).
#include "kit/utils/KitEnum.hpp"

namespace nme {
enum class FontStyle { Regular, Italic, BoldItalic, Bold };
enum class FontType { Embedded, Device };
enum class AntiAliasType { Advanced, Normal };
}  // namespace nme
NME_KIT_ENUM(FontStyle, fontStyleEnum, Regular);
NME_KIT_ENUM(FontType, fontTypeEnum, Embedded);
NME_KIT_ENUM(AntiAliasType, antiAliasTypeEnum, Advanced);

namespace nme {

rt::Dynamic fontStyleValue(bool bold, bool italic);
// Bold and italic of a FontStyle value (or its name); false, false for anything else.
void fontStyleFlags(const rt::Dynamic& style, bool& bold, bool& italic);

}  // namespace nme
