#include "lua/ApiTables.hpp"

#include "runtime/core/Containers.hpp"
#include "runtime/core/LazyRecord.hpp"

#include <array>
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

// By their place in kApiTableOrder, under registryLock: the builders, which a session's first
// read of a table finds without a look-up by name, and the process-wide tables of the shared keys.
std::array<std::shared_ptr<const ApiTableBuilder>, std::size(kApiTableOrder)>& buildersByPlace() {
    static std::array<std::shared_ptr<const ApiTableBuilder>, std::size(kApiTableOrder)> builders;
    return builders;
}

std::array<rt::Dynamic, std::size(kApiTableOrder)>& sharedTables() {
    static std::array<rt::Dynamic, std::size(kApiTableOrder)> tables;
    return tables;
}

long placeOf(std::string_view key) {
    for (size_t i = 0; i < std::size(kApiTableOrder); ++i)
        if (key == kApiTableOrder[i]) return long(i);
    return -1;
}

void setBuilder(const char* key, ApiTableBuilder build, rt::Dynamic shared) {
    auto builder = build ? std::make_shared<const ApiTableBuilder>(std::move(build)) : nullptr;
    std::lock_guard<std::mutex> g(registryLock);
    registry()[key] = builder;
    if (long at = placeOf(key); at >= 0) {
        buildersByPlace()[size_t(at)] = std::move(builder);
        sharedTables()[size_t(at)] = std::move(shared);
    }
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

void registerApiTable(const char* key, ApiTableBuilder build) { setBuilder(key, std::move(build), rt::Dynamic()); }

void registerSharedApiTable(const char* key, std::function<rt::Dynamic()> build) {
    // Made on the first read in any session, then kept (a failing build is tried again).
    auto table = rt::make<rt::LazyRecord>([build = std::move(build)] { return build().ref<rt::Anon>(); });
    rt::Dynamic shared(table);
    setBuilder(key, [table](LuaManager&, LuaSession&) { return rt::Dynamic(table->record()); }, shared);
}

std::array<rt::Dynamic, std::size(kApiTableOrder)> sharedApiTables() {
    std::lock_guard<std::mutex> g(registryLock);
    return sharedTables();
}

std::shared_ptr<const ApiTableBuilder> apiTableAt(size_t place) {
    std::lock_guard<std::mutex> g(registryLock);
    return place < std::size(kApiTableOrder) ? buildersByPlace()[place] : nullptr;
}

std::shared_ptr<const ApiTableBuilder> apiTable(std::string_view key) {
    std::lock_guard<std::mutex> g(registryLock);
    auto it = registry().find(key);
    return it == registry().end() ? nullptr : it->second;
}

}  // namespace kestrin::lua
