// The process entry: records the arguments, initialises the classes that need native modules and
// plays the bundle named by the first argument (the current folder by default). Until the display
// kit stands, playing means running the start script once, on this thread, in one Lua VM.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/db/SqliteNative.hpp"
#include "app/startup/StartupSettings.hpp"
#include "lua/LuaJIT.hpp"

using kestrin::LuaJIT;
#include "runtime/core/Error.hpp"
#include "runtime/core/ProgramArgs.hpp"
#include "runtime/core/Trace.hpp"

namespace {

// The player's trace: the value alone, one line.
void plainTrace(const rt::Dynamic& value, const rt::PosInfos*) { rt::printLine(rt::toString(value).view()); }

// Writes its arguments, tab-separated, as one line on standard output.
rt::Dynamic printFunction() {
    return rt::makeFunction(rt::Function::kVariadic, [](rt::Args args) {
        std::string line;
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) line += '\t';
            line += rt::toString(args[i]).view();
        }
        rt::printLine(line);
        return rt::Dynamic();
    });
}

rt::String readStartScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) rt::throwError(rt::String("Could not read start script " + path));
    std::ostringstream text;
    text << in.rdbuf();
    return rt::String(text.str());
}

void play(const std::string& bundle) {
    rt::setTrace(plainTrace);
    StartupSettings settings = StartupSettings::read(bundle);
    rt::String script = readStartScript(bundle + "/assets/project" + settings.startPath.str());

    auto onError = rt::makeFunction(1, [](rt::Args a) {
        rt::printLine(rt::toString(rt::arg(a, 0)).view());
        return rt::Dynamic();
    });
    auto vm = rt::make<LuaJIT>(onError);
    vm->loadLibs(rt::makeArray({"base", "debug", "io", "math", "os", "package", "string", "table", "bit"}));
    vm->setVars(rt::makeAnon({{"print", printFunction()}}));
    vm->execute(script, settings.startPath);
    vm->terminate();
}

}  // namespace

int main(int argc, char** argv) {
    rt::setProgramArguments(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    try {
        // Modules load before anything runs, so a missing one ends the program at once.
        LuaJIT::initialize();
        kestrin::db::sqliteNative();
        std::vector<rt::String> args = rt::programArguments();
        play(args.empty() ? std::string(".") : args[0].str());
    } catch (...) {
        rt::writeOut("Error : " + rt::describeCurrentException().str() + "\n");
        return 255;
    }
    return 0;
}
