// Leaf members reached through the FFI answer as the bridge's C entries do: the same values,
// the same errors at the same lines, the same thread rule; and the FFI stays out of scripts' reach.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>

#include "LuaTestSupport.hpp"
#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/MemberMarks.hpp"

using namespace luatest;

namespace {

// `x` and `count` are leaves; `gx` and `gcount` the same properties through the C entries only.
class Knob : public rt::Object {
    RT_CLASS(Knob)
public:
    double get_x() const { return x_; }
    void set_x(double v) { x_ = v; }
    int get_count() const { return count_; }
    void set_count(int v) { count_ = v; }

private:
    double x_ = 0;
    int count_ = 0;
};

}  // namespace

RT_REGISTER(Knob, "lua.test.Knob", [](rt::ClassBuilder<Knob>& b) {
    b.threadUse(rt::ThreadUse::FirstUser)
        .property<&Knob::get_x, &Knob::set_x>("x")
        .property<&Knob::get_x, &Knob::set_x>("gx")
        .property<&Knob::get_count, &Knob::set_count>("count")
        .property<&Knob::get_count, &Knob::set_count>("gcount");
    rt::markLeaves(b.target(), {"x", "count"});
});

namespace {

struct LeafVm : TestVm {
    rt::Ref<Knob> knob = rt::make<Knob>();
    LeafVm() {
        vm->setVars(
            rt::makeAnon({{"o", knob}, {"make", fn(0, [](rt::Args) { return rt::Dynamic(rt::make<Knob>()); })}}));
    }
    // The script with X and COUNT naming the fast or the guarded members; the answer with the
    // guarded names read as the fast ones.
    std::string runAs(std::string script, bool fast) {
        script = std::regex_replace(script, std::regex("\\bX\\b"), fast ? "x" : "gx");
        script = std::regex_replace(script, std::regex("\\bCOUNT\\b"), fast ? "count" : "gcount");
        std::string answer = rt::toString(run(script)).str();
        answer = std::regex_replace(answer, std::regex("\\bgx\\b"), "x");
        return std::regex_replace(answer, std::regex("\\bgcount\\b"), "count");
    }
};

// "ok value" or "failed message" of the body, run often enough for its loop to be compiled.
std::string attempt(const std::string& body) {
    return "local function body() " + body +
           " end\n"
           "local answer\n"
           "for i = 1, 200 do\n"
           "  local ok, value = pcall(body)\n"
           "  answer = (ok and 'ok ' or 'failed ') .. tostring(value)\n"
           "end\n"
           "return answer";
}

TEST(LuaLeafMembers, AnswerAsTheCEntriesDo) {
    struct Case {
        const char* name;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"a number", "o.X = 2.5 return o.X", "ok 2.5"},
        {"an integer", "o.COUNT = 7 return o.COUNT + 1", "ok 8"},
        {"NaN kept", "o.X = 0/0 return o.X ~= o.X", "ok true"},
        {"a loop's sum", "local s = 0 for i = 1, 100 do o.X = i * 0.5 s = s + o.X end return s", "ok 2525"},
        {"NaN into an integer", "o.COUNT = 0/0 return o.COUNT", "ok "},
        {"an integer out of range", "o.COUNT = 2^40", "failed test:1: "},
        {"a fraction into an integer", "o.COUNT = 1.5 return o.COUNT", ""},
        {"text that is a number", "o.X = '4' return o.X", ""},
        {"text that is none", "o.X = 'four'", "failed test:1: "},
        {"nil", "o.X = nil", "failed test:1: "},
        {"a table", "o.X = {}", "failed test:1: "},
        {"a misspelt name", "return o.Xx", "failed test:1: "},
    };
    for (const Case& c : cases) {
        LeafVm fast, guarded;
        const std::string a = fast.runAs(attempt(c.body), true), b = guarded.runAs(attempt(c.body), false);
        EXPECT_EQ(a, b) << c.name;
        EXPECT_EQ(a.substr(0, c.expected.size()), c.expected) << c.name << ": " << a;
    }
}

TEST(LuaLeafMembers, ObjectsOfAnotherThreadAreRefusedAlike) {
    for (bool fast : {true, false}) {
        LeafVm t;
        t.runAs("o.X = 1", fast);  // the object is this thread's now
        std::string answer;
        std::thread([&] {
            answer = t.runAs(attempt("o.X = 2"), fast) + " / " + t.runAs(attempt("return o.X"), fast);
        }).join();
        EXPECT_EQ(answer,
                  "failed test:1: lua.test.Knob.x: this lua.test.Knob belongs to another thread / "
                  "failed test:1: lua.test.Knob.x: this lua.test.Knob belongs to another thread")
            << (fast ? "fast" : "guarded");
        EXPECT_EQ(t.knob->get_x(), 1);
    }
}

// A finalizer that runs after the object's own (it was made first) finds it released.
TEST(LuaLeafMembers, ReleasedObjectsAreRefusedAlike) {
    for (bool fast : {true, false}) {
        LeafVm t;
        const std::string answer = t.runAs(
            "do local p = newproxy(true) local k = make() k.X = 3 "
            "getmetatable(p).__gc = function() "
            "  local ok, read = pcall(function() return k.X end) "
            "  local ok2, wrote = pcall(function() k.X = 4 end) "
            "  seen = tostring(read) .. ' / ' .. tostring(wrote) end end "
            "collectgarbage() collectgarbage() return seen",
            fast);
        EXPECT_EQ(answer, "test:1: Host object released / test:1: Host object released") << (fast ? "fast" : "guarded");
    }
}

TEST(LuaLeafMembers, AStoppedVmEndsInACompiledLoopOfWrites) {
    LeafVm t;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        t.vm->terminate();
    });
    // The loop ends (a stop is no script error: nothing is reported), having written.
    t.runAs("local i = 0 while true do i = i + 1 o.X = i end", true);
    stopper.join();
    EXPECT_GT(t.knob->get_x(), 0);
}

// Neither the module nor anything the entries hold reaches a script: not by require (also once a
// 64-bit literal made the parser want the library), not from a hook that runs inside an entry,
// whose frames and functions the debug library does not show, nor from stack slots left behind.
TEST(LuaLeafMembers, ScriptsCannotReachTheFfi) {
    TestVm plain;  // one that never met a leaf member
    const std::string refused =
        rt::toString(plain.run("return select(2, pcall(loadstring('local n = 1LL return require(\"ffi\")')))")).str();
    EXPECT_NE(refused.find("module 'ffi' not found"), std::string::npos) << refused;
    LeafVm t;
    const std::string answer = t.runAs(
        "o.X = 1 local r1 = select(2, pcall(require, 'ffi')) "
        "local r2 = select(2, pcall(loadstring('local n = 1LL return require(\"ffi\")')))\n"
        "local reached = {}\n"
        "local function look(value) if type(value) == 'cdata' then reached[#reached + 1] = tostring(value) end end\n"
        "local function hook()\n"
        "  for level = 1, 8 do\n"
        "    local info = debug.getinfo(level, 'f')\n"
        "    if info and info.func then\n"
        "      for i = 1, 20 do local ok, name, value = pcall(debug.getupvalue, info.func, i) if ok then look(value) "
        "end end\n"
        "    end\n"
        "    for i = 1, 60 do local ok, name, value = pcall(debug.getlocal, level, i) if ok then look(value) end end\n"
        "  end\n"
        "end\n"
        "debug.sethook(hook, 'crl', 1)\n"
        "for i = 1, 50 do o.X = i local v = o.X o.COUNT = i end\n"
        "debug.sethook()\n"
        "return r1:match(\"module 'ffi' not found\") and r2:match(\"module 'ffi' not found\") and #reached .. ''",
        true);
    EXPECT_EQ(answer, "0");
}

}  // namespace
