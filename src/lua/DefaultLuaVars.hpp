#pragma once
// The globals every session's VM receives (the one global `Lib`), the project path check, the
// project-database reader, and the bootstrap script that every session runs first.
#include "runtime/core/Containers.hpp"

namespace kestrin::db {
class SqliteConnection;
}

namespace kestrin::lua {

class LuaManager;
class LuaSession;

class DefaultLuaVars {
public:
    // The project database getPathContent reads: the one the project opener published.
    static rt::Ref<db::SqliteConnection> connection();

    // {Lib = {Away3D, Media, OAuth, Reflect, Project, WebServer, SQLight, Str, Sys, Web, WebView, Tool}}
    static rt::Dynamic getNME(LuaManager& manager, LuaSession& session);
    // The same globals for a VM, read field by field (rt::LazyRecord): each table but Project is
    // built on the first access to it and reaches Lua one field at a time, so a page that never
    // reads Lib.Media never pays for it, and one that reads Lib.Media.Display pays for no other
    // namespace of it. The tables that read nothing of their session are the process's one lazy
    // record each; the others are built with the session's own manager.
    static rt::Dynamic getLazyNME(LuaManager& manager, LuaSession& session);
    // Trimmed, "\" turned into "/", and "/"-rooted; throws "Empty path" / "Incorrect path: ...".
    static rt::String normalizePath(const rt::String& path);
    // The stored content of a project file; throws "Project not connected." / "Path not found: ...".
    static rt::Dynamic getPathContent(const rt::String& path);

    // The bootstrap script, run as chunk "system" before each session's own script.
    static const char* bootstrapScript();
    // The same script compiled once per process (LuaJIT bytecode with its line information, so
    // messages still read "system:N:"): every session loads it without parsing it again. The
    // text itself when it cannot be compiled.
    static const rt::String& bootstrapChunk();
    // The standard libraries every VM opens, in order.
    static rt::Ref<rt::Array> standardLibraries();
};

}  // namespace kestrin::lua
