#include "LuaHostObjects.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>
#include <typeinfo>

#include "LuaErrorPosition.hpp"
#include "LuaHostBox.hpp"
#include "LuaLeafMembers.hpp"
#include "LuaProtect.hpp"
#include "LuaRegistry.hpp"
#include "LuaValues.hpp"
#include "LuaVm.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/MemberMarks.hpp"
#include "runtime/core/ThreadUse.hpp"

namespace luajit {

namespace {

// Registry key of the table holding the metamethods every class shares (__eq must be the same
// function on both sides for Lua to call it).
const char sharedMetamethods = 0;

// The class's member table (name -> light userdata of the Member) is the first upvalue of
// __index and __newindex. An object that binds a method gets an environment of its own, holding
// its bound methods, whose metatable (second upvalue of __index, made when the class's first
// object binds one) falls back to the member table. So one lookup finds a bound method or the
// member: in the member table while the object has bound nothing, in its environment after
// (until then its environment is whatever the userdata was made with, and never read).
constexpr int kMembers = 1, kObjectEnvMeta = 2;

// What a bound method calls, read from its first upvalue on every call: one full userdata, which
// costs less to read than light ones. The second upvalue, the object's userdata, keeps the box
// alive. `self` points at the binding itself, so a value put in its place (debug.setupvalue)
// is told apart without a further look at the stack.
struct Binding {
    const Binding* self;
    HostBox* box;
    const rt::Member* member;
};
constexpr int kBinding = 1;

const Binding* bindingOf(lua_State* L) {
    auto* binding = static_cast<const Binding*>(lua_touserdata(L, lua_upvalueindex(kBinding)));
    return binding && binding->self == binding ? binding : nullptr;
}

int raise(lua_State* L, const char* message) { return raiseWithPosition(L, message); }

// The first argument's box when it holds a live object.
HostBox* selfBox(lua_State* L) {
    HostBox* box = boxAt(L, 1);
    return box && box->object ? box : nullptr;
}

int raiseWrongThread(lua_State* L, const HostBox* box, const rt::String& member) {
    return raise(L, rt::wrongThreadMessage(*box->object, box->threadUse, member.str().c_str()).str().c_str());
}

// For a first argument that selfBox refused: a finalizer of the script's can still reach an object
// that the same collection released.
int raiseNoSelf(lua_State* L) { return raise(L, boxAt(L, 1) ? "Host object released" : "Host object expected"); }

// Leaves the look-up on the stack.
const rt::Member* memberNamedBy(lua_State* L, int keyIndex) {
    lua_pushvalue(L, keyIndex);
    lua_rawget(L, lua_upvalueindex(kMembers));
    return static_cast<const rt::Member*>(lua_touserdata(L, -1));
}

// Reads the arguments at first..top as numbers when there are exactly `arity` of them and all
// are numbers: a call the member's number invoker takes.
bool numberArguments(lua_State* L, int first, int top, int arity, double* out) {
    if (top - first + 1 != arity) return false;
    for (int i = 0; i < arity; ++i) {
        if (lua_type(L, first + i) != LUA_TNUMBER) return false;
        out[i] = lua_tonumber(L, first + i);
    }
    return true;
}

// obj:m(a, b) passes the object again; obj.m(a, b) does not. A first argument that is the object
// itself is always dropped: colon calls that leave optional parameters out are common, and they
// look the same as a dot call passing the object to its own method.
int boundMethodEntry(lua_State* L) {
    const Binding* binding = bindingOf(L);
    if (!binding) return raise(L, "Bound method expected");
    HostBox* box = binding->box;
    const rt::Member* member = binding->member;
    const int top = lua_gettop(L);
    // The object's own userdata is the only Lua value whose payload is the box; a static called
    // with a colon on its binding (`Json:parse(text)`) passes the binding.
    const int first = top >= 1 && (lua_touserdata(L, 1) == box || calledOnLibTable(L)) ? 2 : 1;
    // A method made for other threads claims nothing.
    if (box->object && !rt::isAnyThreadMember(*member) && !usableHere(box))
        return raiseWrongThread(L, box, member->name);
    int n = guarded(L, *box->vm, [&](LuaVm& vm) {
        if (!box->object) rt::throwError(rt::String("Host object released"));
        double numbers[rt::Member::kMaxNumberArity];
        if (member->invokeNumbers && numberArguments(L, first, top, member->arity, numbers)) {
            pushValue(L, vm, member->invokeNumbers(*member, box->object, numbers));
            return 1;
        }
        ArgList args(L, vm, first, top);
        pushValue(L, vm, member->invoke(*member, box->object, args.view()));
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

// Many classes never bind a method in a VM (class objects, whose statics are fields): the
// metatable of their objects' environments is made on the first binding.
void pushObjectEnvMeta(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(kObjectEnvMeta));
    if (!lua_isnil(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, lua_upvalueindex(kMembers));
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_replace(L, lua_upvalueindex(kObjectEnvMeta));
}

// Pushes `member` bound to the object at slot 1 and keeps it under the key at slot 2, so
// repeated calls allocate nothing.
void bindMethod(lua_State* L, const rt::Member* member) {
    if (!boxAt(L, 1)->boundMethods) {
        lua_newtable(L);
        pushObjectEnvMeta(L);
        lua_setmetatable(L, -2);
        lua_pushvalue(L, -1);
        lua_setfenv(L, 1);
        boxAt(L, 1)->boundMethods = true;
    } else {
        lua_getfenv(L, 1);
    }
    auto* binding = static_cast<Binding*>(lua_newuserdata(L, sizeof(Binding)));
    *binding = {binding, boxAt(L, 1), member};
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, boundMethodEntry, 2);
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

// The name a script knows the object's class by; a class object stands for its own class.
rt::String classNameOf(rt::Object* object) {
    if (const auto* cls = rt::Dynamic(object).as<rt::Class>()) return cls->name();
    return object->getClass()->name();
}

// A misspelt member would read as nil and fail later as "attempt to call a nil value", or not at
// all: the read itself names the class and the name.
[[noreturn]] void throwNoMember(rt::Object* object, const rt::String& name) {
    rt::throwError(classNameOf(object) + " has no member '" + name + "'");
}

// Names the class does not list: the object's own dynamic access (class objects give their
// statics this way). A method of the object itself comes back bound like a listed one.
int indexFallback(lua_State* L, LuaVm& vm, rt::Object* object) {
    rt::String name = keyText(L, 2);
    if (name.isNull()) {
        lua_pushnil(L);
        return 1;
    }
    rt::Dynamic value = object->getField(name, true);
    // Class objects answer nil for a static they lack, so that `Binding.new == nil` asks; objects
    // of open fields (form variables) for a name not set.
    if (value.isNull() && lua_type(L, 2) == LUA_TSTRING && !object->hasOpenFields() &&
        !rt::Dynamic(object).as<rt::Class>() && !object->hasField(name))
        throwNoMember(object, name);
    if (auto* bound = value.as<rt::BoundMethod>(); bound && bound->self() == object) {
        bindMethod(L, bound->member());
        return 1;
    }
    pushValue(L, vm, value);
    return 1;
}

// A text member's value, handed over by its reader, pushed through the VM's text cache: lent
// or a getter's copy, the same text read again is the same buffer.
struct TextPush {
    lua_State* L;
    LuaVm& vm;
};

void pushText(void* context, const rt::String& text, bool) {
    auto* to = static_cast<TextPush*>(context);
    if (text.isNull()) return lua_pushnil(to->L);
    to->vm.texts().push(to->L, text);
}

int indexEntry(lua_State* L) {
    HostBox* box = selfBox(L);
    if (!box) return raiseNoSelf(L);
    if (box->boundMethods) {
        // lua_gettable follows the environment's metatable to the member table.
        lua_getfenv(L, 1);
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (lua_type(L, -1) == LUA_TFUNCTION) return 1;
    } else {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(kMembers));
    }
    const auto* member = static_cast<const rt::Member*>(lua_touserdata(L, -1));
    if (member && member->kind == rt::Member::Kind::Method) {
        bindMethod(L, member);
        return 1;
    }
    if (!usableHere(box)) return raiseWrongThread(L, box, member ? member->name : keyText(L, 2));
    int n = guarded(L, *box->vm, [&](LuaVm& vm) {
        if (!member) return indexFallback(L, vm, box->object);
        if (member->readText) {
            TextPush to{L, vm};
            member->readText(*member, box->object, pushText, &to);
            return 1;
        }
        pushValue(L, vm, member->get ? member->get(*member, box->object) : rt::Dynamic());
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

// Classes with the runtime's array access (`__get` / `__set`, as ByteArray has) take integral
// number keys through it, so `bytes[0]` reads a byte. Other classes keep the entries above.
// Upvalues after those of indexEntry / newIndexEntry: the array access member.
constexpr int kIndexGet = 3, kIndexSet = 2;

bool integralKey(lua_State* L, lua_Number& key) {
    if (lua_type(L, 2) != LUA_TNUMBER) return false;
    key = lua_tonumber(L, 2);
    return key == std::floor(key) && std::fabs(key) < 9.0e15;
}

int newIndexEntry(lua_State* L);

// For an integral key: `body(vm, object, member, key)` with the array access member; other keys
// go to the entry by name.
template <class Body>
int arrayEntry(lua_State* L, int memberUpvalue, lua_CFunction byName, Body body) {
    lua_Number index;
    if (!integralKey(L, index)) return byName(L);
    HostBox* box = selfBox(L);
    if (!box) return raiseNoSelf(L);
    auto* member = static_cast<const rt::Member*>(lua_touserdata(L, lua_upvalueindex(memberUpvalue)));
    if (!usableHere(box)) return raiseWrongThread(L, box, member->name);
    int n = guarded(L, *box->vm, [&](LuaVm& vm) {
        const rt::Dynamic key = index >= INT32_MIN && index <= INT32_MAX ? rt::Dynamic(int(index)) : rt::Dynamic(index);
        return body(vm, box->object, *member, key);
    });
    return n < 0 ? lua_error(L) : n;
}

int arrayIndexEntry(lua_State* L) {
    return arrayEntry(L, kIndexGet, indexEntry,
                      [L](LuaVm& vm, rt::Object* self, const rt::Member& get, const rt::Dynamic& key) {
                          const rt::Dynamic args[] = {key};
                          pushValue(L, vm, get.invoke(get, self, rt::Args(args)));
                          return 1;
                      });
}

int arrayNewIndexEntry(lua_State* L) {
    return arrayEntry(L, kIndexSet, newIndexEntry,
                      [L](LuaVm& vm, rt::Object* self, const rt::Member& set, const rt::Dynamic& key) {
                          const rt::Dynamic args[] = {key, toHost(L, vm, 3)};
                          set.invoke(set, self, rt::Args(args));
                          return 0;
                      });
}

// #object for a class with array access: its `length`.
int lengthEntry(lua_State* L) {
    HostBox* box = selfBox(L);
    if (!box) return raiseNoSelf(L);
    auto* length = static_cast<const rt::Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!usableHere(box)) return raiseWrongThread(L, box, length->name);
    int n = guarded(L, *box->vm, [&](LuaVm& vm) {
        pushValue(L, vm, length->get(*length, box->object));
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

// The array access member of the class, when it has one.
const rt::Member* arrayAccess(const rt::Class* cls, const char* name) {
    if (cls->members().empty()) return nullptr;  // class objects, among others
    const rt::Member* m = cls->findMember(name);
    return m && m->kind == rt::Member::Kind::Method ? m : nullptr;
}

int newIndexEntry(lua_State* L) {
    HostBox* box = selfBox(L);
    if (!box) return raiseNoSelf(L);
    const rt::Member* member = memberNamedBy(L, 2);
    if (!usableHere(box)) return raiseWrongThread(L, box, member ? member->name : keyText(L, 2));
    int n = guarded(L, *box->vm, [&](LuaVm& vm) {
        if (member && member->writable()) {
            if (member->setNumber && lua_type(L, 3) == LUA_TNUMBER)
                member->setNumber(*member, box->object, lua_tonumber(L, 3));
            else member->set(*member, box->object, toHost(L, vm, 3));
            return 0;
        }
        rt::String name = keyText(L, 2);
        if (name.isNull()) rt::throwError(rt::String("Invalid field:") + rt::toString(toHost(L, vm, 2)));
        if (member) {
            const char* why = member->kind == rt::Member::Kind::Method ? " is a method" : " is read-only";
            rt::throwError(classNameOf(box->object) + "." + name + why);
        }
        // Objects with fields of their own take any name; the others refuse it by reflection's
        // words, which the script is told with the class.
        try {
            box->object->setField(name, toHost(L, vm, 3), true);
        } catch (const rt::Thrown& refused) {
            if (refused.what() != "Invalid field:" + name.str()) throw;
            rt::throwError(classNameOf(box->object) + " has no field '" + name + "'");
        }
        return 0;
    });
    return n < 0 ? lua_error(L) : n;
}

int toStringEntry(lua_State* L) {
    rt::Object* object = hostObjectAt(L, 1);
    if (!object) return raiseNoSelf(L);
    if (!usableHere(boxAt(L, 1))) return raiseWrongThread(L, boxAt(L, 1), rt::String("toString"));
    int n = guarded(L, [&](LuaVm&) {
        rt::String text = object->toString();
        lua_pushlstring(L, text.data(), text.length());
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

int equalsEntry(lua_State* L) {
    rt::Object* a = hostObjectAt(L, 1);
    rt::Object* b = hostObjectAt(L, 2);
    int n = guarded(L, [&](LuaVm&) {
        lua_pushboolean(L, a && b && rt::equals(rt::Dynamic(a), rt::Dynamic(b)));
        return 1;
    });
    return n < 0 ? lua_error(L) : n;
}

int collectEntry(lua_State* L) {
    HostBox* box = selfBox(L);
    if (!box) return 0;
    rt::Object* object = box->object;
    box->object = nullptr;  // a second call (a script can reach __gc) does nothing
    object->release();
    return 0;
}

// Pushes the metatable of `cls`'s objects, made on first use; without __gc when they are not
// `finalized`.
void pushClassMetatable(lua_State* L, const rt::Class* cls, bool finalized) {
    pushRegistryEntry(L, registry::classMetatables);
    pushAddressKey(L, cls);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    const int classes = lua_gettop(L);
    // Sized for what it gets below: __metatable, __index, __newindex, __len and the shared
    // metamethods.
    lua_createtable(L, 0, 8);
    const int meta = lua_gettop(L);
    // getmetatable gives scripts the class's name (Lib.Reflect.members takes it), never the table.
    lua_pushlstring(L, cls->name().data(), cls->name().length());
    lua_setfield(L, meta, "__metatable");

    const auto& members = cls->members();
    lua_createtable(L, 0, int(members.size()));
    const int table = lua_gettop(L);
    for (const rt::Member* m : members) {
        lua_pushlstring(L, m->name.data(), m->name.length());
        lua_pushlightuserdata(L, const_cast<rt::Member*>(m));
        lua_rawset(L, table);
    }
    const rt::Member* get = arrayAccess(cls, "__get");
    const rt::Member* set = arrayAccess(cls, "__set");
    lua_pushvalue(L, table);
    lua_pushnil(L);  // the metatable of the objects' own environments, made when needed
    if (get) {
        lua_pushlightuserdata(L, const_cast<rt::Member*>(get));
        lua_pushcclosure(L, arrayIndexEntry, 3);
    } else {
        lua_pushcclosure(L, indexEntry, 2);
    }
    lua_pushvalue(L, table);
    if (set) {
        lua_pushlightuserdata(L, const_cast<rt::Member*>(set));
        lua_pushcclosure(L, arrayNewIndexEntry, 2);
    } else {
        lua_pushcclosure(L, newIndexEntry, 1);
    }
    if (!get && !set) useLeafEntries(L, cls);
    lua_setfield(L, meta, "__newindex");
    lua_setfield(L, meta, "__index");
    if (const rt::Member* length = get ? cls->findMember("length") : nullptr; length && length->get) {
        lua_pushlightuserdata(L, const_cast<rt::Member*>(length));
        lua_pushcclosure(L, lengthEntry, 1);
        lua_setfield(L, meta, "__len");
    }
    lua_pop(L, 1);

    // Copied by a walk, whose keys are the strings already made.
    pushRegistryEntry(L, sharedMetamethods);
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (!finalized && lua_tocfunction(L, -1) == collectEntry) {
            lua_pop(L, 1);
            continue;
        }
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, meta);
    }
    lua_pop(L, 1);

    pushAddressKey(L, cls);
    lua_pushvalue(L, meta);
    lua_rawset(L, classes);
    lua_remove(L, classes);
}

}  // namespace

void pushNewHostObject(lua_State* L, LuaVm& vm, rt::Object* object) {
    luaL_checkstack(L, 6, "host object");
    // Class objects live as long as the process: their boxes hold them without a reference, and
    // closing the state runs no finalizer for them (their class is that of every class object).
    const bool counted = typeid(*object) != typeid(rt::Class);
    auto* box = static_cast<HostBox*>(lua_newuserdata(L, sizeof(HostBox)));
    box->cookie = HostBox::kCookie;
    box->object = nullptr;
    box->vm = &vm;
    box->cls = object->getClass();
    box->boundMethods = false;
    box->threadUse = rt::threadUseOf(object->getClass());
    box->usedBy = 0;
    pushClassMetatable(L, object->getClass(), counted);
    lua_setmetatable(L, -2);
    box->object = object;  // referenced from here: __gc releases it even if what follows fails
    if (counted) object->retain();
    recordIdentity(L, object);
}

rt::Object* hostObjectAt(lua_State* L, int index) {
    HostBox* box = boxAt(L, index);
    return box ? box->object : nullptr;
}

rt::Object* hostObjectForUse(lua_State* L, int index) {
    HostBox* box = boxAt(L, index);
    if (!box || !box->object) return nullptr;
    if (!usableHere(box)) rt::throwError(rt::wrongThreadMessage(*box->object, box->threadUse, nullptr));
    return box->object;
}

void openHostObjects(lua_State* L) {
    // Sized for the class objects and functions of a session that reads a member of every Lib
    // table, so that it is not made anew as they come.
    pushWeakTable(L, "v", 16);
    setRegistryEntry(L, registry::identity);

    lua_newtable(L);
    setRegistryEntry(L, registry::classMetatables);

    lua_createtable(L, 0, 3);
    lua_pushcfunction(L, toStringEntry);
    lua_setfield(L, -2, "__tostring");
    lua_pushcfunction(L, equalsEntry);
    lua_setfield(L, -2, "__eq");
    lua_pushcfunction(L, collectEntry);
    lua_setfield(L, -2, "__gc");
    setRegistryEntry(L, sharedMetamethods);
    openLeafMembers(L);
}

}  // namespace luajit
