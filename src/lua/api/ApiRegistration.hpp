#pragma once
// Registers a Lib table's builder when its library loads:
//   KESTRIN_API_TABLE("Str", [](LuaManager&, LuaSession&) { return LuaStringTools::getDeclaration(); });
#include "lua/ApiTables.hpp"

#define KESTRIN_API_CONCAT2(a, b) a##b
#define KESTRIN_API_CONCAT(a, b) KESTRIN_API_CONCAT2(a, b)
#define KESTRIN_API_TABLE(key, ...)                                                        \
    [[maybe_unused]] static const bool KESTRIN_API_CONCAT(apiTableRegistered_, __LINE__) = \
        (::kestrin::lua::registerApiTable(key, ::kestrin::lua::ApiTableBuilder(__VA_ARGS__)), true)
// A table that reads nothing of its session, built once for all of them:
//   KESTRIN_SHARED_API_TABLE("Str", [] { return rt::Dynamic(LuaStringTools::getDeclaration()); });
#define KESTRIN_SHARED_API_TABLE(key, ...)                                                 \
    [[maybe_unused]] static const bool KESTRIN_API_CONCAT(apiTableRegistered_, __LINE__) = \
        (::kestrin::lua::registerSharedApiTable(key, __VA_ARGS__), true)
