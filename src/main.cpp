// The process entry: records the arguments, loads the native modules (a missing one ends the
// program before any window exists) and plays the bundle named by the first argument, the
// current folder by default. The process ends at once when the loop is over: a script thread
// still blocked somewhere, or a static destructor, must not hold the exit up.
#include <cstdio>
#include <new>

#include "app/db/SqliteNative.hpp"
#include "app/startup/ApplicationMain.hpp"
#include "app/startup/ProcessEnd.hpp"
#include "lua/LuaJIT.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/OutOfMemory.hpp"
#include "runtime/core/ProgramArgs.hpp"
#include "runtime/core/Trace.hpp"

int main(int argc, char** argv) {
    rt::setProgramArguments(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    rt::exitOnUncaughtOutOfMemory();
    int code = 0;
    try {
        kestrin::LuaJIT::initialize();
        kestrin::db::sqliteNative();
        std::vector<rt::String> args = rt::programArguments();
        code = kestrin::startup::ApplicationMain::main(args.empty() ? std::string(".") : args[0].str());
    } catch (const std::bad_alloc&) {
        rt::exitOutOfMemory();
    } catch (...) {
        // The report allocates too; when memory is gone it can only be the fixed one.
        try {
            rt::writeOut("Error : " + rt::describeCurrentException().str() + "\n");
        } catch (...) {
            rt::exitOutOfMemory();
        }
        code = 255;
    }
    kestrin::startup::endProcess(code);
}
