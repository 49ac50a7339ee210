#pragma once
// One small tagged value: null, Bool, Int (32 bit), Int64, Float, String or Object.
#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "runtime/core/Object.hpp"
#include "runtime/core/String.hpp"

namespace rt {

class Dynamic {
public:
    enum class Type : uint8_t { Null, Bool, Int, Int64, Float, String, Object };

    Dynamic() noexcept : type_(Type::Null) { u_.i64 = 0; }
    Dynamic(std::nullptr_t) noexcept : Dynamic() {}
    Dynamic(bool b) noexcept : type_(Type::Bool) {
        u_.i64 = 0;
        u_.b = b;
    }
    Dynamic(int i) noexcept : type_(Type::Int) {
        u_.i64 = 0;
        u_.i = i;
    }
    Dynamic(unsigned i) noexcept : Dynamic((long long)i) {}
    Dynamic(long i) noexcept : Dynamic((long long)i) {}
    Dynamic(long long i) noexcept;
    Dynamic(unsigned long i) noexcept : Dynamic((long long)i) {}
    Dynamic(unsigned long long i) noexcept : Dynamic((long long)i) {}
    Dynamic(double f) noexcept : type_(Type::Float) { u_.f = f; }
    Dynamic(float f) noexcept : Dynamic(double(f)) {}
    Dynamic(const String& s) noexcept;
    Dynamic(String&& s) noexcept;
    Dynamic(const char* s) : Dynamic(String(s)) {}
    Dynamic(std::string_view s) : Dynamic(String(s)) {}
    Dynamic(const std::string& s) : Dynamic(String(s)) {}
    Dynamic(Object* o) noexcept;
    Dynamic(const Object* o) noexcept : Dynamic(const_cast<Object*>(o)) {}
    template <class T>
    Dynamic(const Ref<T>& r) noexcept : Dynamic(static_cast<Object*>(r.get())) {}
    // Takes over the reference: no reference count change on the way in.
    template <class T>
    Dynamic(Ref<T>&& r) noexcept : type_(r ? Type::Object : Type::Null) {
        u_.i64 = 0;
        u_.o = static_cast<Object*>(r.detach());
    }
    Dynamic(const Dynamic& o) noexcept : type_(o.type_), u_(o.u_) {
        if (type_ >= Type::String) retainPayload();
    }
    Dynamic(Dynamic&& o) noexcept : type_(o.type_), u_(o.u_) {
        o.type_ = Type::Null;
        o.u_.i64 = 0;
    }
    ~Dynamic() {
        if (type_ >= Type::String) releasePayload();
    }
    Dynamic& operator=(const Dynamic& o) noexcept;
    Dynamic& operator=(Dynamic&& o) noexcept;

    Type type() const noexcept { return type_; }
    bool isNull() const noexcept { return type_ == Type::Null; }
    bool isBool() const noexcept { return type_ == Type::Bool; }
    bool isInt() const noexcept { return type_ == Type::Int || type_ == Type::Int64; }
    bool isFloat() const noexcept { return type_ == Type::Float; }
    bool isNumber() const noexcept { return isInt() || isFloat(); }
    bool isString() const noexcept { return type_ == Type::String; }
    bool isObject() const noexcept { return type_ == Type::Object; }

    // Conversions in the runtime's loose sense: numbers from numeric strings are not made here.
    // The common cases inline: these are on every converted argument.
    bool asBool() const noexcept {  // Bool as is; numbers: != 0; null: false; others: true
        return type_ == Type::Bool ? u_.b : boolOf();
    }
    int asInt() const noexcept {  // truncating; null: 0
        return type_ == Type::Int ? u_.i : intOf();
    }
    int64_t asInt64() const noexcept { return type_ == Type::Int ? u_.i : int64Of(); }
    double asFloat() const noexcept {  // null: 0; objects: their numeric value
        return type_ == Type::Float ? u_.f : type_ == Type::Int ? double(u_.i) : floatOf();
    }
    String asString() const;  // the text form
    const String& rawString() const noexcept;  // only when isString()
    Object* asObject() const noexcept { return type_ == Type::Object ? u_.o : nullptr; }
    template <class T>
    T* as() const noexcept {
        Object* o = asObject();
        // Most casts ask for the object's own class, which needs no walk through the bases.
        if constexpr (std::is_base_of_v<Object, T>)
            if (o && typeid(*o) == typeid(T)) return static_cast<T*>(o);
        return dynamic_cast<T*>(o);
    }
    template <class T>
    Ref<T> ref() const noexcept {
        return Ref<T>(as<T>());
    }
    // An object value's object with its reference, leaving the value null: no reference count
    // change on the way out. Null, and the value left alone, for any other value.
    Ref<Object> takeObject() noexcept {
        if (type_ != Type::Object) return nullptr;
        Object* o = u_.o;
        type_ = Type::Null;
        u_.i64 = 0;
        return Ref<Object>::adopt(o);
    }

    explicit operator bool() const noexcept { return !isNull(); }

private:
    bool boolOf() const noexcept;
    int intOf() const noexcept;
    int64_t int64Of() const noexcept;
    double floatOf() const noexcept;
    void clear() noexcept {
        if (type_ >= Type::String) releasePayload();
        type_ = Type::Null;
        u_.i64 = 0;
    }
    void retainPayload() const noexcept;
    void releasePayload() noexcept;
    // A record releases the texts in its own block all at once.
    friend class Anon;
    Type type_;
    union U {
        bool b;
        int32_t i;
        int64_t i64;
        double f;
        String::Buf* s;
        Object* o;
    } u_;
};

// The one equality of the value model.
bool equals(const Dynamic& a, const Dynamic& b);
inline bool operator==(const Dynamic& a, const Dynamic& b) { return equals(a, b); }

// The one text form: "null", "true", integral numbers without ".0", other numbers as "%.15g".
String toString(const Dynamic& v);
String numberToString(double f);

// The class name of a value's type, as the runtime's type queries give it.
String typeName(const Dynamic& v);

}  // namespace rt
