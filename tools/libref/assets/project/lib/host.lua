-- What the host tells about its objects: class objects and their statics through Lib.Reflect,
-- the members of an instance through Lib.Reflect.members of its class, whose name getmetatable
-- gives for a host object.
local sortedSet = require("/lib/sorted.lua")

local host = {}

local reflectClass = Lib.Reflect._
local classOfClasses = getmetatable(reflectClass)

-- Reflect.fields called through Lib.Reflect.callMethod: a bound method called with its own
-- object as first argument would drop that argument.
local function fieldNames(value)
    local ok, names = pcall(Lib.Reflect.callMethod, reflectClass, "fields", {value})
    if not ok or type(names) ~= "table" then
        return {}
    end
    return names
end

local function isHidden(name)
    return type(name) ~= "string" or string.sub(name, 1, 2) == "__"
end

function host.isClass(value)
    return type(value) == "userdata" and getmetatable(value) == classOfClasses
end

-- The class's script name ("nme.display.Sprite").
function host.className(class)
    return tostring(class)
end

-- Static fields named in capitals hold constants; any other static field may read the machine
-- (screen size, memory in use), so only its name is kept.
local function isConstant(name, value)
    local kind = type(value)
    return string.find(name, "^[A-Z][A-Z0-9_]*$") ~= nil and (kind == "string" or kind == "number" or kind == "boolean")
end

-- The statics of a class object: {methods = {names}, fields = {names}, constants = {name = value}}.
function host.statics(class)
    local methods, fields, constants = {}, {}, {}
    for _, name in ipairs(fieldNames(class)) do
        if not isHidden(name) then
            local ok, value = pcall(function() return class[name] end)
            if ok and type(value) == "function" then
                methods[name] = true
            elseif ok and isConstant(name, value) then
                constants[name] = value
            else
                fields[name] = true
            end
        end
    end
    return {methods = sortedSet(methods), fields = sortedSet(fields), constants = constants}
end

-- The instance members of an object: {fields = {names}, methods = {names}}. Fields are what
-- reflection lists as readable data; every other member of the class is a method.
function host.members(object)
    local className = getmetatable(object)
    local list = type(className) == "string" and Lib.Reflect.members(className)
    if type(list) ~= "table" then
        return nil
    end
    local fields, methods = {}, {}
    for _, name in ipairs(fieldNames(object)) do
        if not isHidden(name) then
            fields[name] = true
        end
    end
    for _, member in ipairs(list) do
        local name = member.name
        if not member.static and member.kind ~= "constructor" and not isHidden(name) and not fields[name] then
            methods[name] = true
        end
    end
    return {fields = sortedSet(fields), methods = sortedSet(methods)}
end

return host
