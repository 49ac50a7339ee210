-- Keeps every path a call is given inside the fuzzer's own folder: a string that names a place
-- outside it (absolute, or climbing out with "..") is refused, except the read-only targets,
-- which calls that write or delete may not be given either. Files the player's own File class
-- points at are checked by their nativePath in the same way.
local Paths = {}
Paths.__index = Paths

-- Members that may create, change or remove what a path names.
local writers = {"delete", "remove", "rename", "save", "write", "append", "update", "copy", "create",
                 "move", "Connection", "open", "start", "luac", "nativePath", "File%.new", "output"}

local function normalize(path)
    local parts = {}
    for part in path:gmatch("[^/]+") do
        if part == ".." then
            parts[#parts] = nil
        elseif part ~= "." then
            parts[#parts + 1] = part
        end
    end
    return "/" .. table.concat(parts, "/")
end

-- box: the folder the fuzzer owns; base: the folder relative paths start from (inside box).
function Paths.new(box, base, readOnly)
    local targets = {}
    for _, p in ipairs(readOnly) do targets[p] = true end
    return setmetatable({box = normalize(box), base = normalize(base), readOnly = targets}, Paths)
end

function Paths:inside(path)
    return path == self.box or path:sub(1, #self.box + 1) == self.box .. "/"
end

local function writes(label)
    for _, w in ipairs(writers) do
        if label:find(w) then return true end
    end
    return false
end

-- Nil when `text`, as a path for the call `label`, stays inside; else why it is refused.
function Paths:refuse(text, label)
    if #text > 4096 then return nil end
    local path = text:gsub("^file://", "")
    path = path:gsub("%z.*", "")
    local absolute
    if path:sub(1, 1) == "/" then
        absolute = normalize(path)
    elseif path:sub(1, 1) == "~" then
        absolute = normalize(self.box .. "/" .. path:sub(2))
    elseif path:find("..", 1, true) or path:find("\\", 1, true) then
        absolute = normalize(self.base .. "/" .. path)
    else
        return nil
    end
    if self:inside(absolute) then return nil end
    if self.readOnly[absolute] and not writes(label) then return nil end
    return "path outside the fuzzer's folder: " .. absolute
end

local function classOf(value)
    local ok, name = pcall(getmetatable, value)
    return ok and type(name) == "string" and name or nil
end

-- Checks the strings among `args` (and one level into tables), and File objects by their path.
function Paths:check(label, args, n, target)
    local function one(v)
        if type(v) == "string" then return self:refuse(v, label) end
        -- A call that takes a path may take an object's text for it: a File's text is its path.
        if type(v) == "userdata" and writes(label) then
            local ok, path
            if classOf(v) == "nme.filesystem.File" then
                ok, path = pcall(function() return v.nativePath end)
                if ok and type(path) == "string" and path:sub(1, 1) ~= "/" then path = "/" .. path end
            else
                ok, path = pcall(tostring, v)
            end
            if not ok or type(path) ~= "string" then return "an object whose text cannot be read" end
            return self:refuse(path, label)
        end
        return nil
    end
    local why = target ~= nil and one(target) or nil
    for i = 1, n do
        if why then break end
        local v = args[i]
        why = one(v)
        if not why and type(v) == "table" then
            local seen = 0
            for _, item in pairs(v) do
                why = one(item)
                seen = seen + 1
                if why or seen > 64 then break end
            end
        end
    end
    return why
end

return Paths
