#pragma once
// The registry through which the Lib tables reach the globals of every session without this
// library linking them: each table's unit registers its builder when its library loads, and
// DefaultLuaVars runs the builders in their fixed order for every session (getNME), or each on
// its table's first read (getLazyNME).
#include <array>
#include <functional>
#include <memory>
#include <string_view>

#include "runtime/core/Containers.hpp"
#include "runtime/core/Dynamic.hpp"

namespace kestrin::lua {

class LuaManager;
class LuaSession;

using ApiTableBuilder = std::function<rt::Dynamic(LuaManager& manager, LuaSession& session)>;

// Registers (or replaces) the builder of `key` ("Media", "Sys", ...). Call at load time, e.g.
//   static const bool registered = (registerApiTable("Str", build), true);
void registerApiTable(const char* key, ApiTableBuilder build);

// A table of fixed names, most of its values alike for every session: its names and a maker of
// one field, so that a session makes only the fields its scripts read (getLazyNME). The builder
// still makes the whole table (getNME); both give the same fields.
struct ApiTableFields {
    // The names for `session`, held by the unit for the process.
    std::function<const rt::Ref<rt::AnonShape>&(LuaSession& session)> shape;
    std::function<rt::Dynamic(LuaManager& manager, LuaSession& session, size_t index)> field;
};
void registerApiTable(const char* key, ApiTableBuilder build, ApiTableFields fields);

// Registers the builder of a table that reads nothing of its session: it runs once, on the
// table's first read in any session, and every session's Lib holds that one lazy record (each VM
// still makes its own Lua tables from it).
void registerSharedApiTable(const char* key, std::function<rt::Dynamic()> build);

// The keys getNME builds, in the order their builders run ("Project" is the session's table).
inline constexpr const char* kApiTableOrder[] = {"Away3D", "Media", "OAuth", "Reflect", "Str",       "SQLight",
                                                 "SVG",    "Sys",   "Tool",  "Web",     "WebServer", "WebView"};

// For each key of kApiTableOrder: the one table of a shared key (an rt::LazyRecord, made on its
// first read in any session), null for the others.
std::array<rt::Dynamic, std::size(kApiTableOrder)> sharedApiTables();

// The builder of `key`, or null when nobody registered one.
std::shared_ptr<const ApiTableBuilder> apiTable(std::string_view key);
// The same for the key at `place` in kApiTableOrder, valid for the process.
const ApiTableBuilder* apiTableAt(size_t place);
// The fields of the key at `place` when its table is made field by field, else null; valid for
// the process.
const ApiTableFields* apiTableFieldsAt(size_t place);

// The project table (the record with getText, getBytes, ...) for sessions whose maker gives
// one of their own (web sessions, the run view). Registered by the unit that makes LuaProject;
// unregistered, it is an empty record.
using ProjectTableFactory = std::function<rt::Dynamic()>;
void registerProjectTable(ProjectTableFactory make);
rt::Dynamic makeProjectTable();

}  // namespace kestrin::lua
