/*
 * Implements the runtime's class objects: member lookup over tables flattened once a class
 * finishes, enum constructors with cached constants, script access to statics, and a process-wide
 * registry of classes. A class is first noted with a builder function and built only when first
 * needed; resolve and all run those builders outside the registry lock, and each build ends in
 * finish, which records the class by name and in order. The free functions getField, setField,
 * hasField, callFunction and callMethod route script access through each object's virtual
 * overrides.
 */
#include "runtime/core/Class.hpp"

#include <mutex>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/NestedWalk.hpp"

namespace rt {

namespace {
// byName maps a finished class's name to it, ordered keeps classes in finish order, and builders
// with builderOrder hold noted builders, the first note of a name winning.
struct Registry {
    std::mutex lock;
    std::unordered_map<std::string, Class*> byName;
    std::vector<Class*> ordered;
    std::unordered_map<std::string_view, Class* (*)()> builders;  // names are literals
    std::vector<Class* (*)()> builderOrder;
};
Registry& registry() {
    static Registry* r = new Registry();  // never destroyed: classes outlive static destruction
    return *r;
}
}  // namespace

Class::Class(String name, ClassKind kind) : name_(std::move(name)), kind_(kind) {}

bool Class::isSubclassOf(const Class* other) const {
    for (const Class* c = this; c; c = c->super_) {
        if (c == other) return true;
        for (const Class* i : c->interfaces_)
            if (i->isSubclassOf(other)) return true;
    }
    return false;
}

// Numbers, strings and null are never instances, since only object values have a class.
bool Class::isInstance(const Dynamic& value) const {
    Object* o = value.asObject();
    return o && o->getClass()->isSubclassOf(this);
}

const Member* Class::findMember(std::string_view name) const {
    auto it = members_.find(name);
    return it == members_.end() ? nullptr : it->second;
}

const Member* Class::findStatic(std::string_view name) const {
    auto it = statics_.find(name);
    return it == statics_.end() ? nullptr : it->second;
}

Dynamic Class::construct(Args args) const {
    if (!ctor_) throwError(String("Class ") + name_ + " can not be constructed");
    return ctor_(*this, args);
}

// own_ is a deque, so appending keeps the addresses of earlier members valid; the tables built by
// finish point into it.
Member& Class::addMember(Member m) {
    own_.push_back(std::move(m));
    return own_.back();
}

// Searches only the members this class adds, not inherited ones.
Member* Class::ownMember(std::string_view name) {
    for (Member& m : own_)
        if (m.name.view() == name) return &m;
    return nullptr;
}

// Copies the superclass's flattened instance table and order, so the superclass must be finished
// first; statics are not inherited.
void Class::finish() {
    if (super_) {
        memberOrder_ = super_->memberOrder_;
        members_ = super_->members_;
    }
    // A member named like an inherited one takes over that entry's place in the order; e.g. super
    // order [x, draw] plus own [draw, y] gives [x, own draw, y].
    for (const Member& m : own_) {
        auto& table = m.isStatic ? statics_ : members_;
        auto& order = m.isStatic ? staticOrder_ : memberOrder_;
        auto it = table.find(m.name);
        if (it != table.end()) {
            for (auto& slot : order)
                if (slot == it->second) slot = &m;
            it->second = &m;
        } else {
            table.emplace(m.name, &m);
            order.push_back(&m);
        }
    }
    // Null entries for constructors with arguments keep enumConstants_ indexed like enumCtors_.
    if (kind_ == ClassKind::Enum) {
        for (size_t i = 0; i < enumCtors_.size(); ++i)
            enumConstants_.push_back(
                enumCtors_[i].arity == 0 ? Dynamic(make<EnumValue>(this, int(i), std::vector<Dynamic>{})) : Dynamic());
    }
    // A second class of the same name replaces the first in byName, but both stay in ordered.
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    r.byName[name_.str()] = this;
    r.ordered.push_back(this);
}

// Found classes return at once; an unknown, never-noted name gives null.
Class* Class::resolve(std::string_view name) {
    Registry& r = registry();
    Class* (*build)() = nullptr;
    {
        std::lock_guard<std::mutex> g(r.lock);
        auto it = r.byName.find(std::string(name));
        if (it != r.byName.end()) return it->second;
        auto noted = r.builders.find(name);
        if (noted == r.builders.end()) return nullptr;
        build = noted->second;
    }
    // Running the builder under the lock would deadlock, since finish takes the same non-recursive
    // mutex.
    return build();  // registers the class by its name on the way (finish), outside the lock
}

// Builders are copied under the lock and run without it; each one caches its class in a static
// local, so repeated calls return the same classes.
std::vector<Class*> Class::all() {
    Registry& r = registry();
    std::vector<Class* (*)()> builds;
    {
        std::lock_guard<std::mutex> g(r.lock);
        builds = r.builderOrder;
    }
    for (auto build : builds) build();
    std::lock_guard<std::mutex> g(r.lock);
    return r.ordered;
}

void Class::noteBuilder(const char* name, Class* (*build)()) {
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // A second note for a name already noted is ignored and not added to the order.
    if (r.builders.emplace(std::string_view(name), build).second) r.builderOrder.push_back(build);
}

// Returns -1 when no constructor has that name.
int Class::enumIndexOf(std::string_view ctorName) const {
    for (size_t i = 0; i < enumCtors_.size(); ++i)
        if (enumCtors_[i].name.view() == ctorName) return int(i);
    return -1;
}

// A constructor of arity 0 always yields its shared cached constant; others need exactly their
// arity, e.g. arity 2 called with one argument throws.
Dynamic Class::createEnum(int index, Args args) const {
    if (index < 0 || size_t(index) >= enumCtors_.size())
        throwError(String::fromInt(index) + " is not a valid enum constructor index");
    const EnumConstructor& c = enumCtors_[size_t(index)];
    if (c.arity == 0) {
        if (!args.empty()) throwError(String("Constructor ") + c.name + " does not need parameters");
        return enumConstants_[size_t(index)];
    }
    if (int(args.size()) != c.arity)
        throwError(String("Constructor ") + c.name + " expects " + String::fromInt(c.arity) + " parameters");
    return Dynamic(make<EnumValue>(this, index, std::vector<Dynamic>(args.begin(), args.end())));
}

// Statics come first, so an enum constructor named like a static is hidden; a static method is
// bound with the class as its object, and an unknown name yields null rather than an error.
Dynamic Class::getField(const String& name, bool) const {
    if (const Member* m = findStatic(name)) {
        if (m->kind == Member::Kind::Method) return Dynamic(make<BoundMethod>(const_cast<Class*>(this), m));
        return m->get ? m->get(*m, nullptr) : Dynamic();
    }
    if (kind_ == ClassKind::Enum) {
        int i = enumIndexOf(name);
        if (i >= 0) {
            if (enumCtors_[size_t(i)].arity == 0) return enumConstants_[size_t(i)];
            const Class* self = this;
            return Dynamic(
                makeFunction(enumCtors_[size_t(i)].arity, [self, i](Args args) { return self->createEnum(i, args); }));
        }
    }
    return Dynamic();
}

// Methods are never writable, so assigning to a static method throws like an unknown name.
void Class::setField(const String& name, const Dynamic& value, bool) {
    const Member* m = findStatic(name);
    if (!m || !m->writable()) throwError(String("Invalid field:") + name);
    m->set(*m, nullptr, value);
}

bool Class::hasField(const String& name) const {
    return findStatic(name) != nullptr || (kind_ == ClassKind::Enum && enumIndexOf(name) >= 0);
}

// Lists statics only; enum constructor names are left out although hasField reports them.
std::vector<String> Class::fieldNames() const {
    std::vector<String> names;
    for (const Member* m : staticOrder_) names.push_back(m->name);
    return names;
}

String EnumValue::toString() const {
    if (args_.empty()) return name();
    StringBuilder b;
    b.add(name()).add('(');
    for (size_t i = 0; i < args_.size(); ++i) {
        if (i) b.add(',');
        b.add(rt::toString(args_[i]));
    }
    return b.add(')').build();
}

// Equal values share class, constructor index and argument count, then match argument by argument;
// each nested comparison runs inside a NestedWalk level on this thread's list.
bool EnumValue::equalsObject(const Object& other) const {
    auto* e = dynamic_cast<const EnumValue*>(&other);
    if (!e || e->enumClass_ != enumClass_ || e->index_ != index_ || e->args_.size() != args_.size()) return false;
    // A value may hold one of its own kind, and that one another, as deep as a script goes.
    thread_local std::vector<const Object*> active;
    NestedWalk level(active, this, "equals");
    for (size_t i = 0; i < args_.size(); ++i)
        if (!equals(args_[i], e->args_[i])) return false;
    return true;
}

// Equality is by identity of both the object and the member, not by what a call would return.
bool BoundMethod::equalsObject(const Object& other) const {
    auto* b = dynamic_cast<const BoundMethod*>(&other);
    return b && b->self_ == self_ && b->member_ == member_;
}

bool Function::equalsObject(const Object& other) const {
    auto* f = dynamic_cast<const Function*>(&other);
    return f && sameIdentity(*f);
}

// Of non-object values, only a string answers, and only to "length"; every other case yields null.
Dynamic getField(const Dynamic& target, const String& name, bool property) {
    if (Object* o = target.asObject()) return o->getField(name, property);
    if (target.isString()) {
        if (name == "length") return Dynamic(int64_t(target.rawString().length()));
    }
    return Dynamic();
}

void setField(const Dynamic& target, const String& name, const Dynamic& value, bool property) {
    Object* o = target.asObject();
    if (!o) throwError(String("Invalid field:") + name);
    o->setField(name, value, property);
}

bool hasField(const Dynamic& target, const String& name) {
    Object* o = target.asObject();
    return o && o->hasField(name);
}

Dynamic callFunction(const Dynamic& fn, Args args) {
    auto* f = fn.as<Function>();
    if (!f) throwError(String("Invalid call: ") + toString(fn) + " is not a function");
    return f->call(args);
}

// A null target gets its own message before the lookup; the field is read as a property and must
// be a function.
Dynamic callMethod(const Dynamic& target, const String& name, Args args) {
    if (target.isNull()) throwError(String("Invalid call: null has no method ") + name);
    Dynamic fn = getField(target, name, true);
    if (!fn.as<Function>()) throwError(String("Invalid call: no method ") + name);
    return fn.as<Function>()->call(args);
}

// The class is detached so it lives for the process, and finish builds the cached constants.
Class* registerEnum(const char* name, std::initializer_list<EnumConstructor> constructors) {
    auto* c = make<Class>(String(name), ClassKind::Enum).detach();
    for (const auto& ctor : constructors) c->addEnumConstructor(ctor.name, ctor.arity);
    c->finish();
    return c;
}

Class* registerInterface(const char* name) {
    auto* c = make<Class>(String(name), ClassKind::Interface).detach();
    c->finish();
    return c;
}

// The class of class objects, of plain objects and of functions.
Class* Class::getClass() const {
    // Class objects are everyone's: their statics lock what they hold.
    static Class* c =
        detail::buildClass<Class>("Class", [](ClassBuilder<Class>& b) { b.threadUse(ThreadUse::AnyThread); });
    return c;
}
Class* Object::staticClass() {
    static Class* c = detail::buildClass<Object>("Object", [](ClassBuilder<Object>&) {});
    return c;
}
Class* Object::getClass() const { return staticClass(); }
Class* Function::getClass() const {
    static Class* c = detail::buildClass<Function>("Function", [](ClassBuilder<Function>&) {});
    return c;
}

namespace detail {
// readStatic and writeStatic take this lock only for values that are not trivially copyable.
std::mutex& staticValuesLock() {
    static std::mutex* lock = new std::mutex;  // outlives the statics it guards
    return *lock;
}
}  // namespace detail

}  // namespace rt
