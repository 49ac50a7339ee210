#include "lua/ApiTables.hpp"

#include "runtime/core/Containers.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace kestrin::lua {

namespace {

std::mutex registryLock;
// Held by pointer, so that a session's look-up copies no builder.
std::map<std::string, std::shared_ptr<const ApiTableBuilder>, std::less<>>& registry() {
    static std::map<std::string, std::shared_ptr<const ApiTableBuilder>, std::less<>> builders;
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
    registry()[key] = build ? std::make_shared<const ApiTableBuilder>(std::move(build)) : nullptr;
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

std::shared_ptr<const ApiTableBuilder> apiTable(std::string_view key) {
    std::lock_guard<std::mutex> g(registryLock);
    auto it = registry().find(key);
    return it == registry().end() ? nullptr : it->second;
}

}  // namespace kestrin::lua
