#include "lua/ApiTables.hpp"

#include "runtime/core/Containers.hpp"
#include "runtime/core/LazyRecord.hpp"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrin::lua {

namespace {

std::mutex registryLock;
// Held by pointer, so that a session's look-up copies no builder.
std::map<std::string, std::shared_ptr<const ApiTableBuilder>, std::less<>>& registry() {
    static std::map<std::string, std::shared_ptr<const ApiTableBuilder>, std::less<>> builders;
    return builders;
}

// By their place in kApiTableOrder: the builders and field makers, which a session's first read
// of a table finds without a look-up by name or a lock. One that is replaced is kept for the
// process (a session may be running it), so a pointer read here stays valid.
struct Place {
    std::atomic<const ApiTableBuilder*> build{nullptr};
    std::atomic<const ApiTableFields*> fields{nullptr};
};

std::array<Place, std::size(kApiTableOrder)>& places() {
    static std::array<Place, std::size(kApiTableOrder)> byPlace;
    return byPlace;
}

// Under registryLock: every builder and field maker ever registered by place.
std::vector<std::shared_ptr<const void>>& kept() {
    static std::vector<std::shared_ptr<const void>> all;
    return all;
}

// Under registryLock: the process-wide tables of the shared keys.
std::array<rt::Dynamic, std::size(kApiTableOrder)>& sharedTables() {
    static std::array<rt::Dynamic, std::size(kApiTableOrder)> tables;
    return tables;
}

long placeOf(std::string_view key) {
    for (size_t i = 0; i < std::size(kApiTableOrder); ++i)
        if (key == kApiTableOrder[i]) return long(i);
    return -1;
}

void setBuilder(const char* key, ApiTableBuilder build, rt::Dynamic shared, ApiTableFields fields = {}) {
    auto builder = build ? std::make_shared<const ApiTableBuilder>(std::move(build)) : nullptr;
    auto byField = fields.shape && fields.field ? std::make_shared<const ApiTableFields>(std::move(fields)) : nullptr;
    std::lock_guard<std::mutex> g(registryLock);
    registry()[key] = builder;
    if (long at = placeOf(key); at >= 0) {
        places()[size_t(at)].build.store(builder.get(), std::memory_order_release);
        places()[size_t(at)].fields.store(byField.get(), std::memory_order_release);
        kept().push_back(std::move(builder));
        kept().push_back(std::move(byField));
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

void registerApiTable(const char* key, ApiTableBuilder build, ApiTableFields fields) {
    setBuilder(key, std::move(build), rt::Dynamic(), std::move(fields));
}

void registerSharedApiTable(const char* key, std::function<rt::Dynamic()> build) {
    // Made on the first read in any session, then kept (a failing build is tried again).
    auto table = rt::make<rt::LazyRecord>([build = std::move(build)] { return build().ref<rt::Anon>(); });
    rt::Dynamic shared(table);
    setBuilder(
        key, [table](LuaManager&, LuaSession&) { return rt::Dynamic(table->record()); }, shared);
}

std::array<rt::Dynamic, std::size(kApiTableOrder)> sharedApiTables() {
    std::lock_guard<std::mutex> g(registryLock);
    return sharedTables();
}

const ApiTableBuilder* apiTableAt(size_t place) {
    return place < std::size(kApiTableOrder) ? places()[place].build.load(std::memory_order_acquire) : nullptr;
}

const ApiTableFields* apiTableFieldsAt(size_t place) {
    return place < std::size(kApiTableOrder) ? places()[place].fields.load(std::memory_order_acquire) : nullptr;
}

std::shared_ptr<const ApiTableBuilder> apiTable(std::string_view key) {
    std::lock_guard<std::mutex> g(registryLock);
    auto it = registry().find(key);
    return it == registry().end() ? nullptr : it->second;
}

}  // namespace kestrin::lua
