-- Writes the walked tree as Markdown: one section per top-level table, one per namespace that
-- holds entries of its own, one per class binding or host object.
local sortedKeys = require("/lib/sorted.lua")
local classes = require("/lib/classes.lua")
local calls = require("/lib/calls.lua")

local markdown = {}

-- What the page could not show well: call forms without parameters, constant forms that read
-- nil in this session. The checks of the reference read it.
markdown.problems = {undescribed = {}, nilConstants = {}}
markdown.pageOnly = {}  -- table path -> what a page session saw of it (pageOnlyEntries)

-- The binding path's last name, as scripts keep it in a local: Lib.Media.Display.Sprite -> Sprite.
local function shortName(path)
    return string.match(path, "([%w_]+)$") or path
end

-- Reads a constant through the form the page shows, in this session.
local function readForm(form)
    local chunk = loadstring("return " .. form)
    if not chunk then
        return nil
    end
    local ok, value = pcall(chunk)
    return ok and value or nil
end

local function code(text)
    text = tostring(text)
    if string.find(text, "`", 1, true) then
        return "`` " .. text .. " ``"
    end
    return "`" .. text .. "`"
end

local function codeList(names)
    local parts = {}
    for i, name in ipairs(names) do
        parts[i] = code(name)
    end
    return table.concat(parts, ", ")
end

-- A constant as a script would write it.
local function literal(value)
    local kind = type(value)
    if kind == "string" then
        return (string.gsub(string.format("%q", value), "\\\n", "\\n"))
    elseif kind == "number" then
        if value == math.floor(value) and math.abs(value) < 2 ^ 53 then
            return string.format("%d", value)
        end
        return string.format("%.15g", value)
    end
    return tostring(value)
end

local function valueText(value)
    return code(literal(value))
end

local function cell(text)
    return (string.gsub(text, "|", "\\|"))
end

local function constantTable(out, rows)
    if #rows == 0 then
        return
    end
    out[#out + 1] = "| constant | value |"
    out[#out + 1] = "|---|---|"
    for _, row in ipairs(rows) do
        out[#out + 1] = "| " .. cell(code(row[1])) .. " | " .. cell(valueText(row[2])) .. " |"
    end
    out[#out + 1] = ""
end

local function line(out, label, names)
    if #names > 0 then
        out[#out + 1] = "- " .. label .. ": " .. codeList(names)
    end
end

-- Entries that get a section of their own.
local function isSection(entry)
    return entry.kind == "namespace" or entry.kind == "binding" or entry.kind == "object"
end

-- The entries of a record that stand in its own section: functions, constants and class
-- objects.
local function directEntries(out, entries, path)
    local functions, constants, classes, callLines = {}, {}, {}, {}
    for _, key in ipairs(sortedKeys(entries)) do
        local entry = entries[key]
        if entry.kind == "function" and entry.signature then
            callLines[#callLines + 1] = "- " .. code(path .. "." .. key .. entry.signature)
            markdown.signatures[#markdown.signatures + 1] = entry.signature
        elseif entry.kind == "function" then
            functions[#functions + 1] = key
        elseif entry.kind == "constant" then
            constants[#constants + 1] = {key, entry.value}
        elseif entry.kind == "class" then
            local text = code(key) .. " (class object " .. code(entry.class)
            local statics = {}
            for _, name in ipairs(entry.statics.methods) do
                statics[#statics + 1] = name .. "()"
            end
            for _, name in ipairs(entry.statics.fields) do
                statics[#statics + 1] = name
            end
            for name, value in pairs(entry.statics.constants) do
                statics[#statics + 1] = name .. " = " .. literal(value)
            end
            if #statics > 0 then
                table.sort(statics)
                text = text .. "; statics " .. codeList(statics)
            end
            classes[#classes + 1] = text .. ")"
        end
    end
    for _, text in ipairs(callLines) do
        out[#out + 1] = text
    end
    if #callLines > 0 then
        out[#out + 1] = ""
    end
    if #functions > 0 then
        out[#out + 1] = "Functions (parameters not described): " .. codeList(functions)
        out[#out + 1] = ""
        markdown.problems.undescribed[#markdown.problems.undescribed + 1] = path .. ": " .. #functions
    end
    for _, text in ipairs(classes) do
        out[#out + 1] = "- " .. text
    end
    if #classes > 0 then
        out[#out + 1] = ""
    end
    constantTable(out, constants)
end

local function hasDirectEntries(entries)
    for _, entry in pairs(entries) do
        if not isSection(entry) then
            return true
        end
    end
    return false
end

-- Static constants that the binding does not also carry as entries of its own.
local function staticConstants(node)
    local rows = {}
    for _, name in ipairs(sortedKeys(node.statics.constants)) do
        if node.entries[name] == nil then
            rows[#rows + 1] = {name, node.statics.constants[name]}
        end
    end
    return rows
end

local section

local function heading(out, level, text)
    out[#out + 1] = string.rep("#", level) .. " " .. text
    out[#out + 1] = ""
end

local function endList(out)
    if out[#out] ~= "" then
        out[#out + 1] = ""
    end
end

local function members(out, list)
    if list then
        line(out, "fields", list.fields)
        line(out, "methods", list.methods)
    end
end

local function noteMissing(where, count)
    if count > 0 then
        markdown.problems.undescribed[#markdown.problems.undescribed + 1] = where .. ": " .. count
    end
end

-- Constants of a class as the binding reads them; each form is read back in this session.
local function bindingConstants(out, node, path, described)
    local rows = {}
    for _, row in ipairs(staticConstants(node)) do
        local form = path .. "." .. row[1]
        if readForm(form) == nil then
            markdown.problems.nilConstants[#markdown.problems.nilConstants + 1] = form
        end
        rows[#rows + 1] = {shortName(path) .. "." .. row[1], row[2]}
    end
    if described then
        for _, name in ipairs(sortedKeys(described.enums)) do
            local form = path .. "." .. name
            local value = readForm(form)
            if value == nil then
                markdown.problems.nilConstants[#markdown.problems.nilConstants + 1] = form
            end
            rows[#rows + 1] = {shortName(path) .. "." .. name, value == nil and "nil" or tostring(value)}
        end
    end
    constantTable(out, rows)
end

markdown.bound = {}  -- class name -> the binding path that documents it
markdown.signatures = {}  -- of table functions, whose types lead to further classes

local function binding(out, node, level)
    markdown.bound[node.class] = markdown.bound[node.class] or node.path
    heading(out, level, node.path)
    local head = "Class " .. code(node.class)
    out[#out + 1] = head .. "."
    out[#out + 1] = ""
    local described = classes.describe(node.class)
    if described then
        if not node.hasNew then
            described = setmetatable({constructor = false}, {__index = described})
        end
        local missing = calls.members(out, described, shortName(node.path))
        missing = missing + calls.statics(out, described, shortName(node.path), function(name)
            return node.statics.constants[name] ~= nil
        end)
        noteMissing(node.path, missing)
        calls.internal(out, described)
    else
        line(out, "static functions", node.statics.methods)
        line(out, "static fields", node.statics.fields)
        endList(out)
    end
    bindingConstants(out, node, node.path, described)
    directEntries(out, node.entries, node.path)
end

local function object(out, node, level)
    heading(out, level, node.path)
    out[#out + 1] = "An object: " .. code(node.class) .. "."
    out[#out + 1] = ""
    members(out, node.members)
    endList(out)
end

local function children(out, entries)
    for _, key in ipairs(sortedKeys(entries)) do
        local entry = entries[key]
        if isSection(entry) then
            section(out, entry, 3)
        end
    end
end

-- A table set only in the session of a page, as a page saw it: {request = {name = Lua type},
-- response = {name = call form}}.
local function pageOnlyEntries(out, path, found)
    out[#out + 1] = "Empty in the session of a run; in the session of a page of the page server it holds the"
    out[#out + 1] = "request, as the client sent it (texts percent-encoded), and the functions of the answer:"
    out[#out + 1] = ""
    for _, name in ipairs(sortedKeys(found.request)) do
        out[#out + 1] = "- " .. code(path .. ".Request." .. name .. ": " .. found.request[name])
    end
    for _, name in ipairs(sortedKeys(found.response)) do
        out[#out + 1] = "- " .. code(path .. ".Response." .. name .. found.response[name])
    end
    out[#out + 1] = ""
end

-- Top-level tables head level 2; namespaces below them level 3, classes and objects level 4.
section = function(out, node, level)
    if node.kind == "object" then
        object(out, node, level == 2 and 2 or 4)
        return
    end
    if node.kind == "binding" then
        binding(out, node, level == 2 and 2 or 4)
    elseif level == 2 or hasDirectEntries(node.entries) then
        heading(out, level, node.path)
        if next(node.entries) == nil and markdown.pageOnly[node.path] then
            pageOnlyEntries(out, node.path, markdown.pageOnly[node.path])
        elseif next(node.entries) == nil then
            out[#out + 1] = "Empty in the session of a run."
            out[#out + 1] = ""
        end
        directEntries(out, node.entries, node.path)
    end
    children(out, node.entries)
end

-- Classes that scripts get from members (a sprite's `graphics`, a query's result set) without a
-- binding of their own.
local function reachedClasses(out)
    local roots = sortedKeys(markdown.bound)
    for _, name in ipairs(classes.typesIn(markdown.signatures)) do
        roots[#roots + 1] = name
    end
    local reached = classes.reachable(roots)
    local names = {}
    for name in pairs(reached) do
        if not markdown.bound[name] then
            names[#names + 1] = name
        end
    end
    table.sort(names)
    heading(out, 2, "Classes reached through members")
    out[#out + 1] = "Objects of these classes come from fields, methods and constructors above; scripts"
    out[#out + 1] = "do not construct them through `Lib`."
    out[#out + 1] = ""
    for _, name in ipairs(names) do
        local node = classes.describe(name)
        heading(out, 3, code(name))
        local missing = calls.members(out, setmetatable({constructor = false}, {__index = node}), name)
        missing = missing + calls.statics(out, node, name, function() return false end)
        noteMissing(name, missing)
        calls.internal(out, node)
    end
end

local function anchor(text)
    return (string.gsub(string.lower(text), "[^%w%- ]", ""))
end

-- `tables`: name -> walked tree, one per top-level table.
function markdown.render(tables)
    local out = {
        "# Lib reference",
        "",
        "What the global table `Lib` holds, as the player hands it to a script. This page is made",
        "by the bundle `tools/libref` from the tables themselves: run `make libref` after changing",
        "them, never edit it by hand.",
        "",
        "Each class binding names its class and lists how it is used, from what the host registered:",
        "`Sprite.new()` constructs one; fields read and written as `sprite.x` (typed, read-only ones",
        "marked); methods called with a colon, `sprite:addChild(child: nme.display.DisplayObject)`,",
        "with each parameter's name, type and the value an absent trailing argument takes; statics and",
        "constants read on the binding itself (`Event.ENTER_FRAME`, `TextFieldType.INPUT`; `_` holds",
        "the class object, and `TextFieldType._.INPUT` reads the same). Every constant form on this",
        "page was read back in a running session. Host iterators are objects with `hasNext()` and",
        "`next()`, not Lua iterators: `while it:hasNext() do local v = it:next() end`. Names starting",
        "with `__` are the host's own hooks and are left out; internal members are named apart. A",
        "member an object does not list fails where it is read, naming the class and the name.",
        "Classes that scripts only get from members (a sprite's `graphics`) are listed at the end.",
        "`Lib.Web.Request` and `Lib.Web.Response` are only set in the session of a page of the page",
        "server, and `Lib.Sys.VM` is missing there.",
        "",
        "## Contents",
        "",
    }
    local names = sortedKeys(tables)
    for _, name in ipairs(names) do
        out[#out + 1] = "- [Lib." .. name .. "](#" .. anchor("Lib." .. name) .. ")"
    end
    out[#out + 1] = ""
    for _, name in ipairs(names) do
        section(out, tables[name], 2)
    end
    reachedClasses(out)
    while out[#out] == "" do
        out[#out] = nil
    end
    return table.concat(out, "\n") .. "\n"
end

return markdown
