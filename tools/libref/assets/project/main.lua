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

local function run()
    local target = os.getenv("LIBREF_OUT")
    if target == nil or target == "" then
        error("LIBREF_OUT names no file to write the reference to", 0)
    end
    local tables = {}
    for _, name in ipairs(tableNames()) do
        tables[name] = walk.table(Lib, name)
    end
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
