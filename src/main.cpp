// The process entry: records the arguments, initialises the classes that need native modules and
// plays the bundle named by the first argument (the current folder by default). Playing means
// running the start script once, on this thread, in one Lua VM; a script that asks for the
// display (kit.open) then gets the kit's window and loop until the window closes.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/db/SqliteNative.hpp"
#include "app/startup/StartupSettings.hpp"
#include "kit/app/Lib.hpp"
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

// A stand-in for the script tables until they are built: kit.new(className, ...) constructs a
// registered class, kit.class(name) gives its class object (its statics and constants), and
// kit.open(width, height, fps, color, title, onLoaded) asks for the window once the chunk ran.
struct KitRequest {
    bool open = false;
    int width = 800, height = 600, color = 0xffffff;
    double fps = 60;
    rt::String title;
    rt::Dynamic onLoaded;
};

rt::Dynamic kitTable(KitRequest& request) {
    auto newObject = rt::makeFunction(rt::Function::kVariadic, [](rt::Args a) -> rt::Dynamic {
        rt::Class* c = rt::Class::resolve(rt::toString(rt::arg(a, 0)).view());
        if (!c) rt::throwError(rt::String("kit.new: no class ") + rt::toString(rt::arg(a, 0)));
        return c->construct(a.size() > 1 ? a.subspan(1) : rt::Args());
    });
    auto classObject = rt::makeFunction(1, [](rt::Args a) -> rt::Dynamic {
        return rt::Dynamic(rt::Class::resolve(rt::toString(rt::arg(a, 0)).view()));
    });
    auto open = rt::makeFunction(6, [&request](rt::Args a) -> rt::Dynamic {
        request.open = true;
        if (!rt::arg(a, 0).isNull()) request.width = rt::arg(a, 0).asInt();
        if (!rt::arg(a, 1).isNull()) request.height = rt::arg(a, 1).asInt();
        if (!rt::arg(a, 2).isNull()) request.fps = rt::arg(a, 2).asFloat();
        if (!rt::arg(a, 3).isNull()) request.color = rt::arg(a, 3).asInt();
        request.title = rt::arg(a, 4).isString() ? rt::arg(a, 4).rawString() : rt::String();
        request.onLoaded = rt::arg(a, 5);
        return rt::Dynamic();
    });
    return rt::makeAnon({{"new", newObject}, {"class", classObject}, {"open", open}});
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
    KitRequest kit;
    vm->setVars(rt::makeAnon({{"print", printFunction()}, {"kit", kitTable(kit)}}));
    vm->execute(script, settings.startPath);
    if (kit.open) {
        rt::Dynamic onLoaded = kit.onLoaded;
        auto start = rt::makeFunction(0, [onLoaded](rt::Args) -> rt::Dynamic {
            const rt::Dynamic args[] = {rt::Dynamic(nme::Lib::get_stage()), rt::Dynamic(nme::Lib::get_current())};
            if (!onLoaded.isNull()) rt::callFunction(onLoaded, rt::Args(args));
            return rt::Dynamic();
        });
        nme::Lib::setExitAtEnd(false);
        nme::Lib::create(rt::Dynamic(start), kit.width, kit.height, kit.fps, kit.color,
                         nme::Lib::RESIZABLE | nme::Lib::HARDWARE | nme::Lib::STENCIL_BUFFER,
                         kit.title.isNull() ? settings.title : kit.title, rt::Dynamic(), rt::Dynamic());
    }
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
