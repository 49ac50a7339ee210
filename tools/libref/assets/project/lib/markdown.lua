-- Writes the walked tree as Markdown: one section per top-level table, one per namespace that
-- holds entries of its own, one per class binding or host object.
local sortedKeys = require("/lib/sorted.lua")

local markdown = {}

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
local function directEntries(out, entries)
    local functions, constants, classes = {}, {}, {}
    for _, key in ipairs(sortedKeys(entries)) do
        local entry = entries[key]
        if entry.kind == "function" then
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
    if #functions > 0 then
        out[#out + 1] = "Functions: " .. codeList(functions)
        out[#out + 1] = ""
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

local function binding(out, node, level)
    heading(out, level, node.path)
    local head = "Class " .. code(node.class)
    if node.hasNew then
        head = head .. "; " .. code("new") .. " constructs one"
    end
    out[#out + 1] = head .. "."
    out[#out + 1] = ""
    members(out, node.members)
    line(out, "static functions", node.statics.methods)
    line(out, "static fields", node.statics.fields)
    endList(out)
    constantTable(out, staticConstants(node))
    directEntries(out, node.entries)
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
        if next(node.entries) == nil then
            out[#out + 1] = "Empty in the session of a run."
            out[#out + 1] = ""
        end
        directEntries(out, node.entries)
    end
    children(out, node.entries)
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
        "Each class binding names its class (`_` holds the class object) and says whether `new`",
        "constructs one. Fields and methods are those of an object that `new` made (without",
        "arguments, or with sample ones where it needs them); a class without `new` is listed",
        "without them. Methods are called with a colon: `sprite:addChild(child)`. Names starting",
        "with `__` are the host's own hooks and are left out. Constants show their values; other",
        "static fields only their names, as they may read the machine. An enumeration is named by",
        "its class object; reflection does not list its values. `Lib.Web.Request` and",
        "`Lib.Web.Response` are only set in the session of a page of the page server, and",
        "`Lib.Sys.VM` is missing there.",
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
    while out[#out] == "" do
        out[#out] = nil
    end
    return table.concat(out, "\n") .. "\n"
end

return markdown
