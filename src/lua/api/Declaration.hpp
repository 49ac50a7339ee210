#pragma once
// What every Lib table is made of: records of entries, class bindings {_, new} and table
// functions of fixed arity that read their arguments by position.
//
//   auto table = api::record();
//   table->set("substr", api::function(3, [](const api::Params& p) {
//       return substr(p.text(0), p.integer(1), p.integer(2, -1));
//   }));
//   table->set("Connection", api::binding("db.Connection", api::function(1, ...)));
//
// A position beyond the arguments given reads as nil, arguments beyond the arity are ignored,
// and a nil argument takes the position's default. A failing function throws a value, as a rule
// a message text.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"

namespace rt {
class Class;
}

namespace kestrin::lua::api {

// The arguments of one call of a table function, converted on reading by rt::lenientArg.
class Params {
public:
    explicit Params(rt::Args args, const char* name = nullptr) : args_(args), name_(name) {}

    size_t size() const { return args_.size(); }
    rt::Args args() const { return args_; }
    // Untyped: the value as it came, nil beyond the arguments given.
    const rt::Dynamic& value(size_t i) const { return rt::arg(args_, i); }
    bool isNil(size_t i) const { return value(i).isNull(); }

    // Text: nil stays nil (or takes the fallback); anything else becomes its string form.
    rt::String text(size_t i) const;
    rt::String text(size_t i, const rt::String& fallback) const;
    // Numbers: the value's conversion (numeric text read as its number); nil takes the fallback;
    // text that is no number, a table or a function fail with a TypeError.
    int integer(size_t i, int fallback = 0) const;
    int64_t integer64(size_t i, int64_t fallback = 0) const;
    double number(size_t i, double fallback = 0) const;
    // Boolean: true when the value's integer conversion is not 0 (numeric text read as its
    // number, other text false); nil takes the fallback.
    bool boolean(size_t i, bool fallback = false) const;
    // Array: an array as is, anything else nil.
    rt::Ref<rt::Array> array(size_t i) const;
    // Array of texts: each element converted to text; anything but an array nil.
    rt::Ref<rt::Array> texts(size_t i) const;
    // Array of numbers: each element converted to a number; anything but an array nil.
    rt::Ref<rt::Array> numbers(size_t i) const;
    // A host class: the value when it is an instance of T (or of a subclass), else nil.
    template <class T>
    rt::Ref<T> instance(size_t i) const {
        return rt::lenientArg<rt::Ref<T>>(value(i), site(i));
    }
    // The same by registered class: the value when it is an instance of `cls`, else nil.
    rt::Dynamic instanceOf(size_t i, const rt::Class* cls) const;

private:
    // Where argument i goes, for the error of a value that is no number: the function when known.
    rt::ConversionSite site(size_t i) const { return {nullptr, nullptr, int(i), args_.size(), name_}; }
    rt::Args args_;
    const char* name_;
};

using Body = std::function<rt::Dynamic(const Params&)>;

// A table function of fixed arity.
rt::Ref<rt::Function> function(int arity, Body body);
// The same with how it is called, for the reference: "(s: String, pos: Int = 0): String".
rt::Ref<rt::Function> function(int arity, const char* signature, Body body);

// A table function with typed parameters: each is converted by rt::lenientArg, nil before conversion taking the
// matching entry of `defaults` when there is one. `fn` returns a value or void.
template <class... P, class Fn>
rt::Ref<rt::Function> typed(Fn fn, std::vector<rt::Dynamic> defaults = {});

// A new empty record.
inline rt::Ref<rt::Anon> record() { return rt::make<rt::Anon>(); }

// A registered class as a value; throws when no class has that name.
rt::Dynamic classObject(const char* name);
// The same from the class itself (a Class* would otherwise turn into a Bool where Class is
// incomplete).
rt::Dynamic classObject(rt::Class* cls);

// A class binding: `_` = the class object and, when given, `new` = the constructor function.
// `_` is its first field, which is how Lua tells a binding from other records.
rt::Ref<rt::Anon> binding(const rt::Dynamic& classValue, rt::Ref<rt::Function> construct = nullptr);
rt::Ref<rt::Anon> binding(const char* className, rt::Ref<rt::Function> construct = nullptr);

// `new` of a binding: the class's registered constructor called with `arity` arguments, which
// converts them as reflection does (a wrong host object becomes nil).
rt::Ref<rt::Function> constructor(rt::Class* cls, int arity);
// A binding {_, new} with that constructor.
rt::Ref<rt::Anon> constructing(const char* className, int arity);

// A namespace made on its first read (an rt::LazyRecord that host code reads as the record), so
// that a session pays only for the namespaces its script reaches. Not for class bindings, a few
// fields each, which the bridge reads field by field anyway.
rt::Dynamic lazy(std::function<rt::Ref<rt::Anon>()> make);

// The fields of a table in their order: values alike for every session, made once with the
// template, and the session's own, given at each `make`.
class TableTemplate {
public:
    // `describe` names the fields in order.
    explicit TableTemplate(const std::function<void(TableTemplate&)>& describe);
    TableTemplate& shared(rt::String name, rt::Dynamic value);
    TableTemplate& own(rt::String name);
    // A record of the fields; the session's own field `name` is `own(name)`.
    rt::Ref<rt::Anon> make(const std::function<rt::Dynamic(std::string_view name)>& own) const;
    // The same one field at a time (ApiTableFields): the names, and the field at `index`.
    const rt::Ref<rt::AnonShape>& shape() const { return shape_; }
    rt::Dynamic field(size_t index, const std::function<rt::Dynamic(std::string_view name)>& own) const;

private:
    std::vector<rt::String> names_;
    std::vector<rt::Dynamic> values_;
    std::vector<bool> own_;
    rt::Ref<rt::AnonShape> shape_;
};

// A throw of a message text, the usual failure of a table function.
[[noreturn]] void fail(const rt::String& message);

// A boolean parameter's reading of a value that is not nil (see Params::boolean).
bool booleanReading(const rt::Dynamic& value);

// --- implementation of `typed`

namespace detail {
template <class P>
rt::Plain<P> typedArgument(const rt::Dynamic& value, size_t i, size_t given) {
    if constexpr (std::is_same_v<rt::Plain<P>, bool>) return !value.isNull() && booleanReading(value);
    else return rt::lenientArg<rt::Plain<P>>(value, rt::ConversionSite{nullptr, nullptr, int(i), given});
}

template <class... P, class Fn, size_t... I>
rt::Dynamic callTyped(Fn& fn, const rt::Dynamic* values, std::index_sequence<I...>) {
    using R = std::invoke_result_t<Fn&, P...>;
    if constexpr (std::is_void_v<R>) {
        fn(typedArgument<P>(values[I], I, sizeof...(I))...);
        return rt::Dynamic();
    } else {
        return rt::toDynamic(fn(typedArgument<P>(values[I], I, sizeof...(I))...));
    }
}
}  // namespace detail

template <class... P, class Fn>
rt::Ref<rt::Function> typed(Fn fn, std::vector<rt::Dynamic> defaults) {
    defaults.resize(sizeof...(P));
    return function(int(sizeof...(P)), [fn = std::move(fn), defaults = std::move(defaults)](const Params& p) mutable {
        constexpr size_t n = sizeof...(P);
        rt::Dynamic values[n > 0 ? n : 1];
        for (size_t i = 0; i < n; ++i) values[i] = p.isNil(i) ? defaults[i] : p.value(i);
        return detail::callTyped<P...>(fn, values, std::index_sequence_for<P...>{});
    });
}

}  // namespace kestrin::lua::api
