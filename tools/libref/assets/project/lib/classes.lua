-- How the members of host classes are called, from Lib.Reflect.members, and which further
-- classes a script reaches through the types that members take and give.
local sortedKeys = require("/lib/sorted.lua")

local classes = {}

-- Members that stand for the host's own machinery: the event map and target of dispatchers,
-- the kit's "nme" internals, and the accessor functions behind properties.
local function isInternal(name, propertyNames)
    if string.find(name, "^nme[A-Z_]") then
        return true
    end
    local accessor = string.match(name, "^[gs]et_(.+)$")
    return accessor ~= nil and propertyNames[accessor] == true
end

local described = {}

-- The description of a registered class by its name, or nil when no class has that name:
-- {name, constructor, statics, fields, methods, enums, internal} with member records of
-- Lib.Reflect.members; every member list sorted by name.
function classes.describe(className)
    if described[className] ~= nil then
        return described[className] or nil
    end
    local list = Lib.Reflect.members(className)
    if type(list) ~= "table" then
        described[className] = false
        return nil
    end
    local properties = {}
    for _, m in ipairs(list) do
        if m.kind == "field" or m.kind == "property" then
            properties[m.name] = true
        end
    end
    local node = {name = className, statics = {}, fields = {}, methods = {}, enums = {}, internal = {}}
    for _, m in ipairs(list) do
        if string.sub(m.name, 1, 2) ~= "__" then
            if m.kind == "constructor" then
                node.constructor = m
            elseif m.kind == "enum" then
                node.enums[m.name] = m
            elseif isInternal(m.name, properties) then
                node.internal[m.name] = true
            elseif m.static then
                node.statics[m.name] = m
            elseif m.kind == "method" then
                node.methods[m.name] = m
            else
                node.fields[m.name] = m
            end
        end
    end
    described[className] = node
    return node
end

local plainTypes = {Array = true, Bool = true, Dynamic = true, Float = true, Function = true, Int = true, Object = true,
                    String = true, Void = true}

local function addType(name, into)
    if name and not plainTypes[name] then
        into[name] = true
    end
end

-- The class names in a result type and in the types of a parameter list ("child: nme.display.DisplayObject").
local function resultTypes(text, into)
    if type(text) == "string" then
        addType(string.match(text, "^%s*([%a_][%w_.]*)"), into)
    end
end
local function paramTypes(text, into)
    if type(text) == "string" then
        for name in string.gmatch(text, ":%s*([%a_][%w_.]*)") do
            addType(name, into)
        end
    end
end

-- The class names in function signatures "(path: String): sys.thread.Thread".
function classes.typesIn(signatures)
    local found = {}
    for _, text in ipairs(signatures) do
        paramTypes(string.match(text, "^%((.*)%)") or "", found)
        resultTypes(string.match(text, "%)%s*:%s*(.*)$"), found)
    end
    return sortedKeys(found)
end

-- Every class reached from `roots` (names) through member types, roots included.
function classes.reachable(roots)
    local seen, queue = {}, {}
    for _, name in ipairs(roots) do
        if not seen[name] then
            seen[name], queue[#queue + 1] = true, name
        end
    end
    local i = 1
    while i <= #queue do
        local node = classes.describe(queue[i])
        i = i + 1
        if node then
            local found = {}
            for _, group in ipairs({node.statics, node.fields, node.methods}) do
                for _, m in pairs(group) do
                    resultTypes(m.result, found)
                    paramTypes(m.params, found)
                end
            end
            if node.constructor then
                paramTypes(node.constructor.params, found)
            end
            for _, name in ipairs(sortedKeys(found)) do
                if not seen[name] and classes.describe(name) then
                    seen[name], queue[#queue + 1] = true, name
                end
            end
        end
    end
    return seen
end

return classes
