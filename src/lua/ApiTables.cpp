#include "lua/ApiTables.hpp"

#include "runtime/core/Containers.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrin::lua {

namespace {

std::mutex registryLock;
std::map<std::string, ApiTableBuilder>& registry() {
    static std::map<std::string, ApiTableBuilder> builders;
    return builders;
}

ProjectTableFactory& projectFactory() {
    static ProjectTableFactory make;
    return make;
}

}  // namespace

void registerProjectTable(ProjectTableFactory make) {
    std::lock_guard<std::mutex> g(registryLock);
    projectFactory() = std::move(make);
}

rt::Dynamic makeProjectTable() {
    ProjectTableFactory make;
    {
        std::lock_guard<std::mutex> g(registryLock);
        make = projectFactory();
    }
    return make ? make() : rt::Dynamic(rt::make<rt::Anon>());
}

void registerApiTable(const char* key, ApiTableBuilder build) {
    std::lock_guard<std::mutex> g(registryLock);
    registry()[key] = std::move(build);
}

void registerSharedApiTable(const char* key, std::function<rt::Dynamic()> build) {
    struct Shared {
        std::function<rt::Dynamic()> build;
        std::mutex lock;
        rt::Dynamic table;  // under lock; null until built
    };
    auto shared = std::make_shared<Shared>();
    shared->build = std::move(build);
    registerApiTable(key, [shared](LuaManager&, LuaSession&) {
        std::lock_guard<std::mutex> g(shared->lock);
        if (shared->table.isNull()) shared->table = shared->build();
        return shared->table;
    });
}

ApiTableBuilder apiTable(const char* key) {
    std::lock_guard<std::mutex> g(registryLock);
    auto it = registry().find(key);
    return it == registry().end() ? ApiTableBuilder() : it->second;
}

}  // namespace kestrin::lua
