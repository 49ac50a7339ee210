/*
 * Loads native modules and calls their primitives. openModule finds a module's shared object along
 * moduleSearchPath and caches its handle. loadPrimitive looks up the symbol "name__count" in it
 * and wraps the result in a Primitive. Primitive::call pads a short argument list with nulls up to
 * the arity.
 */
#include "runtime/core/Module.hpp"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "runtime/core/Error.hpp"
#include "runtime/core/ProgramArgs.hpp"
#include "runtime/core/Trace.hpp"

namespace rt {

Dynamic Primitive::call(Args args) {
    if (!fn_) throwError(String("Null Function Pointer"));
    const int n = arity();
    Dynamic result;
    if (args.size() >= size_t(n)) {
        fn_(args.data(), &result);
        return result;
    }
    // Fewer arguments than the primitive takes: the missing ones are null.
    Dynamic list[8];
    if (n > 8) throwError(String("Too many arguments for primitive ") + name_);
    for (size_t i = 0; i < args.size(); ++i) list[i] = args[i];
    fn_(list, &result);
    return result;
}

std::vector<std::string> moduleSearchPath() {
    std::vector<std::string> dirs;
    if (const char* env = std::getenv("KESTRIN_MODULE_PATH")) {
        std::string list(env);
        size_t from = 0;
        // Empty entries are skipped: "a::b:" yields a, b.
        while (from <= list.size()) {
            size_t colon = list.find(':', from);
            std::string dir = list.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
            if (!dir.empty()) dirs.push_back(dir);
            if (colon == std::string::npos) break;
            from = colon + 1;
        }
    }
    std::string exe = executableDir();
    dirs.push_back(exe + "/modules");
    dirs.push_back(exe);
    return dirs;
}

static void* openModule(const std::string& module) {
    static std::mutex lock;
    static std::map<std::string, void*> handles;
    std::lock_guard<std::mutex> g(lock);
    auto it = handles.find(module);
    // Only successful handles are cached, so a module that failed to load is searched for again on
    // the next call.
    if (it != handles.end()) return it->second;
    void* handle = nullptr;
    for (const std::string& dir : moduleSearchPath()) {
        std::string path = dir + "/" + module + ".so";
        if (access(path.c_str(), R_OK) != 0) continue;
        // RTLD_NOW resolves all symbols at load time, so an unresolved dependency fails here. The
        // error is written and the next folder is tried.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) break;
        writeErr(std::string(dlerror()) + "\n");
    }
    if (handle) handles[module] = handle;
    return handle;
}

Ref<Primitive> loadPrimitive(const char* module, const char* name, int argCount, MissingPrimitiveReport report) {
    // Example: name "execute" with 3 arguments gives the symbol "execute__3".
    std::string symbol = std::string(name) + "__" + std::to_string(argCount);
    void* handle = openModule(module);
    if (!handle) throwError(String("Could not load module ") + module + "@" + symbol);
    auto fn = reinterpret_cast<PrimitiveFn>(dlsym(handle, symbol.c_str()));
    if (!fn)
        writeErr(std::string("Could not find primitive ") +
                 (report == MissingPrimitiveReport::BySymbol ? symbol : name) + ".\n");
    // A missing symbol still yields a Primitive, with a null pointer. Calling it throws "Null
    // Function Pointer".
    return make<Primitive>(String(name), argCount, fn);
}

}  // namespace rt
