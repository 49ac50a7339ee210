#include "kit/text/TextConstants.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace nme {

RT_REGISTER(TextFormatAlign, "nme.text.TextFormatAlign", [](rt::ClassBuilder<TextFormatAlign>& b) {
    b.constant("CENTER", "center").constant("JUSTIFY", "justify").constant("LEFT", "left").constant("RIGHT", "right");
});

RT_REGISTER(TextFieldAutoSize, "nme.text.TextFieldAutoSize", [](rt::ClassBuilder<TextFieldAutoSize>& b) {
    b.constant("CENTER", "center").constant("LEFT", "left").constant("NONE", "none").constant("RIGHT", "right");
});

RT_REGISTER(TextFieldType, "nme.text.TextFieldType", [](rt::ClassBuilder<TextFieldType>& b) {
    b.constant("DYNAMIC", "dynamic").constant("INPUT", "input");
});

rt::Class* fontStyleEnum() {
    static rt::Class* c =
        rt::registerEnum("nme.text.FontStyle", {{"REGULAR", 0}, {"ITALIC", 0}, {"BOLD_ITALIC", 0}, {"BOLD", 0}});
    return c;
}
rt::Class* fontTypeEnum() {
    static rt::Class* c = rt::registerEnum("nme.text.FontType", {{"EMBEDDED", 0}, {"DEVICE", 0}});
    return c;
}
rt::Class* antiAliasTypeEnum() {
    static rt::Class* c = rt::registerEnum("nme.text.AntiAliasType", {{"ADVANCED", 0}, {"NORMAL", 0}});
    return c;
}
[[maybe_unused]] static const bool textEnumsRegistered = (fontStyleEnum(), fontTypeEnum(), antiAliasTypeEnum(), true);

rt::Dynamic fontStyleValue(bool bold, bool italic) {
    FontStyleIndex i = bold ? (italic ? FontStyleIndex::BoldItalic : FontStyleIndex::Bold)
                            : (italic ? FontStyleIndex::Italic : FontStyleIndex::Regular);
    return fontStyleEnum()->createEnum(int(i), {});
}

void fontStyleFlags(const rt::Dynamic& style, bool& bold, bool& italic) {
    bold = italic = false;
    auto* v = style.as<rt::EnumValue>();
    if (!v || v->enumClass() != fontStyleEnum()) return;
    auto i = FontStyleIndex(v->index());
    bold = i == FontStyleIndex::Bold || i == FontStyleIndex::BoldItalic;
    italic = i == FontStyleIndex::Italic || i == FontStyleIndex::BoldItalic;
}

rt::Dynamic fontTypeValue(FontTypeIndex type) { return fontTypeEnum()->createEnum(int(type), {}); }

}  // namespace nme
