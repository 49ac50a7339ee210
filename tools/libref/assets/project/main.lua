-- Writes the reference of Lib as Markdown to the file named by LIBREF_OUT (a relative name is
-- taken from the bundle folder, where the player runs), then ends the run:
-- status 0 when written, 1 when not.
local walk = require("/lib/walk.lua")
local markdown = require("/lib/markdown.lua")

-- The tables the player builds on first use: they are not in Lib until read.
local lazyTables = {"Away3D", "Media", "OAuth", "Project", "Reflect", "SQLight", "Str", "SVG", "Sys", "Tool", "Web",
                    "WebServer", "WebView"}

local function tableNames()
    local names, seen = {}, {}
    for _, name in ipairs(lazyTables) do
        if Lib[name] ~= nil then
            names[#names + 1], seen[name] = name, true
        end
    end
    for name in pairs(Lib) do
        if not seen[name] then
            names[#names + 1] = name
        end
    end
    return names
end

-- Several runs of this bundle may serve at once (the tests play it side by side): each starts
-- on a port of its own, and moves on to the next while one is taken.
local function startServer(host, folder)
    local first = 20000 + (Lib.Sys.getTime() + tonumber(string.match(tostring({}), "%x+$"), 16)) % 20000
    for port = first, first + 19 do
        Lib.WebServer.start(host, port, folder, nil)
        for _ = 1, 100 do
            if Lib.WebServer.isStarted(host, port) then
                return port
            end
            Lib.Sys.sleep(0.01)
        end
        Lib.WebServer.stop(host, port)
    end
    error("cannot start the page server for a page's Lib.Web", 0)
end

-- Lib.Web is empty here and set in the session of a page: a page of our own tells what it holds.
local function pageSession()
    local host = "127.0.0.1"
    local port = startServer(host, "assets/project/pages")
    local ok, answer = pcall(Lib.Sys.Net.Http._.requestUrl, "http://" .. host .. ":" .. port .. "/web.lua")
    Lib.WebServer.stop(host, port)
    if not ok then
        error("cannot read a page's Lib.Web: " .. tostring(answer), 0)
    end
    return Lib.Sys.Json._.parse(answer)
end

local function run()
    local target = os.getenv("LIBREF_OUT")
    if target == nil or target == "" then
        error("LIBREF_OUT names no file to write the reference to", 0)
    end
    local tables = {}
    for _, name in ipairs(tableNames()) do
        tables[name] = walk.table(Lib, name)
    end
    markdown.pageOnly["Lib.Web"] = pageSession()
    local file, message = io.open(target, "wb")
    if not file then
        error("cannot write the reference: " .. tostring(message), 0)
    end
    file:write(markdown.render(tables))
    file:close()
    print("reference written to " .. target)
    local problems = markdown.problems
    for _, form in ipairs(problems.nilConstants) do
        print("libref: constant form reads nil: " .. form)
    end
    local undescribed = 0
    for _, entry in ipairs(problems.undescribed) do
        undescribed = undescribed + tonumber(string.match(entry, "(%d+)$"))
    end
    print("libref: call forms without parameter names: " .. undescribed)
    if #problems.nilConstants > 0 then
        error("constant forms that read nil: " .. #problems.nilConstants, 0)
    end
end

local ok, message = pcall(run)
if not ok then
    print("libref: " .. tostring(message))
end
Lib.Media.System.exit(ok and 0 or 1)
