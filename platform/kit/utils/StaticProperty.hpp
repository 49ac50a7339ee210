#pragma once
// A static property with a getter and a setter (SoundMixer.soundTransform = ...), which the
// class builder offers for instances only. Include only in registering files.
#include "runtime/core/ClassBuilder.hpp"

namespace nme {

template <auto Get, auto Set>
void addStaticProperty(rt::Class* c, const char* name) {
    rt::Member m;
    m.name = rt::String(name);
    m.kind = rt::Member::Kind::Property;
    m.isStatic = true;
    m.owner = c;
    m.get = [](const rt::Member&, rt::Object*) -> rt::Dynamic { return rt::toDynamic(Get()); };
    m.set = [](const rt::Member&, rt::Object*, const rt::Dynamic& v) {
        Set(rt::fromDynamic<rt::detail::Param<decltype(Set), 0>>(v));
    };
    c->addMember(std::move(m));
}

}  // namespace nme
