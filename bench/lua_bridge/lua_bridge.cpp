// Member access on host objects from Lua: our bridge (a registered class reached through
// reflection) side by side with a hand-written Lua C API userdata doing the same work, both with
// the trace compiler on. `x` is a leaf (reached through the FFI), `y` the same property through
// the bridge's C entries (the GuardedBridge rows). Each iteration runs a Lua loop of kLoop steps.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <cstdlib>
#include <cstring>
#include <string>

#include "lua/LuaJIT.hpp"

using kestrin::LuaJIT;
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/MemberMarks.hpp"
#include "support/RatioReporter.hpp"

namespace {

constexpr int kLoop = 10000;

const char* const kLoops = R"(
function readLoop(n) local s = 0 for i = 1, n do s = s + p.x end return s end
function writeLoop(n) for i = 1, n do p.x = i end end
function guardedReadLoop(n) local s = 0 for i = 1, n do s = s + p.y end return s end
function guardedWriteLoop(n) for i = 1, n do p.y = i end end
function callLoop(n) local s = 0 for i = 1, n do s = s + p:add(i, 1) end return s end
function nameLoop(n) local s = 0 for i = 1, n do s = s + #p.name end return s end
function labelLoop(n) local s = 0 for i = 1, n do s = s + #p.label end return s end
function childLoop(n) local c for i = 1, n do c = p:child() end return c.x end
function freshLoop(n) local s = 0 for i = 1, n do s = s + p:fresh().x end return s end
)";

class BenchPoint : public rt::Object {
    RT_CLASS(BenchPoint)
public:
    double get_x() const { return x_; }
    void set_x(double x) { x_ = x; }
    // The same as x, through the bridge's C entries only: not a leaf.
    double get_y() const { return x_; }
    void set_y(double y) { x_ = y; }
    double add(double a, double b) { return a + b; }
    // Text getters of both forms: one lends the string it keeps, one gives a copy.
    const rt::String& get_name() const { return name_; }
    rt::String get_label() const { return name_; }
    rt::Ref<BenchPoint> child() {
        if (!child_) child_ = rt::make<BenchPoint>();
        return child_;
    }
    // A new object of the same class every time: each is claimed on its first use.
    virtual rt::Ref<BenchPoint> fresh() { return rt::make<BenchPoint>(); }

private:
    double x_ = 1;
    rt::String name_ = "point";
    rt::Ref<BenchPoint> child_;
};

// The same object of a class used on the main thread only, as the display list is: every entry
// checks the thread.
class MainThreadPoint : public BenchPoint {
    RT_CLASS(MainThreadPoint)
};

// The same object of a class that declares it may be used from any thread: no check at all.
// BenchPoint, with no rule, belongs to its first user.
class AnyThreadPoint : public BenchPoint {
    RT_CLASS(AnyThreadPoint)
public:
    rt::Ref<BenchPoint> fresh() override { return rt::make<AnyThreadPoint>(); }
};

}  // namespace

RT_REGISTER(MainThreadPoint, "bench.MainThreadPoint",
            [](rt::ClassBuilder<MainThreadPoint>& b) { b.extends<BenchPoint>().threadUse(rt::ThreadUse::MainThread); });

RT_REGISTER(AnyThreadPoint, "bench.AnyThreadPoint",
            [](rt::ClassBuilder<AnyThreadPoint>& b) { b.extends<BenchPoint>().threadUse(rt::ThreadUse::AnyThread); });

RT_REGISTER(BenchPoint, "bench.BenchPoint", [](rt::ClassBuilder<BenchPoint>& b) {
    b.property<&BenchPoint::get_x, &BenchPoint::set_x>("x")
        .property<&BenchPoint::get_y, &BenchPoint::set_y>("y")
        .property<&BenchPoint::get_name>("name")
        .property<&BenchPoint::get_label>("label")
        .method<&BenchPoint::add>("add")
        .method<&BenchPoint::child>("child")
        .method<&BenchPoint::fresh>("fresh");
    rt::markLeaves(b.target(), {"x"});
});

namespace {

// --- our bridge

void runBridgeOn(benchmark::State& state, const char* loop, const rt::Ref<BenchPoint>& point) {
    auto vm = rt::make<LuaJIT>(rt::Dynamic());
    vm->loadLibs(rt::makeArray({"base"}));
    vm->setVars(rt::makeAnon({{"p", point}}));
    vm->execute(kLoops, "bench");
    auto args = rt::makeArray({kLoop});
    for (auto _ : state) benchmark::DoNotOptimize(vm->call(loop, args));
    state.SetItemsProcessed(state.iterations() * kLoop);
    vm->terminate();
}

void runBridge(benchmark::State& state, const char* loop) { runBridgeOn(state, loop, rt::make<BenchPoint>()); }
void runMainThreadBridge(benchmark::State& state, const char* loop) {
    runBridgeOn(state, loop, rt::make<MainThreadPoint>());
}
void runAnyThreadBridge(benchmark::State& state, const char* loop) {
    runBridgeOn(state, loop, rt::make<AnyThreadPoint>());
}

// --- baseline: the usual hand-written binding of the same object

struct RawPoint {
    double x = 1;
    std::string name = "point";
    int childRef = LUA_NOREF;  // registry slot of the child's userdata
};

RawPoint* rawSelf(lua_State* L) { return static_cast<RawPoint*>(luaL_checkudata(L, 1, "RawPoint")); }

int rawAdd(lua_State* L) {
    lua_pushnumber(L, luaL_checknumber(L, 2) + luaL_checknumber(L, 3));
    return 1;
}

RawPoint* pushRawPoint(lua_State* L) {
    auto* p = new (lua_newuserdata(L, sizeof(RawPoint))) RawPoint();
    luaL_getmetatable(L, "RawPoint");
    lua_setmetatable(L, -2);
    return p;
}

int rawGc(lua_State* L) {
    rawSelf(L)->~RawPoint();
    return 0;
}

int rawChild(lua_State* L) {
    RawPoint* p = rawSelf(L);
    if (p->childRef == LUA_NOREF) {
        pushRawPoint(L);
        p->childRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, p->childRef);
    return 1;
}

int rawFresh(lua_State* L) {
    rawSelf(L);
    pushRawPoint(L);
    return 1;
}

int rawIndex(lua_State* L) {
    RawPoint* p = rawSelf(L);
    const char* key = luaL_checkstring(L, 2);
    if (std::strcmp(key, "x") == 0) {
        lua_pushnumber(L, p->x);
        return 1;
    }
    if (std::strcmp(key, "name") == 0 || std::strcmp(key, "label") == 0) {
        lua_pushlstring(L, p->name.data(), p->name.size());
        return 1;
    }
    lua_getfield(L, lua_upvalueindex(1), key);  // methods
    return 1;
}

int rawNewIndex(lua_State* L) {
    RawPoint* p = rawSelf(L);
    const char* key = luaL_checkstring(L, 2);
    if (std::strcmp(key, "x") != 0) return luaL_error(L, "Invalid field:%s", key);
    p->x = luaL_checknumber(L, 3);
    return 0;
}

lua_State* makeBaseline() {
    lua_State* L = luaL_newstate();
    for (lua_CFunction open : {luaopen_base, luaopen_jit}) {
        lua_pushcfunction(L, open);
        lua_call(L, 0, 0);
    }
    luaL_newmetatable(L, "RawPoint");
    lua_newtable(L);
    lua_pushcfunction(L, rawAdd);
    lua_setfield(L, -2, "add");
    lua_pushcfunction(L, rawChild);
    lua_setfield(L, -2, "child");
    lua_pushcfunction(L, rawFresh);
    lua_setfield(L, -2, "fresh");
    lua_pushcclosure(L, rawIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, rawNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushcfunction(L, rawGc);
    lua_setfield(L, -2, "__gc");
    lua_pop(L, 1);
    pushRawPoint(L);
    lua_setglobal(L, "p");
    if (luaL_dostring(L, kLoops) != 0) std::abort();
    return L;
}

void runBaseline(benchmark::State& state, const char* loop) {
    lua_State* L = makeBaseline();
    for (auto _ : state) {
        lua_getglobal(L, loop);
        lua_pushinteger(L, kLoop);
        if (lua_pcall(L, 1, 1, 0) != 0) state.SkipWithError(lua_tostring(L, -1));
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations() * kLoop);
    lua_close(L);
}

void BM_PropertyRead_Bridge(benchmark::State& s) { runBridge(s, "readLoop"); }
void BM_PropertyRead_Baseline(benchmark::State& s) { runBaseline(s, "readLoop"); }
void BM_PropertyRead_MainThreadBridge(benchmark::State& s) { runMainThreadBridge(s, "readLoop"); }
void BM_PropertyWrite_Bridge(benchmark::State& s) { runBridge(s, "writeLoop"); }
void BM_PropertyWrite_MainThreadBridge(benchmark::State& s) { runMainThreadBridge(s, "writeLoop"); }
void BM_PropertyWrite_Baseline(benchmark::State& s) { runBaseline(s, "writeLoop"); }
void BM_PropertyRead_GuardedBridge(benchmark::State& s) { runBridge(s, "guardedReadLoop"); }
void BM_PropertyWrite_GuardedBridge(benchmark::State& s) { runBridge(s, "guardedWriteLoop"); }
void BM_MethodCall_Bridge(benchmark::State& s) { runBridge(s, "callLoop"); }
void BM_MethodCall_Baseline(benchmark::State& s) { runBaseline(s, "callLoop"); }
void BM_MethodCall_MainThreadBridge(benchmark::State& s) { runMainThreadBridge(s, "callLoop"); }
void BM_StringPropertyRead_Bridge(benchmark::State& s) { runBridge(s, "nameLoop"); }
void BM_StringPropertyRead_Baseline(benchmark::State& s) { runBaseline(s, "nameLoop"); }
void BM_StringPropertyCopyRead_Bridge(benchmark::State& s) { runBridge(s, "labelLoop"); }
void BM_StringPropertyCopyRead_Baseline(benchmark::State& s) { runBaseline(s, "labelLoop"); }
void BM_MethodReturningObject_Bridge(benchmark::State& s) { runBridge(s, "childLoop"); }
void BM_MethodReturningObject_Baseline(benchmark::State& s) { runBaseline(s, "childLoop"); }
void BM_PropertyRead_AnyThreadBridge(benchmark::State& s) { runAnyThreadBridge(s, "readLoop"); }
void BM_PropertyWrite_AnyThreadBridge(benchmark::State& s) { runAnyThreadBridge(s, "writeLoop"); }
void BM_MethodCall_AnyThreadBridge(benchmark::State& s) { runAnyThreadBridge(s, "callLoop"); }
void BM_NewObject_Bridge(benchmark::State& s) { runBridge(s, "freshLoop"); }
void BM_NewObject_AnyThreadBridge(benchmark::State& s) { runAnyThreadBridge(s, "freshLoop"); }
void BM_NewObject_Baseline(benchmark::State& s) { runBaseline(s, "freshLoop"); }

// A VM made and closed, with the base library: the page server makes one per request.
void BM_NewVm_Bridge(benchmark::State& state) {
    auto libs = rt::makeArray({"base"});
    for (auto _ : state) {
        auto vm = rt::make<LuaJIT>(rt::Dynamic());
        vm->loadLibs(libs);
        vm->terminate();
    }
}

void BM_NewVm_Baseline(benchmark::State& state) {
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        lua_pushcfunction(L, luaopen_base);
        lua_call(L, 0, 0);
        lua_close(L);
    }
}

BENCHMARK(BM_NewVm_Bridge);
BENCHMARK(BM_NewVm_Baseline);
BENCHMARK(BM_PropertyRead_Bridge);
BENCHMARK(BM_PropertyRead_MainThreadBridge);
BENCHMARK(BM_PropertyRead_GuardedBridge);
BENCHMARK(BM_PropertyRead_AnyThreadBridge);
BENCHMARK(BM_PropertyRead_Baseline);
BENCHMARK(BM_PropertyWrite_Bridge);
BENCHMARK(BM_PropertyWrite_MainThreadBridge);
BENCHMARK(BM_PropertyWrite_GuardedBridge);
BENCHMARK(BM_PropertyWrite_AnyThreadBridge);
BENCHMARK(BM_PropertyWrite_Baseline);
BENCHMARK(BM_MethodCall_Bridge);
BENCHMARK(BM_MethodCall_MainThreadBridge);
BENCHMARK(BM_MethodCall_AnyThreadBridge);
BENCHMARK(BM_MethodCall_Baseline);
BENCHMARK(BM_StringPropertyRead_Bridge);
BENCHMARK(BM_StringPropertyRead_Baseline);
BENCHMARK(BM_StringPropertyCopyRead_Bridge);
BENCHMARK(BM_StringPropertyCopyRead_Baseline);
BENCHMARK(BM_MethodReturningObject_Bridge);
BENCHMARK(BM_MethodReturningObject_Baseline);
BENCHMARK(BM_NewObject_Bridge);
BENCHMARK(BM_NewObject_AnyThreadBridge);
BENCHMARK(BM_NewObject_Baseline);

}  // namespace

// The bench lives outside the player's folder: point the module search at the built module.
int main(int argc, char** argv) {
    setenv("KESTRIN_MODULE_PATH", KESTRIN_MODULE_DIR, 0);
    return bench::runWithRatios(argc, argv);
}
