/*
 * Builds the one global `Lib` a session's VM receives, either all at once (getNME runs every
 * registered builder in kApiTableOrder) or lazily (getLazyNME hands out the process's shared
 * records and, for the other keys, LazyRecords that all draw on one SessionTables source). Both
 * forms end with the session's Project table. The file also checks project paths, reads a file's
 * stored content from the project database, and compiles the bootstrap script once per process.
 */
#include "lua/DefaultLuaVars.hpp"

#include "app/Env.hpp"
#include "app/project/ProjectConnection.hpp"
#include "app/project/ProjectHelper.hpp"
#include "lua/ApiTables.hpp"
#include "lua/LuaJIT.hpp"
#include "lua/LuaManager.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/core/LazyRecord.hpp"
#include "runtime/text/StringTools.hpp"

namespace kestrin::lua {

rt::Ref<db::SqliteConnection> DefaultLuaVars::connection() { return project::ProjectConnection::get(); }

rt::Dynamic DefaultLuaVars::getNME(LuaManager& manager, LuaSession& session) {
    auto lib = rt::make<rt::Anon>();
    lib->reserve(std::size(kApiTableOrder) + 1);
    for (const char* key : kApiTableOrder) {
        auto build = apiTable(key);
        // A key with no registered builder still gets an empty record, so every name is present in
        // Lib and Lib.Web.x reads nil instead of failing on a nil Lib.Web.
        lib->append(rt::String(key), build ? (*build)(manager, session) : rt::Dynamic(rt::make<rt::Anon>()));
    }
    lib->append(rt::String("Project"), session.luaProject);
    return rt::Dynamic(rt::makeAnon({{"Lib", rt::Dynamic(lib)}}));
}

namespace {

// The builders of a session's tables, each run on the table's first read, by its place in
// kApiTableOrder.
class SessionTables final : public rt::LazyRecord::Source {
public:
    explicit SessionTables(LuaSession& session) : session_(&session) {}

    // Builds the whole table at `place` on a script's first read of it; null when the session has
    // gone, has no manager, or no builder is registered for that key.
    rt::Ref<rt::Anon> make(size_t place) const override {
        // The session holds its manager.
        auto session = session_.lock();
        auto build = apiTableAt(place);
        if (!session || !session->manager() || !build) return nullptr;
        return (*build)(*session->manager(), *session).ref<rt::Anon>();
    }

    // Null for a key registered without fields, or once the session has gone; otherwise it points
    // at the shape reference the registering unit holds for the process, so the pointer outlives
    // this call.
    const rt::Ref<rt::AnonShape>* shapeOf(size_t place) const override {
        auto fields = apiTableFieldsAt(place);
        if (!fields) return nullptr;
        auto session = session_.lock();
        return session ? &fields->shape(*session) : nullptr;
    }

    rt::Dynamic field(size_t place, size_t index) const override {
        auto session = session_.lock();
        auto fields = apiTableFieldsAt(place);
        if (!session || !session->manager() || !fields) return rt::Dynamic();
        return fields->field(*session->manager(), *session, index);
    }

private:
    // Weak, so the lazy tables a VM keeps do not keep its session alive; each method locks it and
    // gives up when it is gone.
    rt::WeakRef<LuaSession> session_;
};

// Lib's keys: the tables in their order, then Project.
const rt::Ref<rt::AnonShape>& libShape() {
    // Made once per process on first use; its 13 names put Project at index 12, the value
    // getLazyNME tests with std::size(kApiTableOrder).
    static const rt::Ref<rt::AnonShape> shape = [] {
        std::vector<rt::String> names(std::begin(kApiTableOrder), std::end(kApiTableOrder));
        names.emplace_back("Project");
        return rt::make<rt::AnonShape>(std::move(names));
    }();
    return shape;
}

}  // namespace

// The manager argument goes unused: SessionTables asks the session for its manager at each build,
// so a table is built with whatever manager the session has then.
rt::Dynamic DefaultLuaVars::getLazyNME(LuaManager&, LuaSession& session) {
    const auto shared = sharedApiTables();
    // Made only for the first key that is not shared, then reused by every later one, so one Lib
    // holds at most one SessionTables.
    rt::Ref<const rt::LazyRecord::Source> builders;
    // Lib itself crosses whole: its Project at once (a table that cannot cross fails the set-up),
    // the others as tables that are filled when read.
    auto lib = rt::Anon::withShape(libShape(), [&](size_t i) -> rt::Dynamic {
        if (i == std::size(kApiTableOrder)) return session.luaProject;
        if (!shared[i].isNull()) return shared[i];
        if (!builders) builders = rt::make<SessionTables>(session);
        return rt::Dynamic(rt::make<rt::LazyRecord>(builders, i));
    });
    return rt::Dynamic(rt::makeAnon({{"Lib", rt::Dynamic(lib)}}));
}

// Example: "  \lib\m.lua " trims to "\lib\m.lua" and becomes "/lib/m.lua"; "lib/m.lua" throws
// "Incorrect path: lib/m.lua".
rt::String DefaultLuaVars::normalizePath(const rt::String& path) {
    if (path.isNull()) rt::throwError(rt::String("Empty path"));
    std::string text(rt::StringTools::trim(path).view());
    // A path of spaces only counts as empty, like a null one; this check also makes the text[0]
    // read below valid.
    if (text.empty()) rt::throwError(rt::String("Empty path"));
    for (char& c : text)
        if (c == '\\') c = '/';
    if (text[0] != '/') rt::throwError(rt::String("Incorrect path: " + text));
    return rt::String(text);
}

rt::Dynamic DefaultLuaVars::getPathContent(const rt::String& rawPath) {
    rt::Ref<db::SqliteConnection> db = connection();
    if (!db) rt::throwError(rt::String("Project not connected."));
    const rt::String path = normalizePath(rawPath);
    auto parts = rt::makeArray();
    std::string_view rest = path.view();
    // Splits at every '/', keeping empty pieces: "/lib/m.lua" gives ["", "lib", "m.lua"], the
    // leading "" coming from the root slash, and "/lib/" gives ["", "lib", ""].
    for (size_t start = 0;;) {
        size_t cut = rest.find('/', start);
        parts->push(
            rt::Dynamic(rt::String(rest.substr(start, cut == std::string_view::npos ? rest.npos : cut - start))));
        if (cut == std::string_view::npos) break;
        start = cut + 1;
    }
    const int64_t id = project::ProjectHelper::getProjectIDFromPath(db, parts);
    if (id < 0) rt::throwError(rt::String("Path not found: ") + path);
    rt::Dynamic content;
    // Throws unless the count is above zero; written as !(x > 0) so a NaN count fails too.
    auto onCount = rt::makeFunction(1, [path](rt::Args args) -> rt::Dynamic {
        if (!(rt::arg(args, 0).asFloat() > 0)) rt::throwError(rt::String("Path not found: ") + path);
        return rt::Dynamic();
    });
    // Writes the row's content field into the local by reference; if no row is handed over,
    // content stays null and that null is returned.
    auto onRow = rt::makeFunction(1, [&content](rt::Args args) -> rt::Dynamic {
        content = rt::getField(rt::arg(args, 0), rt::String("content"));
        return rt::Dynamic();
    });
    Env::selectResultSet(*db, 1, rt::String("SELECT content FROM ProjectStructure WHERE id=?"), rt::Dynamic(onCount),
                         rt::Dynamic(onRow), rt::Dynamic(), rt::makeArray({rt::Dynamic(id)}));
    return content;
}

// Compiled in a throwaway VM with only base and string opened; loadstring with '=system' keeps the
// chunk name "system" in the dumped line information. Any failure falls back to the source text:
// execute yields null after a Lua error, and anything thrown is swallowed by the catch.
const rt::String& DefaultLuaVars::bootstrapChunk() {
    static const rt::String chunk = [] {
        const rt::String source(bootstrapScript());
        try {
            auto compiler = rt::make<LuaJIT>(rt::Dynamic());
            compiler->loadLibs(rt::makeArray({"base", "string"}));
            compiler->setVars(rt::Dynamic(rt::makeAnon({{"source", rt::Dynamic(source)}})));
            rt::Dynamic dumped = compiler->execute(
                rt::String("return string.dump(assert(loadstring(source, '=system')))"), rt::String("compile"));
            compiler->terminate();
            if (dumped.isString() && !dumped.asString().empty()) return dumped.asString();
        } catch (...) {}
        return source;
    }();
    return chunk;
}

rt::Ref<rt::Array> DefaultLuaVars::standardLibraries() {
    return rt::makeArray({"base", "debug", "io", "math", "os", "package", "string", "table", "bit"});
}

// The first block wraps next and pairs so that a metatable's __next drives the walk and its __fill
// runs before pairs. The second block captures require, package.loaded and the debug, string and
// table functions as locals at load time. Its require loads "/"-rooted names through Lib.Project's
// getText, treats an empty text whose getBytes gives nil as not found, and stores a nil or false
// module result as true. Its print joins tostring results with tabs after a "[print source:line]:
// " prefix and sends them to Lib.Sys.trace.
const char* DefaultLuaVars::bootstrapScript() {
    return R"lua(
do
    -- Lib's tables are made field by field as scripts read them. next walks one in its own
    -- order, making each field as it comes to it (its metatable's __next); pairs first makes
    -- the rest of it (__fill), so it lists every field.
    local next_of, pairs_of, getmetatable, rawget, type, select = next, pairs, getmetatable, rawget, type, select
    -- A non-table fails as the library function would, at the caller's line.
    local function notTable(name, given, t)
        error("bad argument #1 to '" .. name .. "' (table expected, got " .. (given > 0 and type(t) or "no value") .. ")", 3)
    end
    next = function(...)
        local t, key = ...
        if type(t) ~= "table" then notTable("next", select("#", ...), t) end
        local meta = getmetatable(t)
        local walk = type(meta) == "table" and rawget(meta, "__next")
        if walk then return walk(t, key) end
        return next_of(t, key)
    end
    pairs = function(...)
        local t = ...
        if type(t) ~= "table" then notTable("pairs", select("#", ...), t) end
        local meta = getmetatable(t)
        local fill = type(meta) == "table" and rawget(meta, "__fill")
        if fill then fill(t) end
        return pairs_of(t)
    end
end

-- What print and require use is taken now: a script may reuse any global name (debug = true,
-- string = nil) without breaking them, and the library's own functions stay out of its reach.
do
    local libraryRequire, loaded = require, package.loaded
    local getinfo, format, sub, find, concat = debug.getinfo, string.format, string.sub, string.find, table.concat
    local select, type, pcall, error, load, tostring, getfenv = select, type, pcall, error, load, tostring, getfenv
    local Lib = Lib

    require = function(name)
        if type(name) ~= "string" or sub(name, 1, 1) ~= "/" then
            if type(name) == "string" and sub(name, -4) == ".lua" then
                -- Lua's own search reads "lib/m.lua" as lib/m/lua.lua: a project module lost its "/".
                local ok, result = pcall(libraryRequire, name)
                if ok then
                    return result
                end
                if type(result) ~= "string" or find(result, "module '" .. name .. "' not found", 1, true) ~= 1 then
                    error(result, 0)
                end
                error("module '" .. name .. "' not found: a project module is named from \"/\" (\"/" .. name .. "\")", 2)
            end
            return libraryRequire(name)
        end
        local value = loaded[name]
        if value ~= nil and value ~= false then
            return value
        end
        local text = Lib.Reflect.callMethodSafe(Lib.Project, "getText", {name}, function(message)
            error(message, 2)
        end)
        local getBytes = Lib.Project.getBytes
        if text == "" and type(getBytes) == "function" and getBytes(name) == nil then
            error("module '" .. name .. "' not found", 2)
        end
        local chunk, message = load(text, "@" .. name)
        if not chunk then
            -- A syntax error names the module's own line already.
            error(message, 0)
        end
        local result = chunk()
        if result == nil or result == false then
            result = true
        end
        loaded[name] = result
        return loaded[name]
    end

    print = function(...)
        local count = select("#", ...)
        local args = {...}
        -- As the library's print: the tostring of the calling thread's globals.
        local textOf = getfenv(0).tostring
        if type(textOf) ~= "function" then
            textOf = tostring
        end
        -- A print called from no Lua line (a coroutine made of print itself, a pcall of it) has
        -- no position to name.
        local info = getinfo(2, "Sl")
        local parts
        if info and info.currentline >= 0 then
            parts = {format("[print %s]:%d: ", info.source, info.currentline)}
        else
            parts = {"[print]: "}
        end
        for i = 1, count do
            local value = args[i]
            if value == nil then
                parts[#parts + 1] = "nil"
            else
                local text = textOf(value)
                if type(text) ~= "string" then
                    error("'tostring' must return a string to 'print'", 2)
                end
                parts[#parts + 1] = text
            end
            if i < count then
                parts[#parts + 1] = "\t"
            end
        end
        Lib.Sys.trace(concat(parts))
    end
end
)lua";
}

}  // namespace kestrin::lua
