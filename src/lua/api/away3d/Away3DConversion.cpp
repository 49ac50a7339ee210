// How the table's functions read their arguments, position by position.
#include <cctype>
#include <cstdlib>
#include <string>

#include "lua/api/away3d/Away3DRows.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Convert.hpp"

namespace kestrin::lua::away3dapi {

// Example: "Core.Pick.RaycastPicker" gives "away3d.core.pick.RaycastPicker" and "Text.BitmapFont"
// gives "away3d.textfield.BitmapFont".
std::string kitClassName(std::string_view path) {
    const size_t last = path.rfind('.');
    std::string space(path.substr(0, last == std::string_view::npos ? 0 : last));
    for (char& c : space) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Only "text" itself or a namespace starting with "text." is renamed, so
    // "Textures.BitmapTexture" stays under "away3d.textures".
    if (space == "text" || space.rfind("text.", 0) == 0) space = "textfield" + space.substr(4);
    return "away3d." + space + "." + std::string(path.substr(last + 1));
}

namespace {

double floatOf(const rt::Dynamic& v) {
    // Text is read by atof, so "2.5px" gives 2.5 and text that doesn't parse gives 0.
    if (v.isString()) return std::atof(v.rawString().str().c_str());
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isInt() || v.isFloat()) return v.asFloat();
    return 0;
}

int intOf(const rt::Dynamic& v) {
    if (v.isString()) return std::atoi(v.rawString().str().c_str());
    if (v.isBool()) return v.asBool() ? 1 : 0;
    if (v.isInt() || v.isFloat()) return v.asInt();
    return 0;
}

}  // namespace

// A nil argument with a default is replaced first, and the default then goes through the same
// conversion by kind as a passed value.
rt::Dynamic convert(const Position& p, const rt::Dynamic& argument) {
    rt::Dynamic v = argument;
    if (v.isNull() && p.hasDefault) {
        switch (p.kind) {
            case Kind::Bool:
                v = rt::Dynamic(p.number != 0);
                break;
            case Kind::String:
                v = rt::Dynamic(p.text);
                break;
            case Kind::Int:
                v = rt::Dynamic(int(p.number));
                break;
            case Kind::Any:
                // An Any default made by anyFalse carries a non-null text, which marks the boolean
                // false; otherwise its number is used, so any(8) gives 8.
                v = p.text ? rt::Dynamic(false) : rt::Dynamic(p.number);
                break;
            default:
                v = rt::Dynamic(p.number);
                break;
        }
    }
    switch (p.kind) {
        case Kind::Float:
            return floatOf(v);
        case Kind::Int:
            return intOf(v);
        case Kind::Bool:
            // Non-booleans go through intOf, so the text "0" gives false and "3" gives true.
            return v.isBool() ? v.asBool() : intOf(v) != 0;
        case Kind::String:
            return v.isNull() ? rt::Dynamic() : rt::Dynamic(rt::fromDynamic<rt::String>(v));
        case Kind::Class: {
            // The class is resolved by name at each call; a name that doesn't resolve turns every
            // argument into nil.
            const rt::Class* cls = rt::Class::resolve(p.text);
            return cls && v.isObject() && cls->isInstance(v) ? v : rt::Dynamic();
        }
        case Kind::Array:
            return rt::Dynamic(rt::fromDynamic<rt::Ref<rt::Array>>(v));
        case Kind::Any:
            return v;
    }
    return rt::Dynamic();
}

}  // namespace kestrin::lua::away3dapi
