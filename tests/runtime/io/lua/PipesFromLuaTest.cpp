// The io library's pipes and commands (io.popen, os.execute) and its line reads of a FIFO: what
// a script gets is the library's, and a stop ends the waits for a child that never ends without
// leaving it behind, as a zombie or a descriptor.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio_ext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "lua/LuaJIT.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/io/IoTestSupport.hpp"
#include "support/WaitUntil.hpp"

using kestrin::LuaJIT;
using namespace rt;

namespace {

int openDescriptors() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

class PipeVm : public iotest::TempDir {
protected:
    // Runs `chunk` in a fresh VM with `dir` set; stops the VM `stopAfterMs` in (< 0: never).
    std::string run(const std::string& chunk, int stopAfterMs = -1) {
        auto errors = makeArray();
        auto vm = make<LuaJIT>(makeFunction(1, [errors](Args a) {
            errors->push(arg(a, 0));
            return Dynamic();
        }));
        vm->loadLibs(makeArray({"base", "string", "table", "io", "os", "package"}));
        auto globals = make<Anon>();
        globals->set("dir", String(dir_));
        vm->setVars(globals);
        // The stop comes `stopAfterMs` in, unless the chunk has returned by then.
        std::mutex lock;
        std::condition_variable returned;
        bool done = false;
        std::thread stopper;
        if (stopAfterMs >= 0)
            stopper = std::thread([&, vm, stopAfterMs] {
                std::unique_lock<std::mutex> g(lock);
                if (!returned.wait_for(g, std::chrono::milliseconds(stopAfterMs), [&] { return done; }))
                    vm->interrupt();
            });
        const Dynamic result = vm->execute(String(chunk.c_str()), String("pipes"));
        {
            std::lock_guard<std::mutex> g(lock);
            done = true;
        }
        returned.notify_all();
        if (stopper.joinable()) stopper.join();
        return errors->length() ? "error: " + toString(errors->get(0)).str() : toString(result).str();
    }
};

struct ReadCase {
    const char* chunk;
    const char* expected;
};

TEST_F(PipeVm, ScriptsGetWhatTheLibraryGives) {
    const ReadCase cases[] = {
        {"return tostring(io.popen('exit 3'):close())", "true"},
        {"local p = io.popen('echo hi') return p:read('a') .. tostring(p:read('a')) .. tostring(p:read('l'))",
         "hi\nnil"},
        {"return os.execute('exit 3')", "768"},
        {"return os.execute()", "1"},
        {"return table.concat({tostring(io.popen('true', 'x'))}, ' ')", "nil"},
        {"local _, e, n = io.popen('true', 'x') return e .. ' ' .. n", "true: Invalid argument 22"},
        {"local t = {} for l in io.popen([[printf 'a\\nb\\n\\nc']]):lines() do t[#t + 1] = '[' .. l .. ']' end return "
         "table.concat(t)",
         "[a][b][][c]"},
        {"local p = io.popen([[printf 'x y\\n12 rest']]) local a, b, c = p:read('l', 'n', 'a') return a .. '|' .. b .. "
         "'|' .. c",
         "x y|12| rest"},
        {"local p = io.popen('cat > ' .. dir .. '/fed', 'w') p:write('fed ', 42) p:close()"
         " local f = io.open(dir .. '/fed') local s = f:read('a') f:close() return s",
         "fed 42"},
        {"return io.type(io.popen('true')) .. tostring(io.popen('kill -9 $$'):close())", "filetrue"},
        // a FIFO is read by the bridge's own line reads
        {"os.execute('mkfifo ' .. dir .. '/lines') os.execute([[printf 'one\\ntwo\\n\\nthree\\nlast' > ]] .. dir .. "
         "'/lines &')"
         " local f = io.open(dir .. '/lines') local a, b, c = f:read('l', '*L', 'l') local t = {a, b, c}"
         " for l in f:lines() do t[#t + 1] = l end t[#t + 1] = tostring(f:read('l')) f:close() return table.concat(t, "
         "'|')",
         "one|two\n||three|last|nil"},
        {"os.execute('mkfifo ' .. dir .. '/end') os.execute([[printf 'a\\nb' > ]] .. dir .. '/end &')"
         " local t = {} for l in io.lines(dir .. '/end') do t[#t + 1] = l end return table.concat(t, '|')",
         "a|b"},
        // every read form of a FIFO, and a FIFO as the default input and output
        {"os.execute('mkfifo ' .. dir .. '/forms') os.execute([[printf '12 abc\\ndefgh' > ]] .. dir .. '/forms &')"
         " local f = io.open(dir .. '/forms') local n, s, l, a = f:read('n', 3, 'l', 'a')"
         " return n .. '|' .. s .. '|' .. l .. '|' .. a .. '|' .. tostring(f:read(1)) .. io.type(f) .. "
         "tostring(f:close())",
         "12| ab|c|defgh|nilfiletrue"},
        {"os.execute('mkfifo ' .. dir .. '/in') os.execute([[printf 'x\\ny' > ]] .. dir .. '/in &')"
         " io.input(dir .. '/in') local a, b = io.read('l'), io.read('a') io.input():close() return a .. '|' .. b",
         "x|y"},
        {"os.execute('mkfifo ' .. dir .. '/out ' .. dir .. '/out2') local p = io.popen('cat ' .. dir .. '/out ' .. dir "
         ".. '/out2')"
         " local w = io.open(dir .. '/out', 'w') w:write('sent ', 7) w:close()"
         " io.output(dir .. '/out2') io.write('again') io.close() return p:read('a')",
         "sent 7again"},
        {"os.execute('mkfifo ' .. dir .. '/both') local f = io.open(dir .. '/both', 'r+') f:write('to self\\n') "
         "f:flush()"
         " local _, e, n = f:seek('set', 0) return f:read('l') .. '|' .. e .. ' ' .. n",
         "to self|Illegal seek 29"},
        {"os.execute('mkfifo ' .. dir .. '/chunk') os.execute([[printf 'return 40 + 2' > ]] .. dir .. '/chunk &')"
         " local a = dofile(dir .. '/chunk') os.execute([[printf 'return x' > ]] .. dir .. '/chunk &')"
         " return a .. '|' .. loadfile(dir .. '/chunk', 't', {x = 'env'})()",
         "42|env"},
    };
    for (const ReadCase& c : cases) EXPECT_EQ(run(c.chunk), c.expected) << c.chunk;
}

// A stop ends each wait for a child that never ends: the child is ended and reaped (this process
// is its parent, so a zombie would still answer a signal), and no descriptor stays open.
TEST_F(PipeVm, AStopEndsTheWaitsForAChildAndLeavesNothingBehind) {
    const char* waits[] = {
        "io.popen('echo $$ > ' .. dir .. '/pid; exec sleep 3600'):close()",
        "io.popen('echo $$ > ' .. dir .. '/pid; exec sleep 3600'):read('a')",
        "io.popen('echo $$ > ' .. dir .. '/pid; exec sleep 3600'):lines()()",
        "local p = io.popen('echo $$ > ' .. dir .. '/pid; exec sleep 3600', 'w') while true do "
        "p:write(('x'):rep(65536)) end",
        "os.execute('echo $$ > ' .. dir .. '/pid; exec sleep 3600')",
        // left open, for the collector at the state's close
        "child = io.popen('echo $$ > ' .. dir .. '/pid; exec sleep 3600') while true do end",
    };
    for (const char* wait : waits) {
        const int before = openDescriptors();
        EXPECT_EQ(run(wait, 300), "error: Lua VM stopped") << wait;
        pid_t child = 0;
        std::ifstream(dir_ + "/pid") >> child;
        ASSERT_GT(child, 0) << wait;
        EXPECT_NE(::kill(child, 0), 0) << wait;
        EXPECT_EQ(openDescriptors(), before) << wait;
        std::filesystem::remove(dir_ + "/pid");
    }
}

int threadsNow() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// A FIFO whose other end never comes, or never reads or writes: a stop ends each open, read,
// write and chunk load, and leaves neither a descriptor nor the thread that waited for the open.
TEST_F(PipeVm, AStopEndsTheWaitsOfAFifo) {
    ASSERT_EQ(::mkfifo((dir_ + "/silent").c_str(), 0600), 0);
    const std::string writer = "local w = io.open(dir .. '/silent', 'r+') local f = io.open(dir .. '/silent')";
    const std::string waits[] = {
        "io.open(dir .. '/silent')",
        "io.open(dir .. '/silent', 'w')",
        "for l in io.lines(dir .. '/silent') do end",
        "io.input(dir .. '/silent')",
        "io.output(dir .. '/silent')",
        writer + " f:read('n')",
        writer + " f:read(5)",
        writer + " f:read('a')",
        writer + " f:read('l')",
        writer + " w:write('12') w:flush() f:read('n')",
        writer + " w:write('ab') w:flush() f:read('a')",
        writer + " w:write('ab') w:flush() f:lines()()",
        writer + " while true do w:write(('x'):rep(65536)) end",
        "dofile(dir .. '/silent')",
        writer + " w:write('return 1') w:flush() loadfile(dir .. '/silent')",
    };
    run("return 1");  // the library's first use may keep what it made
    const int descriptors = openDescriptors(), threads = threadsNow();
    for (const std::string& wait : waits) {
        EXPECT_EQ(run(wait, 300), "error: Lua VM stopped") << wait;
        EXPECT_EQ(openDescriptors(), descriptors) << wait;
        testsupport::waitUntil([&] { return threadsNow() <= threads; }, std::chrono::seconds(5), "the threads to end");
        EXPECT_EQ(threadsNow(), threads) << wait;
    }
}

// A command run from a player that holds its terminal reads and sets that terminal: it is not
// put in a background group, where reading it would stop it (SIGTTIN) for ever.
TEST_F(PipeVm, ACommandReadsTheTerminalThePlayerHolds) {
    int terminal = -1;
    const pid_t player = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(player, 0);
    if (player == 0) {
        const std::string got =
            run("os.execute('stty -echo; head -c 3 /dev/tty > ' .. dir .. '/got')"
                " local f = io.open(dir .. '/got') local s = f:read('a') f:close() return s");
        ::_exit(got == "xyz" ? 0 : 1);
    }
    ASSERT_EQ(::write(terminal, "xyz\n", 4), 4);
    int status = -1;
    for (int waited = 0; waited < 10000 && ::waitpid(player, &status, WNOHANG) == 0; waited += 20) {
        char drain[256];
        pollfd p{terminal, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0 && ::read(terminal, drain, sizeof drain) < 0) ::usleep(20 * 1000);
    }
    if (status == -1) {
        ::kill(player, SIGKILL);
        ::waitpid(player, &status, 0);
        ADD_FAILURE() << "the command was stopped by the terminal";
    }
    ::close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Standard input, a pipe here, read in every form: what the library would give when all comes,
// and the end at a stop when a part of what a read asks for comes and then nothing.
class StandardInputPipe {
public:
    StandardInputPipe() : saved_(::dup(0)) {}
    ~StandardInputPipe() {
        feed("", true);
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    // Standard input becomes a new pipe holding `text`, ended when `ends`.
    void feed(const std::string& text, bool ends) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ASSERT_EQ(::write(pipeEnds[1], text.data(), text.size()), ssize_t(text.size()));
        ::dup2(pipeEnds[0], 0);
        ::close(pipeEnds[0]);
        if (writer_ >= 0) ::close(writer_);
        writer_ = pipeEnds[1];
        if (ends) {
            ::close(writer_);
            writer_ = -1;
        }
        __fpurge(stdin);
        std::clearerr(stdin);
    }

private:
    int saved_;
    int writer_ = -1;
};

TEST_F(PipeVm, StandardInputReadsAsTheLibraryAndEndsWithAStop) {
    StandardInputPipe input;
    struct FedCase {
        const char* fed;
        const char* chunk;
        const char* expected;
    };
    const FedCase cases[] = {
        {"12 abc\nrest of it\n34 56\n",
         "local a, b, c, d = io.read('n', 3, 'l', 'a') return a .. '|' .. b .. '|' .. c .. '|' .. d",
         "12| ab|c|rest of it\n34 56\n"},
        {" 1e5 -3.5 0x1F 7x\nnext\n", "return table.concat({io.read('n', 'n', 'n', 'n', 'l', 'a')}, '|')",
         "100000|-3.5|31|7|x|next\n"},
        {"ab",
         "local a, b, c, d, e = io.read(0), io.read(5), io.read(0), io.read('a'), io.read('n')"
         " return a .. '|' .. b .. '|' .. tostring(c) .. '|' .. d .. '|' .. tostring(e)",
         "|ab|nil||nil"},
        {"abcdefghij",
         "local t = {} for a, b in io.stdin:lines(4, 1) do t[#t + 1] = a .. '+' .. tostring(b) end return "
         "table.concat(t, '|')",
         "abcd+e|fghi+j"},
    };
    for (const FedCase& c : cases) {
        input.feed(c.fed, true);
        EXPECT_EQ(run(c.chunk), c.expected) << c.chunk;
    }
    for (const char* read : {"io.read('n')", "io.read(5)", "io.read('a')", "io.read(1, 'n')", "io.stdin:read('l')",
                             "io.stdin:lines(5)()"}) {
        input.feed("12", false);
        EXPECT_EQ(run(read, 300), "error: Lua VM stopped") << read;
    }
}

// A format the library refuses fails as the library fails it, at once, though the pipe is silent:
// after the formats before it were read, and with the argument numbered as the library numbers it.
TEST_F(PipeVm, RefusedFormatsFailAsTheLibraryFailsThemWithoutWaiting) {
    StandardInputPipe input;
    struct RefusedCase {
        const char* fed;
        const char* read;
        const char* error;
    };
    const RefusedCase cases[] = {
        {"", "local v = io.read('x') return v", "bad argument #1 to 'read' (invalid format)"},
        {"", "local v = io.read('') return v", "bad argument #1 to 'read' (invalid format)"},
        {"", "local v = io.read({}) return v", "bad argument #1 to 'read' (invalid option)"},
        {"", "local v = io.read(nil) return v", "bad argument #1 to 'read' (invalid option)"},
        {"", "local v = io.read(-1) return v", "not enough memory"},
        {"", "local v = io.stdin:read('*x') return v", "bad argument #1 to 'read' (invalid format)"},
        {"ab\n", "local v = io.stdin:read('l', 'x') return v", "bad argument #2 to 'read' (invalid format)"},
        {"ab\n", "local f = io.stdin local v = f.read(f, 'l', {}) return v",
         "bad argument #3 to 'read' (invalid option)"},
        {"ab\n", "for l in io.stdin:lines('l', 'x') do end", "bad argument #2 to '(for generator)' (invalid format)"},
    };
    for (const RefusedCase& c : cases) {
        input.feed(c.fed, false);
        const std::string chunk = std::string("local ok, e = pcall(function() ") + c.read + " end) return e";
        const std::string got = run(chunk, 2000);
        EXPECT_TRUE(got.ends_with(c.error)) << c.read << ": " << got;
    }
}

// require tries a module's files without waiting for a FIFO's writer: package.searchpath finds a
// FIFO, and the library searchers fail on one at once.
TEST_F(PipeVm, ModuleSearchesWaitForNoFifo) {
    ASSERT_EQ(::mkfifo((dir_ + "/silent").c_str(), 0600), 0);
    const ReadCase cases[] = {
        {"return package.searchpath('a.b', dir .. '/?.lua;' .. dir .. '/silent')", "@/silent"},
        {"local _, e = package.searchpath('a.b', dir .. '/?.lua;' .. dir .. '/?.so') return e",
         "\n\tno file '@/a/b.lua'\n\tno file '@/a/b.so'"},
        {"package.path = '' package.cpath = dir .. '/silent' local _, e = pcall(require, 'a.b') return e",
         "error loading module 'a.b' from file '@/silent':\n\ta FIFO is no loadable library"},
    };
    for (const ReadCase& c : cases) {
        std::string expected = c.expected;
        for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, dir_);
        EXPECT_EQ(run(c.chunk), expected) << c.chunk;
    }
}

}  // namespace
