/*
 * Registers the text package's string-constant classes (alignment, auto-size, field type) and its
 * three enumerations, and converts between a FontStyle value and a pair of bold and italic flags.
 */
#include "kit/text/TextConstants.hpp"

#include "kit/utils/KitConstants.hpp"

NME_KIT_CONSTANTS(TextFormatAlign, "nme.text.TextFormatAlign",
                  {{"CENTER", "center"}, {"JUSTIFY", "justify"}, {"LEFT", "left"}, {"RIGHT", "right"}});
NME_KIT_CONSTANTS(TextFieldAutoSize, "nme.text.TextFieldAutoSize",
                  {{"CENTER", "center"}, {"LEFT", "left"}, {"NONE", "none"}, {"RIGHT", "right"}});
NME_KIT_CONSTANTS(TextFieldType, "nme.text.TextFieldType", {{"DYNAMIC", "dynamic"}, {"INPUT", "input"}});

// The names must stay in the order of the FontStyle enumerators, because fontStyleFlags compares
// the looked-up index with those enumerators' integer values.
NME_KIT_ENUM_REGISTER(fontStyleEnum, "nme.text.FontStyle", {"REGULAR", "ITALIC", "BOLD_ITALIC", "BOLD"});
NME_KIT_ENUM_REGISTER(fontTypeEnum, "nme.text.FontType", {"EMBEDDED", "DEVICE"});
NME_KIT_ENUM_REGISTER(antiAliasTypeEnum, "nme.text.AntiAliasType", {"ADVANCED", "NORMAL"});

namespace nme {

rt::Dynamic fontStyleValue(bool bold, bool italic) {
    const FontStyle s =
        bold ? (italic ? FontStyle::BoldItalic : FontStyle::Bold) : (italic ? FontStyle::Italic : FontStyle::Regular);
    return rt::toDynamic(s);
}

void fontStyleFlags(const rt::Dynamic& style, bool& bold, bool& italic) {
    // An unknown value falls back to the Regular index, giving false, false; "BOLD_ITALIC" gives
    // index 2, BoldItalic, so both flags come out true.
    const int i = kitEnumIndex(fontStyleEnum(), style, int(FontStyle::Regular));
    bold = i == int(FontStyle::Bold) || i == int(FontStyle::BoldItalic);
    italic = i == int(FontStyle::Italic) || i == int(FontStyle::BoldItalic);
}

}  // namespace nme
