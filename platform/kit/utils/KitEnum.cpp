/*
 * Registers the kit's enumerations and converts between script values and member indices.
 * registerKitEnum adds argument-less constructors in list order, so each member's index equals the
 * matching C++ enum value. kitEnumIndex accepts a value of that same enumeration, a name compared
 * without case or underscores, or an in-range integer. kitEnumText rebuilds a member's
 * conventional text.
 */
#include "kit/utils/KitEnum.hpp"

#include <cctype>
#include <string>

namespace nme {

namespace {

// Lower case without underscores: "LINEAR_RGB" and "linearRGB" both read "linearrgb".
std::string folded(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '_') out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    return out;
}

}  // namespace

rt::Class* registerKitEnum(const char* name, std::initializer_list<const char*> members) {
    auto* c = rt::make<rt::Class>(rt::String(name), rt::ClassKind::Enum)
                  .detach();  // class objects live as long as the process
    for (const char* m : members) c->addEnumConstructor(rt::String(m), 0);
    c->finish();
    return c;
}

rt::Dynamic kitEnumValue(rt::Class* e, int index) { return e->createEnum(index, {}); }

int kitEnumIndex(rt::Class* e, const rt::Dynamic& v, int fallback) {
    const auto& ctors = e->enumConstructors();
    // A value from a different enumeration gives the fallback even when its index would be in
    // range.
    if (auto* value = v.as<rt::EnumValue>()) return value->enumClass() == e ? value->index() : fallback;
    if (v.isString()) {
        std::string key = folded(v.rawString().view());
        // Linear scan where the first folded match wins.
        for (size_t i = 0; i < ctors.size(); ++i)
            if (folded(ctors[i].name.view()) == key) return int(i);
        return fallback;
    }
    if (v.isInt()) {
        int i = v.asInt();
        // Out-of-range integers give the fallback, and so do values of any other type.
        return i >= 0 && size_t(i) < ctors.size() ? i : fallback;
    }
    return fallback;
}

rt::String kitEnumText(rt::Class* e, int index) {
    const auto& ctors = e->enumConstructors();
    if (index < 0 || size_t(index) >= ctors.size()) return rt::String();
    std::string out;
    bool upper = false;
    for (char c : ctors[size_t(index)].name.view()) {
        if (c == '_') {
            upper = true;
            continue;
        }
        // An underscore is dropped and the next letter kept as written, while every other letter
        // is lowered: TOUCH_POINT gives "touchPoint".
        out.push_back(upper ? c : char(std::tolower(static_cast<unsigned char>(c))));
        upper = false;
    }
    return rt::String(out);
}

}  // namespace nme
