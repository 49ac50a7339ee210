// Registration of "nme.text.TextField".
#include "kit/text/TextField.hpp"
#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

// Binds the script class to TextField. Properties with only a getter (length, the selection and
// caret indices, textWidth, textHeight, numLines, maxScrollV, bottomScrollV, maxScrollH) are
// read-only to scripts; the rest go through the setter, which can re-lay out or redraw the field.
// The public data members from embedFonts to thickness are bound with field, so scripts read and
// write them directly and no TextField method runs.
RT_REGISTER(TextField, "nme.text.TextField", [](rt::ClassBuilder<TextField>& b) {
    // The constructor takes no arguments and returns a field with the header's defaults: a 100 by
    // 100 box, autoSize "none", no word wrap, no border and no background.
    b.extends<InteractiveObject>()
        .constructor("", [](rt::Args) -> rt::Dynamic { return rt::make<TextField>(); })
        .property<&TextField::get_text, &TextField::set_text>("text")
        .property<&TextField::get_htmlText, &TextField::set_htmlText>("htmlText")
        .property<&TextField::get_length>("length")
        .property<&TextField::get_textColor, &TextField::set_textColor>("textColor")
        .property<&TextField::get_defaultTextFormat, &TextField::set_defaultTextFormat>("defaultTextFormat")
        .property<&TextField::get_width, &TextField::set_width>("width")
        .property<&TextField::get_height, &TextField::set_height>("height")
        .property<&TextField::get_autoSize, &TextField::set_autoSize>("autoSize")
        .property<&TextField::get_wordWrap, &TextField::set_wordWrap>("wordWrap")
        .property<&TextField::get_multiline, &TextField::set_multiline>("multiline")
        .property<&TextField::get_type, &TextField::set_type>("type")
        .property<&TextField::get_selectable, &TextField::set_selectable>("selectable")
        .property<&TextField::get_border, &TextField::set_border>("border")
        .property<&TextField::get_borderColor, &TextField::set_borderColor>("borderColor")
        .property<&TextField::get_background, &TextField::set_background>("background")
        .property<&TextField::get_backgroundColor, &TextField::set_backgroundColor>("backgroundColor")
        .property<&TextField::get_maxChars, &TextField::set_maxChars>("maxChars")
        .property<&TextField::get_restrict, &TextField::set_restrict>("restrict")
        .property<&TextField::get_displayAsPassword, &TextField::set_displayAsPassword>("displayAsPassword")
        .property<&TextField::get_selectionBeginIndex>("selectionBeginIndex")
        .property<&TextField::get_selectionEndIndex>("selectionEndIndex")
        .property<&TextField::get_caretIndex>("caretIndex")
        .property<&TextField::get_textWidth>("textWidth")
        .property<&TextField::get_textHeight>("textHeight")
        .property<&TextField::get_numLines>("numLines")
        .property<&TextField::get_scrollV, &TextField::set_scrollV>("scrollV")
        .property<&TextField::get_maxScrollV>("maxScrollV")
        .property<&TextField::get_bottomScrollV>("bottomScrollV")
        .property<&TextField::get_scrollH, &TextField::set_scrollH>("scrollH")
        .property<&TextField::get_maxScrollH>("maxScrollH")
        .field<&TextField::embedFonts>("embedFonts")
        .field<&TextField::condenseWhite>("condenseWhite")
        .field<&TextField::mouseWheelEnabled>("mouseWheelEnabled")
        .field<&TextField::alwaysShowSelection>("alwaysShowSelection")
        .field<&TextField::antiAliasType>("antiAliasType")
        .field<&TextField::gridFitType>("gridFitType")
        .field<&TextField::sharpness>("sharpness")
        .field<&TextField::thickness>("thickness")
        .method<&TextField::appendText>("appendText(newText)")
        .method("setTextFormat(format: nme.text.TextFormat, beginIndex: Int = -1, endIndex: Int = -1)", 3,
                [](TextField& t, rt::Args a) -> rt::Dynamic {
                    // setTextFormat and getTextFormat are bound through explicit lambdas so their
                    // signatures can state typed parameters and the default -1 indices, the same
                    // defaults the C++ declarations use. The first argument is converted to a
                    // TextFormat reference and the two indices are read as integers.
                    t.setTextFormat(rt::memberArg<rt::Ref<TextFormat>>(a, 0), intArg(a, 1), intArg(a, 2));
                    // setTextFormat returns nothing, so the script gets an empty value.
                    return {};
                })
        .method("getTextFormat(beginIndex: Int = -1, endIndex: Int = -1): nme.text.TextFormat", 2,
                [](TextField& t, rt::Args a) -> rt::Dynamic { return t.getTextFormat(intArg(a, 0), intArg(a, 1)); })
        .method<&TextField::replaceText>("replaceText(beginIndex, endIndex, newText)")
        .method<&TextField::replaceSelectedText>("replaceSelectedText(value)")
        .method<&TextField::setSelection>("setSelection(beginIndex, endIndex)")
        .method<&TextField::getLineText>("getLineText(lineIndex)")
        .method<&TextField::getLineMetrics>("getLineMetrics(lineIndex)")
        .method<&TextField::getLineOffset>("getLineOffset(lineIndex)")
        .method<&TextField::getLineLength>("getLineLength(lineIndex)")
        .method<&TextField::getLineIndexOfChar>("getLineIndexOfChar(charIndex)")
        .method<&TextField::getLineIndexAtPoint>("getLineIndexAtPoint(x, y)")
        .method<&TextField::getCharBoundaries>("getCharBoundaries(charIndex)")
        .method<&TextField::getCharIndexAtPoint>("getCharIndexAtPoint(x, y)")
        .method<&TextField::getFirstCharInParagraph>("getFirstCharInParagraph(charIndex)")
        .method<&TextField::getParagraphLength>("getParagraphLength(charIndex)");
});

}  // namespace nme
