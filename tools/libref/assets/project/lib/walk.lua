-- Walks a Lib table into a tree of plain descriptions that the writer turns into text.
--   {kind = "namespace", path, entries}      a record of further entries
--   {kind = "binding", path, class, hasNew, statics, entries}
--   {kind = "class", class, statics}         a class object standing on its own
--   {kind = "object", path, class, members}  a host object (the stage)
--   {kind = "function", signature}  {kind = "constant", value}
local host = require("/lib/host.lua")

local walk = {}

local describe

local function isBinding(value)
    return type(value) == "table" and host.isClass(rawget(value, "_"))
end

local function entriesOf(record, path, seen, skip)
    local entries = {}
    for key, value in pairs(record) do
        if type(key) == "string" and not (skip and skip[key]) then
            entries[key] = describe(value, path .. "." .. key, seen)
        end
    end
    return entries
end

local bindingKeys = {_ = true, new = true}

describe = function(value, path, seen)
    local kind = type(value)
    if kind == "table" then
        if seen[value] then
            return {kind = "constant", value = "(see above)"}
        end
        seen[value] = true
        pairs(value)  -- a table the host hands out field by field is complete after this
        if isBinding(value) then
            local class = rawget(value, "_")
            local construct = rawget(value, "new")
            return {
                kind = "binding",
                path = path,
                class = host.className(class),
                hasNew = type(construct) == "function",
                statics = host.statics(class),
                entries = entriesOf(value, path, seen, bindingKeys),
            }
        end
        return {kind = "namespace", path = path, entries = entriesOf(value, path, seen)}
    elseif kind == "function" then
        return {kind = "function", signature = Lib.Reflect.signature(value)}
    elseif host.isClass(value) then
        return {kind = "class", class = host.className(value), statics = host.statics(value)}
    elseif kind == "userdata" then
        return {kind = "object", path = path, class = tostring(value), members = host.members(value)}
    end
    return {kind = "constant", value = value}
end

-- The description of Lib[name] (reading it builds a lazily made table).
function walk.table(lib, name)
    return describe(lib[name], "Lib." .. name, {})
end

return walk
