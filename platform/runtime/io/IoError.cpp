/*
 * Registers the Eof class and the IoError enumeration, and throws or recognizes their values. Each
 * throw helper builds a value of one of them, and isEof and isError test a caught value against
 * that same class or enumeration.
 */
#include "runtime/io/IoError.hpp"

#include "runtime/core/ClassBuilder.hpp"

namespace rt {

RT_REGISTER(Eof, "Eof", [](ClassBuilder<Eof>& b) { b.constructor<>(); });

namespace io {

Class* errorEnum() {
    // The order of these names must stay the ErrorKind order, because createEnum and isError both
    // use int(kind) as the constructor index.
    static Class* c = registerEnum(
        "IoError",
        {{String("Blocked"), 0}, {String("Overflow"), 0}, {String("OutsideBounds"), 0}, {String("Custom"), 1}});
    return c;
}
[[maybe_unused]] static const bool errorRegistered = (errorEnum(), true);

namespace {
[[noreturn]] void throwKind(ErrorKind kind) { throwValue(errorEnum()->createEnum(int(kind), {})); }
}  // namespace

void throwEof() { throwValue(Dynamic(make<Eof>())); }
void throwBlocked() { throwKind(ErrorKind::Blocked); }
void throwOverflow() { throwKind(ErrorKind::Overflow); }
void throwOutsideBounds() { throwKind(ErrorKind::OutsideBounds); }
void throwCustom(const Dynamic& value) { throwValue(errorEnum()->createEnum(int(ErrorKind::Custom), Args(&value, 1))); }

bool isEof(const Dynamic& thrown) { return thrown.as<Eof>() != nullptr; }

bool isError(const Dynamic& thrown, ErrorKind kind) {
    auto* e = thrown.as<EnumValue>();
    return e && e->enumClass() == errorEnum() && e->index() == int(kind);
}

}  // namespace io
}  // namespace rt
