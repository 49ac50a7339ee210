#include "LuaCalls.hpp"

#include <string>

#include "LuaChildProcesses.hpp"
#include "LuaChunkLoading.hpp"
#include "LuaDebugGuard.hpp"
#include "LuaExtensionModules.hpp"
#include "LuaFifoOpens.hpp"
#include "LuaFunctions.hpp"
#include "LuaInputReads.hpp"
#include "LuaLeafMembers.hpp"
#include "LuaModuleSearch.hpp"
#include "LuaProtect.hpp"
#include "LuaStopHook.hpp"
#include "LuaStreamWrites.hpp"
#include "LuaTraceback.hpp"
#include "LuaValues.hpp"
#include "LuaVm.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Error.hpp"

namespace luajit {

namespace {

// The job of one protected call; the body finds it as its one light userdata argument.
template <class Job>
Job& jobOf(lua_State* L) {
    auto* job = static_cast<Job*>(lua_touserdata(L, 1));
    lua_pop(L, 1);
    return *job;
}

struct Library {
    const char* name;
    lua_CFunction open;
};

constexpr Library kLibraries[] = {
    {"base", luaopen_base}, {"debug", luaopen_debug},     {"io", luaopen_io},         {"math", luaopen_math},
    {"os", luaopen_os},     {"package", luaopen_package}, {"string", luaopen_string}, {"table", luaopen_table},
    {"bit", luaopen_bit},   {"jit", luaopen_jit},
};

// What scripts must not do with a library (see the guards' headers), taken away as it opens.
void guardLibrary(lua_State* L, lua_CFunction open, int table) {
    if (open == luaopen_base) {
        noteLibraryType(L, table);
        loadTextOnly(L, table);
    } else if (open == luaopen_package) {
        requireTextOnly(L, table);
        stopAwareModuleSearch(L, table);
    } else if (open == luaopen_string) {
        guardStringBuffer(L);
    } else if (open == luaopen_io) {
        stopAwareInputReads(L, table);
        stopAwarePipes(L, table);
        stopAwareFifoOpens(L, table);
        numbersWrittenAsText(L, table);
    } else if (open == luaopen_os) {
        stopAwareExecute(L, table);
    } else if (open == luaopen_debug) {
        keepStopHookThroughSethook(L, table);
        guardDebugLibrary(L, table);
    }
}

struct LibsJob {
    std::vector<const Library*> libraries;
};

int loadLibsBody(lua_State* L) {
    auto& job = jobOf<LibsJob>(L);
    // No collection steps while they open: everything they make stays.
    lua_gc(L, LUA_GCSTOP, 0);
    for (const Library* library : job.libraries) {
        lua_pushcfunction(L, library->open);
        lua_pushstring(L, library->name);
        lua_call(L, 1, 1);
        if (lua_istable(L, -1)) guardLibrary(L, library->open, lua_gettop(L));
        lua_pop(L, 1);
    }
    // A fresh state holds its libraries and little else: a collection now would mark them all
    // and free next to nothing. The first one waits until the heap has doubled, as every later
    // one does after a cycle.
    lua_gc(L, LUA_GCRESTART, -1);
    return 0;
}

struct ContextJob {
    std::vector<std::pair<rt::String, rt::Dynamic>> globals;
};

int loadContextBody(lua_State* L) {
    auto& job = jobOf<ContextJob>(L);
    LuaVm& vm = LuaVm::of(L);
    for (const auto& global : job.globals) {
        int n = guardedIn(L, vm, [&](LuaVm&) {
            lua_pushlstring(L, global.first.data(), global.first.length());
            pushValue(L, vm, global.second);
            return 0;
        });
        if (n < 0) return lua_error(L);
        lua_settable(L, LUA_GLOBALSINDEX);
    }
    return 0;
}

// Pushes the arguments, calls the function below them and converts its first result.
struct CallJob {
    rt::Args args;
    rt::Dynamic result;
};

int callAndConvert(lua_State* L, CallJob& job) {
    LuaVm& vm = LuaVm::of(L);
    // Under the function: notes the Lua frames of an error that nothing in Lua catches.
    pushTracebackHandler(L);
    lua_insert(L, -2);
    const int handler = lua_gettop(L) - 1;
    int n = guardedIn(L, vm, [&](LuaVm&) {
        luaL_checkstack(L, int(job.args.size()) + 4, "too many arguments");
        for (const rt::Dynamic& arg : job.args) pushValue(L, vm, arg);
        return 0;
    });
    if (n < 0) return lua_error(L);
    if (lua_pcall(L, int(job.args.size()), 1, handler) != 0) return lua_error(L);
    n = guardedIn(L, vm, [&](LuaVm&) {
        job.result = toHost(L, vm, -1);
        return 0;
    });
    return n < 0 ? lua_error(L) : 0;
}

struct ExecuteJob : CallJob {
    const rt::String* script;
    const rt::String* chunkName;
};

// The one binary chunk is the host's bootstrap, dumped by this build: the first chunk of its VM,
// under this name. Scripts run after it, as text.
constexpr char kBootstrapChunkName[] = "system";

int loadChunk(lua_State* L, const ExecuteJob& job) {
    const rt::String& script = *job.script;
    // "@name" makes positions read "name:line:", as a file's would.
    std::string name = job.chunkName->isNull() ? script.str() : "@" + job.chunkName->str();
    const bool bootstrap = LuaVm::of(L).takeFirstChunk() && *job.chunkName == kBootstrapChunkName;
    return loadHostChunk(L, script.data(), script.length(), name.c_str(), bootstrap);
}

int executeBody(lua_State* L) {
    auto& job = jobOf<ExecuteJob>(L);
    if (loadChunk(L, job) != 0) return lua_error(L);
    return callAndConvert(L, job);
}

// Raises its first argument; stands in for a missing global "error" (a VM without the base library).
int raiseArgument(lua_State* L) {
    lua_settop(L, 1);
    return lua_error(L);
}

struct GlobalCallJob : CallJob {
    const rt::String* name;
};

int callGlobalBody(lua_State* L) {
    auto& job = jobOf<GlobalCallJob>(L);
    lua_pushlstring(L, job.name->data(), job.name->length());
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1) && *job.name == "error") {
        lua_pop(L, 1);
        lua_pushcfunction(L, raiseArgument);
    }
    return callAndConvert(L, job);
}

struct ReferenceCallJob : CallJob {
    int ref;
};

int callReferenceBody(lua_State* L) {
    auto& job = jobOf<ReferenceCallJob>(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, job.ref);
    return callAndConvert(L, job);
}

const Library* findLibrary(const rt::String& name) {
    for (const Library& library : kLibraries)
        if (name == library.name) return &library;
    return nullptr;
}

}  // namespace

void loadLibs(LuaVm& vm, const std::vector<rt::String>& names) {
    LibsJob job;
    for (const rt::String& name : names) {
        const Library* library = findLibrary(name);
        if (!library) rt::throwError(rt::String("Unknown Lua library: ") + rt::toString(rt::Dynamic(name)));
        job.libraries.push_back(library);
    }
    vm.protectedRun(loadLibsBody, &job);
}

void loadContext(LuaVm& vm, const rt::Dynamic& vars) {
    ContextJob job;
    if (auto* record = vars.as<rt::Anon>()) {
        job.globals = record->fields();
    } else if (rt::Object* object = vars.asObject()) {
        for (const rt::String& name : object->fieldNames())
            job.globals.emplace_back(name, object->getField(name, true));
    } else if (!vars.isNull()) {
        rt::throwError(rt::String("Lua globals must be given as a record"));
    }
    vm.protectedRun(loadContextBody, &job);
}

rt::Dynamic execute(LuaVm& vm, const rt::String& script, const rt::String& chunkName) {
    ExecuteJob job;
    const rt::String text = script.isNull() ? rt::String("") : script;  // no text runs as an empty chunk
    job.script = &text;
    job.chunkName = &chunkName;
    return vm.protectedRun(executeBody, &job) ? job.result : rt::Dynamic();
}

rt::Dynamic callGlobal(LuaVm& vm, const rt::String& name, rt::Args args) {
    GlobalCallJob job;
    job.args = args;
    job.name = &name;
    return vm.protectedRun(callGlobalBody, &job) ? job.result : rt::Dynamic();
}

rt::Dynamic callReference(LuaVm& vm, const LuaFunctionRef& function, rt::Args args) {
    if (&function.vm() != &vm) rt::throwError(rt::String("Lua function of another VM"));
    ReferenceCallJob job;
    job.args = args;
    job.ref = function.ref();
    return vm.protectedRun(callReferenceBody, &job, LuaVm::Failure::toCaller) ? job.result : rt::Dynamic();
}

}  // namespace luajit
