/*
 * Turns a runtime class's registration into an array of plain records, one for each way the class
 * can be used. describeMembers lists the constructor first when the class can be built, then its
 * enum constructors, then its static members, then its instance members, each member through
 * memberRecord. Parameter text and result type come from the runtime's signature helpers and are
 * set only when the registration carries them.
 */
#include "lua/api/LuaSignatures.hpp"

#include "runtime/core/Class.hpp"
#include "runtime/core/Signature.hpp"

namespace kestrin::lua {

namespace {

const char* kindName(rt::Member::Kind kind) {
    switch (kind) {
        case rt::Member::Kind::Field:
            return "field";
        case rt::Member::Kind::Property:
            return "property";
        case rt::Member::Kind::Method:
            return "method";
    }
    // Reached only for a kind outside the three listed, which then reads as a field.
    return "field";
}

void setText(rt::Anon& record, const char* key, const rt::String& text) {
    // A null or empty text leaves the key unset, so the script reads nil.
    if (!text.isNull() && text.length() > 0) record.set(key, rt::Dynamic(text));
}

rt::Ref<rt::Anon> memberRecord(const rt::Member& m) {
    auto record = rt::make<rt::Anon>();
    record->set("name", rt::Dynamic(m.name));
    record->set("kind", rt::Dynamic(rt::String(kindName(m.kind))));
    record->set("static", rt::Dynamic(m.isStatic));
    record->set("readable", rt::Dynamic(m.readable()));
    record->set("writable", rt::Dynamic(m.writable()));
    record->set("arity", rt::Dynamic(m.arity));
    if (m.owner) record->set("owner", rt::Dynamic(m.owner->name()));
    if (m.kind == rt::Member::Kind::Method) {
        // Parameters count as known when the signature has either names or types; otherwise
        // "params" stays unset.
        const bool known = m.signature.params || m.signature.types;
        if (known) record->set("params", rt::Dynamic(rt::signatureParams(m.signature, m.defaults)));
    }
    setText(*record, "result", rt::signatureResult(m.signature));
    return record;
}

}  // namespace

rt::Ref<rt::Array> describeMembers(const rt::Class& cls) {
    auto list = rt::make<rt::Array>();
    if (cls.canConstruct()) {
        auto record = rt::make<rt::Anon>();
        record->set("name", rt::Dynamic(rt::String("new")));
        record->set("kind", rt::Dynamic(rt::String("constructor")));
        record->set("static", rt::Dynamic(true));
        const rt::Signature& s = cls.constructorSignature();
        // The constructor record carries no arity, readable or writable; its result is the class's
        // own name.
        if (s.params || s.types) record->set("params", rt::Dynamic(rt::signatureParams(s, cls.constructorDefaults())));
        record->set("result", rt::Dynamic(cls.name()));
        list->push(rt::Dynamic(record));
    }
    for (const rt::EnumConstructor& e : cls.enumConstructors()) {
        auto record = rt::make<rt::Anon>();
        record->set("name", rt::Dynamic(e.name));
        record->set("kind", rt::Dynamic(rt::String("enum")));
        record->set("static", rt::Dynamic(true));
        record->set("arity", rt::Dynamic(e.arity));
        list->push(rt::Dynamic(record));
    }
    for (const rt::Member* m : cls.statics()) list->push(rt::Dynamic(memberRecord(*m)));
    for (const rt::Member* m : cls.members()) list->push(rt::Dynamic(memberRecord(*m)));
    return list;
}

}  // namespace kestrin::lua
