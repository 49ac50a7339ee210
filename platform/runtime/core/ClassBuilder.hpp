#pragma once
// Registration of a class for reflection, next to its definition:
//
//   class Point : public rt::Object { RT_CLASS(Point) ... };
//   RT_REGISTER(Point, "geom.Point", [](rt::ClassBuilder<Point>& b) {
//       b.constructor<double, double>()
//        .field<&Point::x>("x")
//        .property<&Point::get_length>("length")
//        .method<&Point::add>("add");
//   });
//
// Each member is one plain function pointer made from the member pointer, so a call through
// reflection converts the arguments and calls the member with no further indirection.
// Include this header only in the files that register classes.
#include <tuple>
#include <utility>

#include "runtime/core/Class.hpp"
#include "runtime/core/Convert.hpp"

namespace rt {

namespace detail {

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

template <class T, auto M, size_t... I>
Dynamic callMember(Object* self, [[maybe_unused]] Args args, std::index_sequence<I...>) {
    using F = decltype(M);
    T* obj = static_cast<T*>(self);
    if constexpr (std::is_void_v<typename FnTraits<F>::Ret>) {
        (obj->*M)(fromDynamic<Param<F, I>>(arg(args, I))...);
        return Dynamic();
    } else {
        return toDynamic((obj->*M)(fromDynamic<Param<F, I>>(arg(args, I))...));
    }
}

template <auto M, size_t... I>
Dynamic callStatic([[maybe_unused]] Args args, std::index_sequence<I...>) {
    using F = decltype(M);
    if constexpr (std::is_void_v<typename FnTraits<F>::Ret>) {
        M(fromDynamic<Param<F, I>>(arg(args, I))...);
        return Dynamic();
    } else {
        return toDynamic(M(fromDynamic<Param<F, I>>(arg(args, I))...));
    }
}

template <class T, class... A, size_t... I>
Dynamic construct([[maybe_unused]] Args args, std::index_sequence<I...>) {
    return Dynamic(Ref<T>(new T(fromDynamic<A>(arg(args, I))...)));
}

template <class T>
struct FieldType;
template <class C, class V>
struct FieldType<V C::*> { using type = V; };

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
    Self extends() { c_->setSuper(B::staticClass()); return *this; }
    Self extends(Class* base) { c_->setSuper(base); return *this; }
    Self implements(Class* iface) { c_->addInterface(iface); return *this; }

    template <class... A>
    Self constructor() {
        c_->setConstructor([](const Class&, Args args) -> Dynamic {
            return detail::construct<T, A...>(args, std::index_sequence_for<A...>{});
        }, nullptr);
        return *this;
    }
    Self constructor(CustomStatic fn) {
        c_->setConstructor([](const Class& c, Args args) -> Dynamic {
            return reinterpret_cast<CustomStatic>(c.constructorContext())(args);
        }, reinterpret_cast<const void*>(fn));
        return *this;
    }

    template <auto F>
    Self field(const char* name, bool writable = true) {
        using V = typename detail::FieldType<decltype(F)>::type;
        Member m = base(name, Member::Kind::Field);
        m.get = [](const Member&, Object* self) -> Dynamic { return toDynamic(static_cast<T*>(self)->*F); };
        if (writable)
            m.set = [](const Member&, Object* self, const Dynamic& v) { static_cast<T*>(self)->*F = fromDynamic<V>(v); };
        c_->addMember(std::move(m));
        return *this;
    }
    template <auto F>
    Self readOnlyField(const char* name) { return field<F>(name, false); }

    // A property read through a getter and, when given, written through a setter.
    template <auto G, auto S = nullptr>
    Self property(const char* name) {
        Member m = base(name, Member::Kind::Property);
        m.get = [](const Member&, Object* self) -> Dynamic { return toDynamic((static_cast<T*>(self)->*G)()); };
        if constexpr (!std::is_null_pointer_v<decltype(S)>) {
            m.set = [](const Member&, Object* self, const Dynamic& v) {
                (static_cast<T*>(self)->*S)(fromDynamic<detail::Param<decltype(S), 0>>(v));
            };
        }
        c_->addMember(std::move(m));
        return *this;
    }
    Self property(const char* name, CustomGetter get, CustomSetter set = nullptr) {
        Member m = base(name, Member::Kind::Property);
        struct Pair { CustomGetter get; CustomSetter set; };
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
    Self method(const char* name) {
        Member m = base(name, Member::Kind::Method);
        m.arity = int(detail::FnTraits<decltype(M)>::arity);
        m.invoke = [](const Member&, Object* self, Args args) -> Dynamic {
            return detail::callMember<T, M>(self, args, std::make_index_sequence<detail::FnTraits<decltype(M)>::arity>{});
        };
        c_->addMember(std::move(m));
        return *this;
    }
    // A method written by hand against the dynamic arguments.
    Self method(const char* name, int arity, CustomMethod fn) {
        Member m = base(name, Member::Kind::Method);
        m.arity = arity;
        m.context = reinterpret_cast<const void*>(fn);
        m.invoke = [](const Member& mm, Object* self, Args args) -> Dynamic {
            return reinterpret_cast<CustomMethod>(mm.context)(*static_cast<T*>(self), args);
        };
        c_->addMember(std::move(m));
        return *this;
    }

    template <auto F>
    Self staticMethod(const char* name) {
        Member m = base(name, Member::Kind::Method);
        m.isStatic = true;
        m.arity = int(detail::FnTraits<decltype(F)>::arity);
        m.invoke = [](const Member&, Object*, Args args) -> Dynamic {
            return detail::callStatic<F>(args, std::make_index_sequence<detail::FnTraits<decltype(F)>::arity>{});
        };
        c_->addMember(std::move(m));
        return *this;
    }
    Self staticMethod(const char* name, int arity, CustomStatic fn) {
        Member m = base(name, Member::Kind::Method);
        m.isStatic = true;
        m.arity = arity;
        m.context = reinterpret_cast<const void*>(fn);
        m.invoke = [](const Member& mm, Object*, Args args) -> Dynamic {
            return reinterpret_cast<CustomStatic>(mm.context)(args);
        };
        c_->addMember(std::move(m));
        return *this;
    }
    // A static variable, read and written in place.
    template <auto P>
    Self staticVar(const char* name, bool writable = true) {
        using V = std::remove_pointer_t<decltype(P)>;
        Member m = base(name, Member::Kind::Field);
        m.isStatic = true;
        m.get = [](const Member&, Object*) -> Dynamic { return toDynamic(*P); };
        if (writable) m.set = [](const Member&, Object*, const Dynamic& v) { *P = fromDynamic<V>(v); };
        c_->addMember(std::move(m));
        return *this;
    }
    // A static property read through a function.
    template <auto G>
    Self staticProperty(const char* name) {
        Member m = base(name, Member::Kind::Property);
        m.isStatic = true;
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
    Member base(const char* name, Member::Kind kind) {
        Member m;
        m.name = String(name);
        m.kind = kind;
        m.owner = c_;
        return m;
    }
    Class* c_;
};

namespace detail {
template <class T, class Fn>
Class* buildClass(const char* name, Fn&& describe) {
    auto* c = new Class(String(name), ClassKind::Class);
    c->retain();  // class objects live as long as the process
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

// Next to the class's definitions: builds and registers the class when the library loads.
#define RT_REGISTER(T, name, ...)                                                          \
    ::rt::Class* T::staticClass() {                                                        \
        static ::rt::Class* c = ::rt::detail::buildClass<T>(name, __VA_ARGS__);           \
        return c;                                                                          \
    }                                                                                      \
    ::rt::Class* T::getClass() const { return staticClass(); }                             \
    [[maybe_unused]] static const bool RT_CONCAT(rtRegistered_, __LINE__) = (T::staticClass(), true)
