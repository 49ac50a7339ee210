#pragma once
// Registration of a class for reflection, next to its definition:
//
//   class Point : public rt::Object { RT_CLASS(Point) ... };
//   RT_REGISTER(Point, "geom.Point", [](rt::ClassBuilder<Point>& b) {
//       b.constructor<double, double>()
//        .field<&Point::x>("x")
//        .property<&Point::get_length>("length")
//        .method<&Point::add>("add")
//        .method<&Point::offset>("offset", rt::defaults(0.0, 0.0));
//   });
//
// `rt::defaults(...)` gives the values of the last parameters: a call that leaves one of them out,
// or passes null for it, gets the value instead of the type's empty value. `rt::required` makes
// a call that leaves any argument out fail.
//
// A name may carry how the member is called, for the reference: "offset(dx, dy)" names the
// parameters of a typed member (their types come from C++), "lineStyle(thickness: Float = NaN,
// color: Int = 0): Void" writes out a hand-written one, "graphics: Graphics" types a property.
//
// Each member is one plain function pointer made from the member pointer, so a call through
// reflection converts the arguments and calls the member with no further indirection.
// Include this header only in the files that register classes.
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "runtime/core/ArgPolicy.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Convert.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/ScriptConversion.hpp"
#include "runtime/core/ScriptType.hpp"
#include "runtime/core/ThreadUse.hpp"

namespace rt {

// Values of a member's trailing parameters, for calls that leave them out.
struct DefaultArgs {
    std::vector<Dynamic> trailing;
    size_t first = 0;  // written defaults: the position of the first of `trailing`
};
namespace detail {
// Arguments completed in place up to this many; more go to the heap.
inline constexpr size_t kMaxWrittenParams = 24;
template <class V>
Dynamic defaultValue(V&& v) {
    if constexpr (std::is_constructible_v<Dynamic, V&&>) return Dynamic(std::forward<V>(v));
    else return toDynamic(std::forward<V>(v));
}
}  // namespace detail
// Marks a method whose every argument is required (`.method<&G::drawRect>("drawRect", rt::required)`).
struct Required {};
inline constexpr Required required{};
// Marks a field of an object or an array that may hold nil (`.field<&S::hitArea>("hitArea", rt::nullable)`);
// the others refuse it.
struct Nullable {};
inline constexpr Nullable nullable{};
// Marks a field that the object's own methods use on other threads, under a lock of its own:
// every read and write by name holds what `G(self)` gives for as long as it takes
// (`.field<&Connection::c>("c", rt::guardedBy<&Connection::hold>)`).
template <auto G>
struct GuardedBy {};
template <auto G>
inline constexpr GuardedBy<G> guardedBy{};

template <class... V>
DefaultArgs defaults(V&&... values) {
    return DefaultArgs{{detail::defaultValue(std::forward<V>(values))...}};
}

namespace detail {

// Runs `call` on the arguments with every absent or null trailing parameter replaced by its default.
template <size_t N, class Call>
Dynamic withDefaults(const DefaultArgs* d, Args args, Call&& call) {
    if (!d) return call(args);
    std::array<Dynamic, N> full;
    const size_t first = N - d->trailing.size();
    for (size_t i = 0; i < N; ++i) {
        const Dynamic& a = arg(args, i);
        full[i] = i >= first && a.isNull() ? d->trailing[i - first] : a;
    }
    return call(Args(full.data(), N));
}

// The defaults a hand-written member's parameter list writes out ("x: Float = 0, name: String =
// \"a\""): numbers, true, false, quoted text and nil, from the first parameter that has one; a
// parameter after it with none, or with another expression, reads nil and is left to the code.
// Null when the text writes none, so such a member is called with its arguments as given.
const DefaultArgs* writtenDefaults(const char* params);
// Runs `call` with the arguments `d` completes: every parameter up to the last one with a
// default is present, a nil or absent one taking its default.
template <class Call>
Dynamic withWrittenDefaults(const DefaultArgs* d, Args args, Call&& call) {
    if (!d) return call(args);
    const size_t first = d->first, n = std::max(args.size(), first + d->trailing.size());
    auto complete = [&](Dynamic* full) {
        for (size_t i = 0; i < n; ++i) {
            const Dynamic& a = arg(args, i);
            full[i] = i >= first && i - first < d->trailing.size() && a.isNull() ? d->trailing[i - first] : a;
        }
        return call(Args(full, n));
    };
    if (n <= kMaxWrittenParams) {
        Dynamic full[kMaxWrittenParams];
        return complete(full);
    }
    std::vector<Dynamic> full(n);
    return complete(full.data());
}

// Keeps a member's defaults for the life of the process, checked against its parameter count.
inline const DefaultArgs* keepDefaults(DefaultArgs d, size_t arity) {
    if (d.trailing.empty()) return nullptr;
    if (d.trailing.size() > arity) throw Thrown(String("More defaults than parameters"));
    return new DefaultArgs(std::move(d));
}

// The value type of a static variable or a field: an atomic one (read from several threads)
// holds a plain value in its place.
template <class V>
struct StaticValue {
    using type = V;
};
template <class V>
struct StaticValue<std::atomic<V>> {
    using type = V;
};

// Static variables holding reference-counted values (texts, values) are read and written by scripts
// on any thread: one lock keeps a read from copying what a write is releasing.
std::mutex& staticValuesLock();
template <class V, class S>
V readStatic(const S& place) {
    if constexpr (std::is_trivially_copyable_v<V>) {
        return V(place);
    } else {
        std::lock_guard<std::mutex> hold(staticValuesLock());
        return V(place);
    }
}
template <class V, class S>
void writeStatic(S& place, V value) {
    if constexpr (std::is_trivially_copyable_v<V>) {
        place = value;
    } else {
        {
            std::lock_guard<std::mutex> hold(staticValuesLock());
            std::swap(place, value);
        }
        // The old value goes here, outside the lock: its release may run any destructor.
    }
}

template <class F>
struct FnTraits;
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)> {
    using Ret = R;
    using Params = std::tuple<A...>;
    static constexpr size_t arity = sizeof...(A);
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class... A>
struct FnTraits<R (*)(A...)> {
    using Ret = R;
    using Params = std::tuple<A...>;
    static constexpr size_t arity = sizeof...(A);
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};

template <class F, size_t I>
using Param = std::tuple_element_t<I, typename FnTraits<F>::Params>;

// Argument I of a call of `m`, read as a member reads it.
template <class P, size_t I>
Plain<P> argumentOf(const Member* m, Args args) {
    return memberArg<Plain<P>>(arg(args, I), ConversionSite{m, nullptr, int(I), args.size()});
}
// Argument I of a call of the constructor of `cls`: another class reads as nil.
template <class P, size_t I>
Plain<P> constructorArgumentOf(const Class* cls, Args args) {
    return lenientArg<Plain<P>>(arg(args, I), ConversionSite{nullptr, cls, int(I), args.size()});
}

template <class P>
constexpr bool isNumberParam = std::is_arithmetic_v<Plain<P>>;
template <class Tuple>
struct AllNumbers;
template <class... A>
struct AllNumbers<std::tuple<A...>> {
    static constexpr bool value = (isNumberParam<A> && ...) && sizeof...(A) <= size_t(Member::kMaxNumberArity);
};

// Argument I of N of a call of `m` given as a number, converted as argumentOf converts it.
template <class P, size_t I, size_t N>
Plain<P> numberArgumentOf(const Member& m, const double* args) {
    return fromScript<Plain<P>>(Dynamic(args[I]), ConversionSite{&m, nullptr, int(I), N});
}

template <class T, auto M, size_t... I>
Dynamic callMemberWithNumbers(const Member& m, Object* self, [[maybe_unused]] const double* args,
                              std::index_sequence<I...>) {
    using F = decltype(M);
    T* obj = static_cast<T*>(self);
    if constexpr (std::is_void_v<typename FnTraits<F>::Ret>) {
        (obj->*M)(numberArgumentOf<Param<F, I>, I, sizeof...(I)>(m, args)...);
        return Dynamic();
    } else {
        return toDynamic((obj->*M)(numberArgumentOf<Param<F, I>, I, sizeof...(I)>(m, args)...));
    }
}

template <class T, auto M, size_t... I>
Dynamic callMember(const Member& m, Object* self, [[maybe_unused]] Args args, std::index_sequence<I...>) {
    using F = decltype(M);
    T* obj = static_cast<T*>(self);
    if constexpr (std::is_void_v<typename FnTraits<F>::Ret>) {
        (obj->*M)(argumentOf<Param<F, I>, I>(&m, args)...);
        return Dynamic();
    } else {
        return toDynamic((obj->*M)(argumentOf<Param<F, I>, I>(&m, args)...));
    }
}

template <auto M, size_t... I>
Dynamic callStatic(const Member& m, [[maybe_unused]] Args args, std::index_sequence<I...>) {
    using F = decltype(M);
    if constexpr (std::is_void_v<typename FnTraits<F>::Ret>) {
        M(argumentOf<Param<F, I>, I>(&m, args)...);
        return Dynamic();
    } else {
        return toDynamic(M(argumentOf<Param<F, I>, I>(&m, args)...));
    }
}

template <class T, class... A, size_t... I>
Dynamic construct(const Class& c, [[maybe_unused]] Args args, std::index_sequence<I...>) {
    return Dynamic(make<T>(constructorArgumentOf<A, I>(&c, args)...));
}

// The value written to `m`, converted by the scripts' rule.
template <class V>
Plain<V> written(const Member& m, const Dynamic& v) {
    return fromScript<Plain<V>>(v, ConversionSite{&m, nullptr, -1, 1});
}
template <class V, bool MayBeNil>
Plain<V> writtenToField(const Member& m, const Dynamic& v) {
    return fieldFromScript<Plain<V>>(v, ConversionSite{&m, nullptr, -1, 1}, MayBeNil);
}

// Splits "name(params): Result" or "name: Type" into the name and its signature.
Signature parseSignature(const char* text, String& name);

template <class T>
struct FieldType;
template <class C, class V>
struct FieldType<V C::*> {
    using type = V;
};

// A field of an object, read and written by name. An atomic one (a number that other threads
// read) is loaded and stored; one with a guard is used while the guard is held, and the value a
// write replaces is released after it, since its release may run any destructor.
template <auto G, class T>
auto holdGuard([[maybe_unused]] T& self) {
    if constexpr (std::is_null_pointer_v<decltype(G)>) return 0;
    else return std::invoke(G, self);
}
// A plain field is read in place; a guarded one is copied while its guard is held.
template <auto G, class V, class T, class P>
decltype(auto) readField(T& self, const P& place) {
    if constexpr (!std::is_same_v<V, P>) {
        return V(place.load(std::memory_order_relaxed));
    } else if constexpr (std::is_null_pointer_v<decltype(G)>) {
        return (place);
    } else {
        [[maybe_unused]] auto held = holdGuard<G>(self);
        return V(place);
    }
}
template <auto G, class T, class P, class V>
void writeField(T& self, P& place, V value) {
    if constexpr (!std::is_same_v<V, P>) {
        place.store(value, std::memory_order_relaxed);
    } else if constexpr (std::is_null_pointer_v<decltype(G)>) {
        place = std::move(value);
    } else {
        {
            [[maybe_unused]] auto held = holdGuard<G>(self);
            std::swap(place, value);
        }
        // The old value goes here, once the guard is given back.
    }
}

}  // namespace detail

template <class T>
class ClassBuilder {
public:
    using Self = ClassBuilder&;
    using CustomMethod = Dynamic (*)(T& self, Args args);
    using CustomStatic = Dynamic (*)(Args args);
    using CustomGetter = Dynamic (*)(T& self);
    using CustomSetter = void (*)(T& self, const Dynamic& value);

    explicit ClassBuilder(Class* c) : c_(c) {}
    Class* target() const { return c_; }

    template <class B>
    Self extends() {
        c_->setSuper(B::staticClass());
        return *this;
    }
    Self extends(Class* base) {
        c_->setSuper(base);
        return *this;
    }
    Self implements(Class* iface) {
        c_->addInterface(iface);
        return *this;
    }
    // Which threads may use the objects (runtime/core/ThreadUse); FirstUser when left out.
    Self threadUse(ThreadUse use, Claimer claimer = nullptr) {
        setThreadUse(c_, use, claimer);
        return *this;
    }

    template <class... A>
    Self constructor(DefaultArgs d = {}) {
        return constructor<A...>(nullptr, std::move(d));
    }
    // `params` names the parameters: "x, y".
    template <class... A>
    Self constructor(const char* params, DefaultArgs d = {}) {
        const DefaultArgs* kept = detail::keepDefaults(std::move(d), sizeof...(A));
        c_->setConstructor(
            [](const Class& c, Args args) -> Dynamic {
                auto* defaults = static_cast<const DefaultArgs*>(c.constructorContext());
                return detail::withDefaults<sizeof...(A)>(defaults, args, [&c](Args full) {
                    return detail::construct<T, A...>(c, full, std::index_sequence_for<A...>{});
                });
            },
            kept);
        c_->setConstructorSignature({params, nullptr, &detail::memberTypes<void, A...>}, kept);
        return *this;
    }
    Self constructor(CustomStatic fn) { return constructor(nullptr, fn); }
    // `params` writes the parameters out: "x: Float = 0, y: Float = 0"; a call gets the defaults
    // written there for the arguments it leaves out or passes as nil.
    Self constructor(const char* params, CustomStatic fn) {
        c_->setConstructor(
            [](const Class& c, Args args) -> Dynamic {
                try {
                    return detail::withWrittenDefaults(c.constructorDefaults(), args, [&c](Args full) {
                        return reinterpret_cast<CustomStatic>(const_cast<void*>(c.constructorContext()))(full);
                    });
                } catch (const ConversionError& e) {
                    e.rethrowFor(c);
                }
            },
            reinterpret_cast<const void*>(fn));
        c_->setConstructorSignature({params, nullptr, nullptr}, detail::writtenDefaults(params));
        return *this;
    }

    template <auto F>
    Self field(const char* name, bool writable = true) {
        return field<F, false>(name, writable);
    }
    template <auto F>
    Self field(const char* name, Nullable) {
        return field<F, true>(name, true);
    }
    template <auto F, auto G>
    Self field(const char* name, GuardedBy<G>) {
        return field<F, false, G>(name, true);
    }
    // An atomic field reads and writes its value type.
    template <auto F, bool MayBeNil, auto G = nullptr>
    Self field(const char* name, bool writable) {
        using P = typename detail::FieldType<decltype(F)>::type;
        using V = typename detail::StaticValue<P>::type;
        Member m = base(name, Member::Kind::Field);
        m.signature.types = &detail::memberTypes<V>;
        m.get = [](const Member&, Object* self) -> Dynamic {
            T* obj = static_cast<T*>(self);
            return toDynamic(detail::readField<G, V>(*obj, obj->*F));
        };
        // Lent in place; a guarded text would have to be copied out anyway.
        if constexpr (std::is_same_v<P, String> && std::is_null_pointer_v<decltype(G)>)
            m.readText = [](const Member&, Object* self, Member::TextSink sink, void* context) {
                sink(context, static_cast<T*>(self)->*F, true);
            };
        if (writable) {
            m.set = [](const Member& mm, Object* self, const Dynamic& v) {
                T* obj = static_cast<T*>(self);
                detail::writeField<G>(*obj, obj->*F, detail::writtenToField<V, MayBeNil>(mm, v));
            };
            if constexpr (detail::isNumberParam<V>)
                m.setNumber = [](const Member& mm, Object* self, double v) {
                    T* obj = static_cast<T*>(self);
                    detail::writeField<G>(*obj, obj->*F, detail::written<V>(mm, Dynamic(v)));
                };
        }
        c_->addMember(std::move(m));
        return *this;
    }
    template <auto F>
    Self readOnlyField(const char* name) {
        return field<F>(name, false);
    }

    // A property read through a getter and, when given, written through a setter.
    template <auto G, auto S = nullptr>
    Self property(const char* name) {
        Member m = base(name, Member::Kind::Property);
        m.signature.types = &detail::memberTypes<typename detail::FnTraits<decltype(G)>::Ret>;
        m.get = [](const Member&, Object* self) -> Dynamic { return toDynamic((static_cast<T*>(self)->*G)()); };
        if constexpr (std::is_same_v<Plain<typename detail::FnTraits<decltype(G)>::Ret>, String>)
            m.readText = [](const Member&, Object* self, Member::TextSink sink, void* context) {
                sink(context, (static_cast<T*>(self)->*G)(),
                     std::is_reference_v<typename detail::FnTraits<decltype(G)>::Ret>);
            };
        if constexpr (!std::is_null_pointer_v<decltype(S)>) {
            using V = detail::Param<decltype(S), 0>;
            m.set = [](const Member& mm, Object* self, const Dynamic& v) {
                (static_cast<T*>(self)->*S)(detail::written<V>(mm, v));
            };
            if constexpr (detail::isNumberParam<V>)
                m.setNumber = [](const Member& mm, Object* self, double v) {
                    (static_cast<T*>(self)->*S)(detail::written<V>(mm, Dynamic(v)));
                };
        }
        c_->addMember(std::move(m));
        return *this;
    }
    Self property(const char* name, CustomGetter get, CustomSetter set = nullptr) {
        Member m = base(name, Member::Kind::Property);
        struct Pair {
            CustomGetter get;
            CustomSetter set;
        };
        m.context = new Pair{get, set};  // lives as long as the class
        m.get = [](const Member& mm, Object* self) -> Dynamic {
            return static_cast<const Pair*>(mm.context)->get(*static_cast<T*>(self));
        };
        if (set)
            m.set = [](const Member& mm, Object* self, const Dynamic& v) {
                static_cast<const Pair*>(mm.context)->set(*static_cast<T*>(self), v);
            };
        c_->addMember(std::move(m));
        return *this;
    }

    template <auto M>
    Self method(const char* name, DefaultArgs d = {}) {
        constexpr size_t N = detail::FnTraits<decltype(M)>::arity;
        Member m = base(name, Member::Kind::Method);
        m.arity = int(N);
        m.defaults = detail::keepDefaults(std::move(d), N);
        m.signature.types = detail::TypesFor<typename detail::FnTraits<decltype(M)>::Ret,
                                             typename detail::FnTraits<decltype(M)>::Params>::fn;
        m.invoke = [](const Member& mm, Object* self, Args args) -> Dynamic {
            if (!mm.defaults) return detail::callMember<T, M>(mm, self, args, std::make_index_sequence<N>{});
            return detail::withDefaults<N>(mm.defaults, args, [&mm, self](Args full) {
                return detail::callMember<T, M>(mm, self, full, std::make_index_sequence<N>{});
            });
        };
        addNumberInvoker<M>(m);
        c_->addMember(std::move(m));
        return *this;
    }
    // A method every argument of which must be given: a call with fewer fails at once.
    template <auto M>
    Self method(const char* name, Required) {
        constexpr size_t N = detail::FnTraits<decltype(M)>::arity;
        Member m = base(name, Member::Kind::Method);
        m.arity = int(N);
        m.signature.types = detail::TypesFor<typename detail::FnTraits<decltype(M)>::Ret,
                                             typename detail::FnTraits<decltype(M)>::Params>::fn;
        m.invoke = [](const Member& mm, Object* self, Args args) -> Dynamic {
            if (args.size() < N) throwMissingArgument(mm, args.size(), N);
            return detail::callMember<T, M>(mm, self, args, std::make_index_sequence<N>{});
        };
        addNumberInvoker<M>(m);
        c_->addMember(std::move(m));
        return *this;
    }
    // A method written by hand against the dynamic arguments, which get the defaults its text
    // writes out (see writtenDefaults).
    Self method(const char* name, int arity, CustomMethod fn) {
        Member m = base(name, Member::Kind::Method);
        m.arity = arity;
        m.context = reinterpret_cast<const void*>(fn);
        m.defaults = detail::writtenDefaults(m.signature.params);
        m.invoke = [](const Member& mm, Object* self, Args args) -> Dynamic {
            try {
                return detail::withWrittenDefaults(mm.defaults, args, [&mm, self](Args full) {
                    return reinterpret_cast<CustomMethod>(const_cast<void*>(mm.context))(*static_cast<T*>(self), full);
                });
            } catch (const ConversionError& e) {
                e.rethrowFor(mm);
            }
        };
        c_->addMember(std::move(m));
        return *this;
    }

    template <auto F>
    Self staticMethod(const char* name, DefaultArgs d = {}) {
        constexpr size_t N = detail::FnTraits<decltype(F)>::arity;
        Member m = base(name, Member::Kind::Method);
        m.isStatic = true;
        m.arity = int(N);
        m.defaults = detail::keepDefaults(std::move(d), N);
        m.signature.types = detail::TypesFor<typename detail::FnTraits<decltype(F)>::Ret,
                                             typename detail::FnTraits<decltype(F)>::Params>::fn;
        m.invoke = [](const Member& mm, Object*, Args args) -> Dynamic {
            return detail::withDefaults<N>(mm.defaults, args, [&mm](Args full) {
                return detail::callStatic<F>(mm, full, std::make_index_sequence<N>{});
            });
        };
        c_->addMember(std::move(m));
        return *this;
    }
    Self staticMethod(const char* name, int arity, CustomStatic fn) {
        Member m = base(name, Member::Kind::Method);
        m.isStatic = true;
        m.arity = arity;
        m.context = reinterpret_cast<const void*>(fn);
        m.defaults = detail::writtenDefaults(m.signature.params);
        m.invoke = [](const Member& mm, Object*, Args args) -> Dynamic {
            try {
                return detail::withWrittenDefaults(mm.defaults, args, [&mm](Args full) {
                    return reinterpret_cast<CustomStatic>(const_cast<void*>(mm.context))(full);
                });
            } catch (const ConversionError& e) {
                e.rethrowFor(mm);
            }
        };
        c_->addMember(std::move(m));
        return *this;
    }
    // A static variable, read and written in place.
    template <auto P>
    Self staticVar(const char* name, bool writable = true) {
        using V = typename detail::StaticValue<std::remove_pointer_t<decltype(P)>>::type;
        Member m = base(name, Member::Kind::Field);
        m.isStatic = true;
        m.signature.types = &detail::memberTypes<V>;
        m.get = [](const Member&, Object*) -> Dynamic { return toDynamic(detail::readStatic<V>(*P)); };
        if (writable) {
            m.set = [](const Member& mm, Object*, const Dynamic& v) {
                detail::writeStatic<V>(*P, detail::written<V>(mm, v));
            };
        }
        c_->addMember(std::move(m));
        return *this;
    }
    // A static property read through a function.
    template <auto G>
    Self staticProperty(const char* name) {
        Member m = base(name, Member::Kind::Property);
        m.isStatic = true;
        m.signature.types = &detail::memberTypes<typename detail::FnTraits<decltype(G)>::Ret>;
        m.get = [](const Member&, Object*) -> Dynamic { return toDynamic(G()); };
        c_->addMember(std::move(m));
        return *this;
    }
    Self constant(const char* name, const Dynamic& value) {
        Member m = base(name, Member::Kind::Field);
        m.isStatic = true;
        m.context = new Dynamic(value);  // lives as long as the class
        m.get = [](const Member& mm, Object*) -> Dynamic { return *static_cast<const Dynamic*>(mm.context); };
        c_->addMember(std::move(m));
        return *this;
    }

private:
    // Every argument given, so defaults and `required` have nothing to add.
    template <auto M>
    static void addNumberInvoker(Member& m) {
        using Params = typename detail::FnTraits<decltype(M)>::Params;
        if constexpr (detail::AllNumbers<Params>::value)
            m.invokeNumbers = [](const Member& mm, Object* self, const double* args) -> Dynamic {
                return detail::callMemberWithNumbers<T, M>(mm, self, args,
                                                           std::make_index_sequence<std::tuple_size_v<Params>>{});
            };
    }

    Member base(const char* name, Member::Kind kind) {
        Member m;
        m.signature = detail::parseSignature(name, m.name);
        m.kind = kind;
        m.owner = c_;
        return m;
    }
    Class* c_;
};

namespace detail {
template <class T, class Fn>
Class* buildClass(const char* name, Fn&& describe) {
    auto* c = make<Class>(String(name), ClassKind::Class).detach();  // class objects live as long as the process
    ClassBuilder<T> b(c);
    describe(b);
    c->finish();
    return c;
}
}  // namespace detail

// An enumeration of plain constants or constructors with arguments.
Class* registerEnum(const char* name, std::initializer_list<EnumConstructor> constructors);
// An interface: a class object that classes name in `implements`.
Class* registerInterface(const char* name);

}  // namespace rt

#define RT_CONCAT_(a, b) a##b
#define RT_CONCAT(a, b) RT_CONCAT_(a, b)

// Next to the class's definitions: registers the class when the library loads, to be built on
// first use (Class::noteBuilder).
#define RT_REGISTER(T, name, ...)                                               \
    ::rt::Class* T::staticClass() {                                             \
        static ::rt::Class* c = ::rt::detail::buildClass<T>(name, __VA_ARGS__); \
        return c;                                                               \
    }                                                                           \
    ::rt::Class* T::getClass() const { return staticClass(); }                  \
    [[maybe_unused]] static const bool RT_CONCAT(rtRegistered_, __LINE__) =     \
        (::rt::Class::noteBuilder(name, &T::staticClass), true)
