-- The lines of a class's section: each member as a script writes the call or the access, with
-- parameter names, types, defaults and result as the host registered them.
local sortedKeys = require("/lib/sorted.lua")

local calls = {}

local function code(text)
    return "`" .. text .. "`"
end

-- The variable name a script would give an object of the class: "URLLoader" -> "urlLoader".
function calls.receiver(className)
    local short = string.match(className, "([%w_]+)$") or className
    local caps, rest = string.match(short, "^(%u+)(.*)$")
    if not caps then
        return short
    end
    if #caps > 1 and string.find(rest, "^%l") then
        return string.lower(string.sub(caps, 1, -2)) .. string.sub(caps, -1) .. rest
    end
    return string.lower(caps) .. rest
end

local function result(m)
    if m.result and m.result ~= "Void" then
        return ": " .. m.result
    end
    return ""
end

-- "(x: Float, y: Float = 0)", or the count of arguments where the host wrote no names.
local function parameters(m)
    if m.params then
        -- Typed members whose registration named no parameters read "arg1: Float".
        return "(" .. m.params .. ")", string.find(m.params, "%f[%w]arg%d+:") == nil or "unnamed"
    end
    if m.arity and m.arity < 0 then
        return "(...)", false
    end
    return "(" .. string.rep("_", m.arity or 0, ", ") .. ")", (m.arity or 0) == 0
end

-- The text of one call form, and whether its parameters are described.
function calls.call(prefix, separator, m)
    local params, described = parameters(m)
    return prefix .. separator .. m.name .. params .. result(m), described
end

local function access(prefix, m)
    local text = prefix .. "." .. m.name
    if m.result then
        text = text .. ": " .. m.result
    end
    if not m.writable then
        text = text .. " (read-only)"
    end
    return text
end

local function bullet(out, text, described)
    if described == false then
        text = text .. " — parameters not described"
    end
    out[#out + 1] = "- " .. text
end

local function group(out, title, names)
    if #names > 0 then
        out[#out + 1] = title
        out[#out + 1] = ""
    end
end

-- Appends the member lines of `node` (classes.describe) to `out`. `binding` is how scripts
-- name the class ("Sprite"); objects are named after it ("sprite").
-- Returns the number of call forms whose parameters are not described.
function calls.members(out, node, binding)
    local missing = 0
    local self = calls.receiver(binding)
    if node.constructor then
        local text, described = calls.call(binding, ".", node.constructor)
        bullet(out, code(text), described)
        if described ~= true then
            missing = missing + 1
        end
        out[#out + 1] = ""
    end
    local fields = sortedKeys(node.fields)
    group(out, "Fields:", fields)
    for _, name in ipairs(fields) do
        bullet(out, code(access(self, node.fields[name])))
    end
    if #fields > 0 then
        out[#out + 1] = ""
    end
    local methods = sortedKeys(node.methods)
    group(out, "Methods:", methods)
    for _, name in ipairs(methods) do
        local text, described = calls.call(self, ":", node.methods[name])
        bullet(out, code(text), described)
        if described ~= true then
            missing = missing + 1
        end
    end
    if #methods > 0 then
        out[#out + 1] = ""
    end
    return missing
end

-- Static methods and non-constant static fields, read through the binding.
function calls.statics(out, node, binding, isConstant)
    local missing = 0
    local names = {}
    for _, name in ipairs(sortedKeys(node.statics)) do
        if not isConstant(name) then
            names[#names + 1] = name
        end
    end
    group(out, "Statics:", names)
    for _, name in ipairs(names) do
        local m = node.statics[name]
        if m.kind == "method" then
            local text, described = calls.call(binding, ".", m)
            bullet(out, code(text), described)
            if described ~= true then
                missing = missing + 1
            end
        else
            bullet(out, code(access(binding, m)))
        end
    end
    if #names > 0 then
        out[#out + 1] = ""
    end
    return missing
end

function calls.internal(out, node)
    local names = sortedKeys(node.internal)
    if #names > 0 then
        local parts = {}
        for i, name in ipairs(names) do
            parts[i] = code(name)
        end
        out[#out + 1] = "Internal, not for scripts: " .. table.concat(parts, ", ")
        out[#out + 1] = ""
    end
end

return calls
