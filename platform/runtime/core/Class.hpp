#pragma once
// Reflection: class objects with flattened member tables, interfaces, enumerations and the
// registry that finds classes by name.
#include <deque>
#include <unordered_map>
#include <vector>

#include "runtime/core/Function.hpp"

namespace rt {

class Class;

struct DefaultArgs;

// The script types of a typed member's parameters and result ("Float", "nme.display.Sprite").
struct MemberTypes {
    std::vector<String> params;
    String result;
};
using MemberTypesFn = const MemberTypes* (*)();

// How a member or constructor is called, as its registration wrote it: the parameter list
// ("x, y, width, height", or with types "thickness: Float = NaN, color: Int = 0") and the
// result type; typed members add their C++ types on demand. For the reference and Reflect.
struct Signature {
    const char* params = nullptr;  // null: not written at registration
    const char* result = nullptr;
    MemberTypesFn types = nullptr;
};

struct Member {
    enum class Kind : uint8_t { Field, Property, Method };
    using Getter = Dynamic (*)(const Member&, Object* self);
    using Setter = void (*)(const Member&, Object* self, const Dynamic& value);
    using Invoker = Dynamic (*)(const Member&, Object* self, Args args);
    // The same for numbers, so a script bridge passes them without making Dynamic values: a
    // numeric field or property written from a number, a method whose every parameter is a
    // number called with all of them. They convert as `set` and `invoke` do.
    using NumberSetter = void (*)(const Member&, Object* self, double value);
    using NumberInvoker = Dynamic (*)(const Member&, Object* self, const double* args);
    static constexpr int kMaxNumberArity = 8;
    // A text field or property read without a Dynamic: the reader hands the text to the sink
    // for the length of that call (a getter returning a reference costs no copy at all).
    // `lent` says the text is the object's own (a field, a reference), which code the sink runs
    // could replace; otherwise the reader holds a copy. The null string stands for null, as
    // `get` gives it.
    using TextSink = void (*)(void* context, const String& text, bool lent);
    using TextReader = void (*)(const Member&, Object* self, TextSink sink, void* context);

    String name;
    Kind kind = Kind::Field;
    bool isStatic = false;
    bool anyThread = false;  // a method made for other threads than its object's (MemberMarks)
    int arity = 0;  // methods; Function::kVariadic for any count
    Getter get = nullptr;  // fields and properties; null when write-only
    Setter set = nullptr;  // null when read-only
    Invoker invoke = nullptr;  // methods
    NumberSetter setNumber = nullptr;  // typed numeric fields and properties
    NumberInvoker invokeNumbers = nullptr;  // typed methods of numbers only, up to kMaxNumberArity
    TextReader readText = nullptr;  // typed text fields and properties
    const void* context = nullptr;  // member data: static storage, a closure
    const DefaultArgs* defaults = nullptr;  // typed methods: values of absent trailing parameters
    const Class* owner = nullptr;
    Signature signature;

    bool readable() const { return kind == Kind::Method || get != nullptr; }
    bool writable() const { return kind != Kind::Method && set != nullptr; }
};

enum class ClassKind : uint8_t { Class, Interface, Enum };

struct EnumConstructor {
    String name;
    int arity = 0;  // 0: a plain constant
};

class Class : public Object {
public:
    using Constructor = Dynamic (*)(const Class&, Args args);

    Class(String name, ClassKind kind);
    Class* getClass() const override;
    String toString() const override { return name_; }

    const String& name() const { return name_; }
    ClassKind kind() const { return kind_; }
    bool isEnum() const { return kind_ == ClassKind::Enum; }
    bool isInterface() const { return kind_ == ClassKind::Interface; }
    Class* superClass() const { return super_; }
    const std::vector<Class*>& interfaces() const { return interfaces_; }

    // True when this class is `other`, derives from it or implements it.
    bool isSubclassOf(const Class* other) const;
    bool isInstance(const Dynamic& value) const;

    // Instance members, own and inherited (flattened at registration).
    const Member* findMember(std::string_view name) const;
    const std::vector<const Member*>& members() const { return memberOrder_; }
    const Member* findStatic(std::string_view name) const;
    const std::vector<const Member*>& statics() const { return staticOrder_; }

    bool canConstruct() const { return ctor_ != nullptr; }
    Dynamic construct(Args args) const;

    // Enumerations.
    const std::vector<EnumConstructor>& enumConstructors() const { return enumCtors_; }
    int enumIndexOf(std::string_view ctorName) const;
    Dynamic createEnum(int index, Args args) const;  // throws on a bad index or argument count

    // Class objects hand out their statics through the dynamic access.
    Dynamic getField(const String& name, bool property) const override;
    void setField(const String& name, const Dynamic& value, bool property) override;
    bool hasField(const String& name) const override;
    std::vector<String> fieldNames() const override;

    // By name, built first if it was only noted (noteBuilder).
    static Class* resolve(std::string_view name);
    // Every class, the noted ones built.
    static std::vector<Class*> all();
    // Notes how to build the class `name` (RT_REGISTER's staticClass): it is built on first use,
    // by its staticClass or by name. Built at start, the classes of the whole kit cost every run
    // a few milliseconds, most of them for classes the run never touches.
    static void noteBuilder(const char* name, Class* (*build)());

    // Building (see ClassBuilder); not for use after registration.
    Member& addMember(Member m);
    // While the class registers: one of the members it adds itself, null when none is named so.
    Member* ownMember(std::string_view name);
    void setSuper(Class* super) { super_ = super; }
    void addInterface(Class* iface) { interfaces_.push_back(iface); }
    void setConstructor(Constructor ctor, const void* context) {
        ctor_ = ctor;
        ctorContext_ = context;
    }
    const void* constructorContext() const { return ctorContext_; }
    void setConstructorSignature(Signature s, const DefaultArgs* defaults) {
        ctorSignature_ = s;
        ctorDefaults_ = defaults;
    }
    const Signature& constructorSignature() const { return ctorSignature_; }
    const DefaultArgs* constructorDefaults() const { return ctorDefaults_; }
    void addEnumConstructor(String name, int arity) { enumCtors_.push_back({std::move(name), arity}); }
    void finish();  // flattens inherited members and registers the class by name

private:
    String name_;
    ClassKind kind_;
    Class* super_ = nullptr;
    std::vector<Class*> interfaces_;
    Constructor ctor_ = nullptr;
    const void* ctorContext_ = nullptr;
    Signature ctorSignature_;
    const DefaultArgs* ctorDefaults_ = nullptr;
    std::deque<Member> own_;
    std::unordered_map<String, const Member*, StringHash, StringEq> members_, statics_;
    std::vector<const Member*> memberOrder_, staticOrder_;
    std::vector<EnumConstructor> enumCtors_;
    std::vector<Dynamic> enumConstants_;  // cached values of argument-less constructors
};

// A value of an enumeration: constructor index, name and arguments.
class EnumValue : public Object {
public:
    EnumValue(const Class* enumClass, int index, std::vector<Dynamic> args)
        : enumClass_(enumClass), index_(index), args_(std::move(args)) {}
    Class* getClass() const override { return const_cast<Class*>(enumClass_); }
    String toString() const override;
    bool equalsObject(const Object& other) const override;

    const Class* enumClass() const { return enumClass_; }
    int index() const { return index_; }
    const String& name() const { return enumClass_->enumConstructors()[size_t(index_)].name; }
    const std::vector<Dynamic>& args() const { return args_; }

private:
    const Class* enumClass_;
    int index_;
    std::vector<Dynamic> args_;
};

// A method of an object, bound to it; equal to any other binding of the same method and object.
class BoundMethod : public Function {
public:
    BoundMethod(Object* self, const Member* member) : Function(member->arity), self_(self), member_(member) {}
    Dynamic call(Args args) override { return member_->invoke(*member_, self_.get(), args); }
    bool equalsObject(const Object& other) const override;
    Object* self() const { return self_.get(); }
    const Member* member() const { return member_; }

private:
    Ref<Object> self_;
    const Member* member_;
};

// The generic member access every script-facing caller goes through.
Dynamic getField(const Dynamic& target, const String& name, bool property = true);
void setField(const Dynamic& target, const String& name, const Dynamic& value, bool property = true);
bool hasField(const Dynamic& target, const String& name);
// Calls a function value with `self` as receiver (a bound method ignores it).
Dynamic callFunction(const Dynamic& fn, Args args);
// Reads `name` of `target` as a property and calls it.
Dynamic callMethod(const Dynamic& target, const String& name, Args args);

}  // namespace rt
