/*
 * Implements Dynamic's out-of-line parts: constructors that choose Int or Int64 and turn null
 * strings or objects into Null, reference counting of the String and Object payloads, the slow
 * paths of the conversions, the text form, equality and type names. Every type ordered at or above
 * String owns one reference to its payload, which the copy, move and destructor paths keep
 * balanced.
 */
#include "runtime/core/Dynamic.hpp"

#include <cmath>
#include <cstdio>

#include "runtime/core/Class.hpp"
#include "runtime/core/NestedWalk.hpp"

namespace rt {

Dynamic::Dynamic(long long i) noexcept {
    // Fits in 32 bits stays Int; 3000000000 becomes Int64. The whole union is zeroed before the
    // 32-bit member is written.
    if (i >= INT32_MIN && i <= INT32_MAX) {
        type_ = Type::Int;
        u_.i64 = 0;
        u_.i = int32_t(i);
    } else {
        type_ = Type::Int64;
        u_.i64 = i;
    }
}

Dynamic::Dynamic(const String& s) noexcept {
    // A null String becomes Null, so a String-typed value always has a buffer.
    if (s.isNull()) {
        type_ = Type::Null;
        u_.i64 = 0;
        return;
    }
    type_ = Type::String;
    u_.s = s.buf_;
    s.retain();
}

Dynamic::Dynamic(String&& s) noexcept {
    if (s.isNull()) {
        type_ = Type::Null;
        u_.i64 = 0;
        return;
    }
    type_ = Type::String;
    u_.s = s.buf_;
    // The buffer's reference moves over; the emptied source releases nothing.
    s.buf_ = nullptr;
}

Dynamic::Dynamic(Object* o) noexcept {
    if (!o) {
        type_ = Type::Null;
        u_.i64 = 0;
        return;
    }
    type_ = Type::Object;
    u_.o = o;
    o->retain();
}

void Dynamic::retainPayload() const noexcept {
    // Called only for String and Object types, so the else branch is always an object.
    if (type_ == Type::String) u_.s->refs.fetch_add(1, std::memory_order_relaxed);
    else u_.o->retain();
}

void Dynamic::releasePayload() noexcept {
    if (type_ == Type::String) {
        String s;
        // The temporary's destructor drops the buffer's reference.
        s.buf_ = u_.s;  // released by the temporary
    } else {
        u_.o->release();
    }
}

Dynamic& Dynamic::operator=(const Dynamic& o) noexcept {
    if (this != &o) {
        // The copy retains the new payload before the move releases the old one.
        Dynamic copy(o);
        *this = std::move(copy);
    }
    return *this;
}

Dynamic& Dynamic::operator=(Dynamic&& o) noexcept {
    if (this != &o) {
        // The old payload is released first; the source is left Null so its destructor releases
        // nothing.
        clear();
        type_ = o.type_;
        u_ = o.u_;
        o.type_ = Type::Null;
        o.u_.i64 = 0;
    }
    return *this;
}

const String& Dynamic::rawString() const noexcept {
    // A String is just a buffer pointer, so the stored pointer is read as one; valid only for
    // Type::String.
    static_assert(sizeof(String) == sizeof(String::Buf*));
    return *reinterpret_cast<const String*>(&u_.s);
}

bool Dynamic::boolOf() const noexcept {
    switch (type_) {
        case Type::Null:
            return false;
        case Type::Bool:
            return u_.b;
        case Type::Int:
            return u_.i != 0;
        case Type::Int64:
            return u_.i64 != 0;
        case Type::Float:
            return u_.f != 0;
        default:
            // Strings and objects are true even when empty.
            return true;
    }
}

static int64_t truncateToInt64(double f) {
    // NaN gives 0 and values beyond ±2^63 clamp, so 1e19 gives INT64_MAX.
    if (std::isnan(f)) return 0;
    if (f >= 9.2233720368547758e18) return INT64_MAX;
    if (f <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(f);
}

int64_t Dynamic::int64Of() const noexcept {
    switch (type_) {
        case Type::Bool:
            return u_.b ? 1 : 0;
        case Type::Int:
            return u_.i;
        case Type::Int64:
            return u_.i64;
        case Type::Float:
            return truncateToInt64(u_.f);
        case Type::Object:
            // Strings reach the default and give 0.
            return truncateToInt64(u_.o->toNumber());
        default:
            return 0;
    }
}

int Dynamic::intOf() const noexcept {
    // Wraps like a 32-bit integer conversion of the runtime.
    if (type_ == Type::Float) {
        double f = u_.f;
        if (std::isnan(f) || std::isinf(f)) return 0;
        // Truncation then fmod keeps the value within ±2^32 before wrapping: 3e9 gives
        // -1294967296, -1.5 gives -1, 4294967297.5 gives 1.
        return int(uint32_t(uint64_t(truncateToInt64(std::fmod(std::trunc(f), 4294967296.0)))));
    }
    // Other types keep the low 32 bits of their 64-bit value.
    return int(uint32_t(uint64_t(asInt64())));
}

double Dynamic::floatOf() const noexcept {
    switch (type_) {
        case Type::Bool:
            return u_.b ? 1 : 0;
        case Type::Int:
            return u_.i;
        case Type::Int64:
            return double(u_.i64);
        case Type::Float:
            return u_.f;
        case Type::Object:
            return u_.o->toNumber();
        default:
            return 0;
    }
}

String Dynamic::asString() const { return toString(*this); }

String numberToString(double f) {
    if (std::isnan(f)) return String("NaN");
    if (std::isinf(f)) return String(f > 0 ? "Infinity" : "-Infinity");
    // Whole numbers below 1e15 print without a fraction: 42.0 gives "42", while 1e20 falls through
    // to "1e+20".
    if (f == std::trunc(f) && std::fabs(f) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(f));
        return String(buf);
    }
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", f);
    return String(buf);
}

String toString(const Dynamic& v) {
    switch (v.type()) {
        case Dynamic::Type::Null:
            return String("null");
        case Dynamic::Type::Bool:
            return String(v.asBool() ? "true" : "false");
        case Dynamic::Type::Int:
        case Dynamic::Type::Int64:
            return String::fromInt(v.asInt64());
        case Dynamic::Type::Float:
            return numberToString(v.asFloat());
        case Dynamic::Type::String:
            return v.rawString();
        case Dynamic::Type::Object: {
            // Containers make their text from their items' texts, so a list may hold itself.
            thread_local std::vector<const Object*> active;
            // The per-thread list of objects whose text is being built goes to NestedWalk,
            // labelled "toString", for the duration of the object's own toString call.
            NestedWalk level(active, v.asObject(), "toString");
            return v.asObject()->toString();
        }
    }
    return String("null");
}

static bool isNumberLike(const Dynamic& v) { return v.isNumber() || v.isBool(); }

// Exact: converting the integer to double would round 2^53 + 1 onto 2^53.
static bool integerEqualsFloat(int64_t i, double f) {
    // The range test rejects NaN and values outside int64; with i = 2^53 + 1 and f = 2^53,
    // int64(f) differs, so false.
    if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0) || std::trunc(f) != f) return false;
    return int64_t(f) == i;
}

bool equals(const Dynamic& a, const Dynamic& b) {
    using T = Dynamic::Type;
    // Null equals only null.
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    if (isNumberLike(a) && isNumberLike(b)) {
        // Mixed Bool and Int fall to the float comparison, so true equals 1.
        if (a.isInt() && b.isInt()) return a.asInt64() == b.asInt64();
        if (a.isBool() && b.isBool()) return a.asBool() == b.asBool();
        if (a.isInt() && b.type() == Dynamic::Type::Float) return integerEqualsFloat(a.asInt64(), b.asFloat());
        if (b.isInt() && a.type() == Dynamic::Type::Float) return integerEqualsFloat(b.asInt64(), a.asFloat());
        return a.asFloat() == b.asFloat();  // NaN equals nothing
    }
    if (a.type() == T::String && b.type() == T::String) return a.rawString() == b.rawString();
    if (a.type() == T::String || b.type() == T::String) {
        const Dynamic& s = a.type() == T::String ? a : b;
        const Dynamic& o = a.type() == T::String ? b : a;
        // Numeric objects never equal a string; others compare by their text.
        if (!o.isObject() || o.asObject()->isNumeric()) return false;
        return o.asObject()->toString() == s.rawString();
    }
    if (a.isObject() && b.isObject()) {
        Object* x = a.asObject();
        Object* y = b.asObject();
        // The same object is equal without asking equalsObject.
        return x == y || x->equalsObject(*y);
    }
    // A number against an object: the object's numeric value.
    const Dynamic& n = a.isObject() ? b : a;
    const Dynamic& o = a.isObject() ? a : b;
    // A Bool here counts as 0 or 1.
    return n.asFloat() == o.asObject()->toNumber();
}

String typeName(const Dynamic& v) {
    switch (v.type()) {
        case Dynamic::Type::Null:
            return String("null");
        case Dynamic::Type::Bool:
            return String("Bool");
        case Dynamic::Type::Int:
        case Dynamic::Type::Int64:
            return String("Int");
        case Dynamic::Type::Float:
            return String("Float");
        case Dynamic::Type::String:
            return String("String");
        case Dynamic::Type::Object:
            // Objects report their class's name.
            return v.asObject()->getClass()->name();
    }
    return String("null");
}

}  // namespace rt
