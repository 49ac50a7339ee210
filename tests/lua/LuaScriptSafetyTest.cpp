// What a script can do to the bridge with the debug library, chunk loading, coroutines,
// finalizers and recursion through the host: each attempt on the bridge's own objects fails with
// its error, and the VM goes on working.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "LuaTestSupport.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/LazyRecord.hpp"

using namespace luatest;

namespace {

// One row of a case table: the body runs as a function inside pcall, and the case passes when
// `expected` appears anywhere in the text gathered from its result, the handler messages new to it
// and the traced lines; `name` only labels failures.
struct Case {
    const char* name;
    const char* body;  // a function body; its result or its error is what counts
    const char* expected;  // contained in that result's text
};

// Each test gets its own VM and scratch directory, but all cases of one test share that VM, so a
// case that leaves the bridge broken fails its own health check and every later case of that test.
class LuaScriptSafetyTest : public ::testing::Test {
protected:
    // The globals set here are the host values the cases reach; the scratch directory only has to
    // exist once scripts run, which is after SetUp.
    void SetUp() override {
        // call(f, ...) calls the Lua function f from the host, so f runs inside a host callback.
        auto call = fn(rt::Function::kVariadic, [](rt::Args a) {
            // The first argument is the function, the rest are its arguments; the size check keeps
            // a call with no arguments from taking size() - 1 of zero, which would wrap to the
            // largest size_t.
            return rt::callFunction(rt::arg(a, 0), rt::Args(a.data() + 1, a.size() > 0 ? a.size() - 1 : 0));
        });
        // Returns its one argument as it came; it is both a plain host function for the debug
        // library to try and the binding's `new`.
        auto echo = fn(1, [](rt::Args a) { return rt::arg(a, 0); });
        // The count of 1 is part of the health check's sum: p.add(1, 2) = 3, p.count = 1, echo(4)
        // = 4 and the loaded chunk gives 1, so 3 + 1 + 4 + 1 = 9; a case that changes p.count must
        // put 1 back.
        auto probe = rt::make<Probe>(1);
        // A class binding {_, new} and a lazy table: their metatables are the script's to read.
        auto binding = rt::makeAnon({{"_", rt::Dynamic(probe->getClass())}, {"new", echo}});
        // The maker gives a record with the one field a = 1; a case calls the lazy table's
        // metamethods __index, __fill and __next on values that are not that table.
        auto lazy = rt::make<rt::LazyRecord>([] { return rt::makeAnon({{"a", 1}}); });
        t.vm->setVars(rt::makeAnon({{"p", probe},
                                    {"binding", binding},
                                    {"lazy", rt::Dynamic(lazy)},
                                    {"class", rt::Dynamic(probe->getClass())},
                                    {"call", call},
                                    {"echo", echo},
                                    {"scratch", rt::String(scratch_.string())}}));
        std::filesystem::create_directories(scratch_);
    }
    // Removes the files the loadfile, dofile and require cases wrote, along with the directory
    // itself.
    void TearDown() override { std::filesystem::remove_all(scratch_); }

    // A failure inside a host callback goes to the VM's error handler (or is traced when the VM
    // cannot take it), and the callback gives nil: its message is looked for there too.
    void expectCases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            TraceCapture traced;
            // Taken before the run, so only the messages this case produced are appended to its
            // text.
            const size_t reported = t.errors.messages().size();
            // On success pcall's second result is the body's first return, on failure the error,
            // so either way tostring(e) is the text checked; a body that returns nothing gives
            // "nil".
            const std::string chunk =
                std::string("local ok, e = pcall(function()\n") + c.body + "\nend) return tostring(e)";
            std::string got = rt::toString(t.run(chunk)).str();
            const std::vector<std::string> messages = t.errors.messages();
            // A host callback that fails gives nil to the script, so its message would be missing
            // from `got` without the handler messages and traced lines appended here.
            for (size_t i = reported; i < messages.size(); ++i) got += "\n" + messages[i];
            for (const std::string& line : traced.lines()) got += "\n" + line;
            // Expected texts are substrings, so a case may name only the stable part of a message,
            // as the upvaluejoin case does with "Lua function expected".
            EXPECT_NE(got.find(c.expected), std::string::npos) << c.name << " gave: " << got;
            // Still usable: members, host functions and text chunks as before.
            EXPECT_TRUE(rt::equals(t.run("return p.add(1, 2) + p.count + echo(4) + loadstring('return 1')()"), 9))
                << c.name;
        }
    }

    // The process id in the name keeps test processes that run at the same time from sharing, and
    // removing, one directory.
    std::filesystem::path scratch_ =
        std::filesystem::temp_directory_path() / ("lua_safety_" + std::to_string(::getpid()));
    TestVm t;
};

// C closures keep their upvalues: a host function's box, a bound method's binding.
TEST_F(LuaScriptSafetyTest, UpvaluesOfCFunctionsAreOutOfReach) {
    // The bound-method cases call the function after the refused change and a collection, so a
    // refusal that still altered a box would fail there; the last case shows Lua closures still
    // take new upvalues: 41 + 1 = 42.
    expectCases({
        {"setupvalue on a host function", "debug.setupvalue(echo, 1, 'x') return echo(1)",
         "Lua function expected, got C function"},
        {"getupvalue on a host function", "return debug.getupvalue(echo, 1)", "Lua function expected, got C function"},
        {"setupvalue on a bound method", "local f = p.add debug.setupvalue(f, 2, nil) collectgarbage() return f(1, 2)",
         "Lua function expected, got C function"},
        {"getupvalue on a bound method", "return debug.getupvalue(p.add, 1)", "Lua function expected, got C function"},
        {"upvalueid", "return debug.upvalueid(p.add, 1)", "Lua function expected, got C function"},
        {"upvaluejoin", "local x local function f() return x end debug.upvaluejoin(f, 1, echo, 1)",
         "Lua function expected"},
        {"a library's C closure", "local it = string.gmatch('a', '.') debug.setupvalue(it, 1, 5) return it()",
         "Lua function expected, got C function"},
        {"Lua functions still",
         "local x = 1 local function f() return x end debug.setupvalue(f, 1, 41) "
         "return select(2, debug.getupvalue(f, 1)) + 1",
         "42"},
    });
}

// Host objects keep their metatable and environment, which hold the class's members.
TEST_F(LuaScriptSafetyTest, HostObjectsKeepTheirMetatableAndEnvironment) {
    // Both forms of getmetatable give the class name text instead of a table. The lazy case traces
    // as m.__index(5, 'a') and m.__index({}, 'a') giving nil each, __fill(p) giving no values
    // (select('#') is 0), and __next(p) raising, hence "nilnil0bad argument #1".
    expectCases({
        // the metatable shows the class's name, as getmetatable gives it
        {"getmetatable", "return debug.getmetatable(p) .. ' ' .. getmetatable(p)", "lua.test.Probe lua.test.Probe"},
        {"getmetatable of a class object",
         "return type(debug.getmetatable(class)) .. tostring(debug.getmetatable(class) == getmetatable(class))",
         "stringtrue"},
        {"setmetatable of another class", "debug.setmetatable(p, debug.getmetatable(class))",
         "cannot change a protected metatable"},
        {"setmetatable to a table", "debug.setmetatable(p, {__index = function() return 1 end})",
         "cannot change a protected metatable"},
        {"setmetatable to nil", "debug.setmetatable(p, nil)", "cannot change a protected metatable"},
        {"getfenv", "return debug.getfenv(p)", "host objects keep their environment"},
        {"setfenv", "debug.setfenv(p, {count = newproxy()}) return p.count", "host objects keep their environment"},
        {"setfenv of a host function", "debug.setfenv(echo, {})", "Lua function expected, got C function"},
        {"the registry", "return debug.getregistry()", "debug.getregistry is not available"},
        {"a binding's __index on a number", "return getmetatable(binding).__index(5, 'MAX')",
         "table expected, got number"},
        {"a binding's __index on a userdata", "return getmetatable(binding).__index(newproxy(), 'MAX')",
         "table expected"},
        {"a lazy table's metamethods on others",
         "local m = getmetatable(lazy) return tostring(m.__index(5, 'a')) .. tostring(m.__index({}, 'a')) .. "
         "select('#', m.__fill(p)) .. select(2, pcall(m.__next, p))",
         "nilnil0bad argument #1"},
        {"tables and strings still",
         "return debug.getmetatable(setmetatable({}, {k = 'v'})).k .. type(debug.getmetatable('').__index)", "vtable"},
        {"userdata of the script still",
         "local u = newproxy(true) debug.setmetatable(u, {n = 'mine'}) return debug.getmetatable(u).n", "mine"},
    });
}

// Inside host callbacks, the frames of C functions give neither their functions nor their slots.
TEST_F(LuaScriptSafetyTest, FramesOfCFunctionsKeepTheirFunctionsAndSlots) {
    // `call` puts the Lua function under a host callback, so the levels walked include C frames.
    // In the hook case the hook is set inside a callback and then fires around p.add and echo: x =
    // 3 + 3 = 6, and n > 0 adds " hooked " before the traceback text.
    expectCases({
        {"getinfo func",
         "return call(function() for level = 1, 30 do local info = debug.getinfo(level, 'Sf') "
         "if info and info.what == 'C' and info.func then return 'got one' end end return 'none' end)",
         "none"},
        {"getinfo func of a thread",
         "local co = coroutine.create(function() coroutine.yield() end) coroutine.resume(co) "
         "for level = 0, 5 do local info = debug.getinfo(co, level, 'Sf') if info and info.what == 'C' and info.func "
         "then "
         "return 'got one' end end return 'none'",
         "none"},
        {"getinfo with the C API's option", "return debug.getinfo(1, '>S')", "invalid option"},
        {"getlocal",
         "return call(function() for level = 1, 30 do local info = debug.getinfo(level, 'S') "
         "if info and info.what == 'C' and debug.getlocal(level, 1) ~= nil then return 'got one' end end return 'none' "
         "end)",
         "none"},
        {"setlocal",
         "return call(function() for level = 1, 30 do local info = debug.getinfo(level, 'S') "
         "if info and info.what == 'C' then return debug.setlocal(level, 1, nil) end end end)",
         "cannot change a local of a C function"},
        {"Lua frames still",
         "local mark = 'here' local name, value = debug.getlocal(1, 1) debug.setlocal(1, 1, 'there') "
         "return name .. value .. mark .. type(debug.getinfo(1, 'f').func)",
         "markheretherefunction"},
        {"traceback and hooks inside callbacks",
         "local n = 0 call(function() debug.sethook(function() n = n + 1 collectgarbage('step') end, 'crl') end) "
         "local x = p.add(1, 2) + echo(3) debug.sethook() return x .. (n > 0 and ' hooked ' or '') .. "
         "debug.traceback('tb')",
         "6 hooked tb"},
    });
}

// LuaJIT does not verify bytecode: scripts load text only, by every way there is.
TEST_F(LuaScriptSafetyTest, BinaryChunksAreRefused) {
    // The same binary chunk goes through every loader, and each refuses it in its own words:
    // string loads name the binary chunk, a reader, a file or mode 'b' gives "wrong mode", and a
    // chunk after a shebang line gives "malformed bytecode". The text-file case sums 40 + 40 - 38
    // + 40 = 82.
    expectCases({
        {"load", "return select(2, load(string.dump(function() end)))", "attempt to load a binary chunk"},
        {"load with mode b", "return select(2, load(string.dump(function() end), 'x', 'b'))",
         "attempt to load a binary chunk"},
        {"loadstring", "return select(2, loadstring(string.dump(function() end)))", "attempt to load a binary chunk"},
        {"load from a reader",
         "local s = string.dump(function() end) "
         "return select(2, load(function() local r = s s = nil return r end))",
         "wrong mode"},
        {"load after a shebang line", "return select(2, loadstring('#!x\\n' .. string.dump(function() end)))",
         "malformed bytecode"},
        {"text under mode b", "return select(2, load('return 1', 'x', 'b'))", "wrong mode"},
        {"loadfile",
         "local f = io.open(scratch .. '/b.lua', 'wb') f:write(string.dump(function() end)) f:close() "
         "return select(2, loadfile(scratch .. '/b.lua'))",
         "wrong mode"},
        {"dofile",
         "local f = io.open(scratch .. '/b.lua', 'wb') f:write(string.dump(function() end)) f:close() "
         "return dofile(scratch .. '/b.lua')",
         "wrong mode"},
        {"require",
         "local f = io.open(scratch .. '/bmod.lua', 'wb') f:write(string.dump(function() end)) f:close() "
         "package.path = scratch .. '/?.lua' return require('bmod')",
         "error loading module 'bmod'"},
        {"require with a searchpath of the script's",
         "local keep = package.searchpath package.searchpath = function() return {} end "
         "local ok, e = pcall(require, 'nomod') package.searchpath = keep return e",
         "gave no file name"},
        {"text files still",
         "local f = io.open(scratch .. '/t.lua', 'w') f:write('return 40') f:close() "
         "package.path = scratch .. '/?.lua' return loadfile(scratch .. '/t.lua')() + dofile(scratch .. '/t.lua') - 38 "
         "+ require('t')",
         "82"},
        {"string.buffer's decode",
         "local b = require('string.buffer') return pcall(b.decode, b.encode({1})) or b.new():set('x'):decode()",
         "string.buffer cannot decode"},
        {"string.buffer still",
         "local b = require('string.buffer') return b.new():put('a', 1):tostring() .. #b.encode({1})", "a1"},
        {"the compiler's internals", "return require('jit.util')", "module 'jit.util' not found"},
        {"ffi", "return require('ffi')", "module 'ffi' not found"},
    });
}

// Coroutines, finalizers and recursion across host calls, wrong selves and many arguments.
TEST_F(LuaScriptSafetyTest, CallsAcrossTheBridgeFailCleanly) {
    // The finalizer case starts from p.count = 1, so its one increment makes 2, then it writes 1
    // back for the health check. The many-arguments case passes 7000 values and echo returns the
    // first, 1. The string.rep case would need 'xx' times 2^30, which is 2^31 bytes.
    expectCases({
        {"yield across a host call",
         "local co = coroutine.create(function() return call(function() coroutine.yield(1) end) end) "
         "return select(2, coroutine.resume(co))",
         "attempt to yield across"},
        {"resume the caller from a callback",
         "local co co = coroutine.create(function() return call(function() return select(2, coroutine.resume(co)) end) "
         "end) "
         "return select(2, coroutine.resume(co))",
         "cannot resume running coroutine"},
        {"resume another from a callback",
         "local co = coroutine.create(function() coroutine.yield(1) return 2 end) coroutine.resume(co) "
         "return call(function() return select(2, coroutine.resume(co)) end)",
         "2"},
        {"deep recursion through the host", "local function r(n) return call(r, n + 1) end return r(1)",
         "C stack overflow"},
        {"a finalizer that collects and calls the host",
         "local u = newproxy(true) getmetatable(u).__gc = function() collectgarbage('collect') collectgarbage('step') "
         "p.count = p.count + 1 call(collectgarbage) end u = nil collectgarbage() collectgarbage() "
         "local count = p.count p.count = 1 return count",
         "2"},
        {"collect inside a callback", "return call(function() collectgarbage('collect') return p.count end) - 1", "0"},
        // a bound method keeps its object: what comes first is an argument
        {"a method with another object as self", "return p.add(class, 1, 2)", "1"},
        {"a method with nil as self", "return p.add(nil, 1)", "1"},
        {"a host call with many arguments", "local t = {} for i = 1, 7000 do t[i] = i end return echo(unpack(t))", "1"},
        {"tostring and index that raise, passed to the host",
         "local t = setmetatable({}, {__tostring = error, __index = error}) return type(echo(t))", "table"},
        {"string.rep past the largest string", "return string.rep('xx', 2^30)", "not enough memory"},
    });
}

}  // namespace
