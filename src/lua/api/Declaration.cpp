/*
 * Implements the argument readers and builders behind the Lib tables. Params readers return the
 * fallback for nil and otherwise hand the value to rt::lenientArg with a ConversionSite naming its
 * position. function() trims each call's arguments to the arity before the body sees them.
 * TableTemplate fixes field order and shape once and fills session-owned fields at each make, and
 * binding, constructor and constructing assemble {_, new} records around registered classes.
 */
#include "lua/api/Declaration.hpp"

#include <algorithm>
#include <cmath>

#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/LazyRecord.hpp"
#include "runtime/core/ScriptConversion.hpp"

namespace kestrin::lua::api {

rt::String Params::text(size_t i) const { return rt::lenientArg<rt::String>(value(i), site(i)); }

// Nil is tested before any conversion, so the fallback is returned untouched; the one-argument
// overload has no such test and converts nil itself.
rt::String Params::text(size_t i, const rt::String& fallback) const { return isNil(i) ? fallback : text(i); }

int Params::integer(size_t i, int fallback) const {
    return isNil(i) ? fallback : rt::lenientArg<int>(value(i), site(i));
}

int64_t Params::integer64(size_t i, int64_t fallback) const {
    return isNil(i) ? fallback : rt::lenientArg<int64_t>(value(i), site(i));
}

double Params::number(size_t i, double fallback) const {
    return isNil(i) ? fallback : rt::lenientArg<double>(value(i), site(i));
}

bool Params::boolean(size_t i, bool fallback) const { return isNil(i) ? fallback : booleanReading(value(i)); }

bool booleanReading(const rt::Dynamic& v) {
    if (!v.isString()) return rt::fromDynamic<bool>(v);
    // Numeric text counts as the number the number readers take from it ("1" and "2.5" are
    // true, "0.5" false); other text is no number, so false.
    try {
        // Fractions are dropped before the zero test: "2.5" truncates to 2, so true; "0.5" and
        // "-0.9" truncate to 0 and -0, both equal to 0, so false.
        return std::trunc(rt::numericReading(v, rt::ConversionSite{}).asFloat()) != 0;
    } catch (const rt::ConversionError&) {
        // Text that numericReading rejects throws ConversionError, which becomes false here rather
        // than reaching the script as an error.
        return false;
    }
}

rt::Ref<rt::Array> Params::array(size_t i) const { return rt::lenientArg<rt::Ref<rt::Array>>(value(i), site(i)); }

namespace {
template <class Each>
rt::Ref<rt::Array> convertEach(const rt::Ref<rt::Array>& source, Each each) {
    // A position holding no array stays nil rather than becoming an empty array, matching
    // array(i).
    if (!source) return nullptr;
    auto out = rt::make<rt::Array>();
    out->items().reserve(source->length());
    for (const auto& item : source->items()) out->push(each(item));
    return out;
}
}  // namespace

rt::Ref<rt::Array> Params::texts(size_t i) const {
    return convertEach(array(i), [](const rt::Dynamic& v) { return rt::Dynamic(rt::fromDynamic<rt::String>(v)); });
}

rt::Ref<rt::Array> Params::numbers(size_t i) const {
    return convertEach(array(i), [](const rt::Dynamic& v) { return rt::Dynamic(v.asFloat()); });
}

rt::Dynamic Params::instanceOf(size_t i, const rt::Class* cls) const {
    const rt::Dynamic& v = value(i);
    return cls && v.isObject() && cls->isInstance(v) ? v : rt::Dynamic();
}

rt::Ref<rt::Function> function(int arity, Body body) {
    // The arity is clamped at 0 so a negative one keeps nothing. With arity 2, a call with 5
    // arguments gives the body the first 2, and a call with 1 gives just that one, with position 1
    // then reading as nil.
    const size_t kept = size_t(std::max(arity, 0));
    return rt::makeFunction(arity, [kept, body = std::move(body)](rt::Args args) {
        return body(Params(args.first(std::min(args.size(), kept))));
    });
}

rt::Ref<rt::Function> function(int arity, const char* signature, Body body) {
    rt::Ref<rt::Function> fn = function(arity, std::move(body));
    fn->setSignature(signature);
    return fn;
}

rt::Dynamic lazy(std::function<rt::Ref<rt::Anon>()> make) {
    return rt::Dynamic(rt::make<rt::LazyRecord>(std::move(make)));
}

TableTemplate::TableTemplate(const std::function<void(TableTemplate&)>& describe) {
    describe(*this);
    // The shape is made only after describe has added every name, fixing the order that field
    // indices follow from then on.
    shape_ = rt::make<rt::AnonShape>(names_);
}

TableTemplate& TableTemplate::shared(rt::String name, rt::Dynamic value) {
    names_.push_back(std::move(name));
    values_.push_back(std::move(value));
    own_.push_back(false);
    return *this;
}

TableTemplate& TableTemplate::own(rt::String name) {
    names_.push_back(std::move(name));
    values_.emplace_back();
    own_.push_back(true);
    return *this;
}

rt::Ref<rt::Anon> TableTemplate::make(const std::function<rt::Dynamic(std::string_view name)>& own) const {
    return rt::Anon::withShape(shape_, [&](size_t i) { return field(i, own); });
}

rt::Dynamic TableTemplate::field(size_t index, const std::function<rt::Dynamic(std::string_view name)>& own) const {
    if (index >= names_.size()) return rt::Dynamic();
    // An index past the names gives nil. An own field asks the session's callback by name; a
    // shared one returns the value stored when the template was described.
    return own_[index] ? own(names_[index].view()) : values_[index];
}

rt::Dynamic classObject(const char* name) {
    rt::Class* cls = rt::Class::resolve(name);
    if (!cls) fail(rt::String("No class ") + name);
    return classObject(cls);
}

rt::Dynamic classObject(rt::Class* cls) { return rt::Dynamic(static_cast<rt::Object*>(cls)); }

namespace {
// The names of a binding's fields, with and without its constructor.
const rt::Ref<rt::AnonShape>& bindingShape(bool constructs) {
    // Both shapes are function-local statics, built on first use and reused by every binding
    // afterwards.
    static const auto withNew = rt::make<rt::AnonShape>(std::vector<rt::String>{rt::String("_"), rt::String("new")});
    static const auto classOnly = rt::make<rt::AnonShape>(std::vector<rt::String>{rt::String("_")});
    return constructs ? withNew : classOnly;
}
}  // namespace

rt::Ref<rt::Anon> binding(const rt::Dynamic& classValue, rt::Ref<rt::Function> construct) {
    const bool constructs = construct != nullptr;
    // Index 0 is the class value; index 1, present only in the withNew shape, is the constructor.
    return rt::Anon::withShape(bindingShape(constructs),
                               [&](size_t i) { return i == 0 ? classValue : rt::Dynamic(construct); });
}

rt::Ref<rt::Anon> binding(const char* className, rt::Ref<rt::Function> construct) {
    return binding(classObject(className), std::move(construct));
}

rt::Ref<rt::Function> constructor(rt::Class* cls, int arity) {
    if (!cls) fail("No class to construct");
    return function(arity, [cls, arity](const Params& p) {
        rt::Dynamic values[8];
        // Arguments are copied into a fixed buffer of 8, so an arity of 10 forwards only the first
        // 8; positions past those given read as nil.
        const size_t n = std::min<size_t>(size_t(arity), 8);
        for (size_t i = 0; i < n; ++i) values[i] = p.value(i);
        return cls->construct(rt::Args(values, n));
    });
}

rt::Ref<rt::Anon> constructing(const char* className, int arity) {
    rt::Dynamic cls = classObject(className);
    // classObject has already thrown for an unknown name, so as<rt::Class>() here recovers the
    // class the value was made from.
    return binding(cls, constructor(cls.as<rt::Class>(), arity));
}

void fail(const rt::String& message) { rt::throwError(message); }

}  // namespace kestrin::lua::api
