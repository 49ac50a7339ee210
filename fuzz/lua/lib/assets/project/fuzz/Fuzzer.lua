-- Walks the tables it is given (Lib, io, os) and every host object it reaches, and calls their
-- functions, constructors and methods and reads and writes their fields with values of the
-- hostile pool, each call inside pcall and logged before it is made. A seed fixes the run: the
-- walk goes in name order and every choice after it comes from the seeded generator (a script
-- thread's or a page's calls interleave with the others' as the threads run, each place's own
-- sequence stays the same).
local Random = require("/fuzz/Random.lua")
local Log = require("/fuzz/Log.lua")
local Paths = require("/fuzz/Paths.lua")
local Values = require("/fuzz/Values.lua")
local Exclusions = require("/fuzz/Exclusions.lua")

local Fuzzer = {}
Fuzzer.__index = Fuzzer

local kMaxObjects = 400
local kObjectsPerClass = 3
-- Every socket the fuzzer holds waits at most this long (seconds), so that no call can block.
local kSocketWait = 0.05

-- Members whose names say they end the object's use: the objects they were called on join the
-- pool as closed ones.
local closing = {"close", "dispose", "destroy", "clear", "cancel", "stop", "unload", "shutdown", "free",
                 "reset", "removeChildren", "release"}
-- Host containers: putting one into another can build a structure that holds itself.
local containers = {List = true, StringMap = true, IntMap = true, ObjectMap = true}
-- Arguments of members that would otherwise wait as long as they are told.
local bounded = {
    ["Lib.Sys.sleep"] = {{"nil", nil}, {"nan", 0 / 0}, {"-1", -1}, {"0", 0}, {"-inf", -1 / 0}, {"0.001", 0.001}, {"'a'", "a"}},
    ["readMessage"] = {{"false", false}},
}
-- Members whose timeout argument (at this place) waits without limit when it is left out.
local timeoutAt = {["select"] = 4}
local timeouts = {{"nan", 0 / 0}, {"-1", -1}, {"-inf", -1 / 0}, {"0", 0}, {"0.01", 0.01}, {"'a'", "a"}}

local function sortedKeys(t)
    local keys = {}
    for k in pairs(t) do
        if type(k) == "string" then keys[#keys + 1] = k end
    end
    table.sort(keys)
    return keys
end

local function classOf(value)
    if type(value) ~= "userdata" then return nil end
    local ok, name = pcall(getmetatable, value)
    return ok and type(name) == "string" and name or nil
end

local function paramTypes(params)
    local types = {}
    if type(params) == "string" then
        for item in params:gmatch("[^,]+") do types[#types + 1] = item:match(":%s*([%w%._<>]+)") or "Dynamic" end
    end
    return types
end

-- opts: where (names the log and the place), seed, calls (the budget), logs (folder of the logs),
-- box (the folder it may write in), base (where relative paths start), port (the page server's),
-- roots (name -> table to walk).
function Fuzzer.new(opts)
    local self = setmetatable({}, Fuzzer)
    self.where = opts.where
    self.rng = Random.new(opts.seed)
    self.budget = opts.calls
    self.log = Log.open(opts.logs, opts.where)
    self.paths = Paths.new(opts.box, opts.base, {"/dev/zero", "/dev/null"})
    self.pool = Values.new({box = opts.box, port = opts.port, throw = Lib.Sys.throw})
    self.targets, self.cursor = {}, 1
    self.classes, self.objects, self.closed, self.sent = {}, {}, {}, {}
    self.calls, self.failed, self.skipped, self.refused, self.attempts = 0, 0, 0, 0, 0
    self.skipsSeen = {}
    self.log:line(string.format("start %s seed %s budget %d", self.where, tostring(opts.seed), self.budget))
    for _, name in ipairs(sortedKeys(opts.roots or {})) do self:walk(opts.roots[name], name, {}) end
    return self
end

function Fuzzer:addTarget(t) self.targets[#self.targets + 1] = t end

-- A class object's statics, as targets.
function Fuzzer:addStatics(class, path)
    local ok, members = pcall(Lib.Reflect.members, class)
    if not ok or type(members) ~= "table" then return end
    for _, m in ipairs(members) do
        if m.static and m.kind ~= "constructor" and type(m.name) == "string" and m.name:sub(1, 2) ~= "__" then
            local kind = m.kind == "method" and "static" or "staticField"
            self:addTarget({kind = kind, owner = class, name = m.name, label = path .. "." .. m.name,
                            types = paramTypes(m.params)})
        end
    end
end

function Fuzzer:walk(t, path, seen)
    if seen[t] then return end
    seen[t] = true
    for _, k in ipairs(sortedKeys(t)) do
        local ok, v = pcall(function() return t[k] end)
        local p = path .. "." .. k
        local why = Exclusions.reason(p, self.where)
        if why then
            self:skip(p, why)
        elseif ok then
            if type(v) == "table" then
                self:walk(v, p, seen)
            elseif type(v) == "function" then
                local _, signature = pcall(Lib.Reflect.signature, v)
                local types = paramTypes(type(signature) == "string" and signature:match("^%((.*)%)") or nil)
                self:addTarget({kind = "function", fn = v, name = k, label = p, types = types, loose = not signature})
            elseif type(v) == "userdata" then
                if classOf(v) == "Class" then self:addStatics(v, p) end
                self:found(v)
            end
        end
    end
end

-- Keeps a few objects of each class; a class seen for the first time brings its members.
function Fuzzer:found(value)
    local name = classOf(value)
    if not name or name == "Class" then return end
    local class = self.classes[name]
    if not class then
        class = {name = name, objects = {}}
        self.classes[name] = class
        local ok, members = pcall(Lib.Reflect.members, name)
        if ok and type(members) == "table" then
            for _, m in ipairs(members) do
                if not m.static and m.kind ~= "constructor" and type(m.name) == "string" and m.name:sub(1, 2) ~= "__" then
                    local method = m.kind == "method"
                    if method and m.name == "setTimeout" then class.waits = true end
                    self:addTarget({kind = method and "method" or "field", class = class, name = m.name,
                                    label = name .. (method and ":" or ".") .. m.name, types = paramTypes(m.params)})
                end
            end
        end
    end
    if #class.objects < kObjectsPerClass then
        for _, o in ipairs(class.objects) do
            if rawequal(o, value) then return end
        end
        class.objects[#class.objects + 1] = value
        if #self.objects < kMaxObjects then self.objects[#self.objects + 1] = value end
        self:bound(class, value)
        self:show(value)
    end
end

-- Every third object found goes on the stage, where it may be one to draw: each frame then
-- draws what the calls left in it.
function Fuzzer:show(object)
    local label = "LuaStage:addChild"
    if self.rng:int(3) ~= 1 or Exclusions.reason(label, self.where) then return end
    local ok, stage = pcall(function() return Lib.Media.Display.stage end)
    if ok and stage and not rawequal(stage, object) then
        self:call(label, {"found object"}, function() return stage:addChild(object) end)
    end
end

-- Sockets wait a short while at most, whatever a call set before.
function Fuzzer:bound(class, object)
    if class.waits then pcall(function() object:setTimeout(kSocketWait) end) end
end

-- A value of the pool, or an object found on the way (of any class, closed, or sent away).
function Fuzzer:value(want)
    local rng = self.rng
    local r = rng:int(100)
    if r <= 12 and #self.objects > 0 then return rng:pick(self.objects), "object" end
    if r <= 15 and #self.closed > 0 then return rng:pick(self.closed), "closed object" end
    if r <= 17 and #self.sent > 0 then return rng:pick(self.sent), "sent object" end
    if r <= 35 and want then
        local class = self.classes[want]
        if class and #class.objects > 0 then return rng:pick(class.objects), "a " .. want end
        if want == "Int" or want == "Float" then
            local n = rng:pick({0, 1, 2, 10, 100, -1, 0.5})
            return n, tostring(n)
        end
        if want == "String" then
            local s = rng:pick({"a", "", "enterFrame", "x.png", "sub/f.txt"})
            return s, "'" .. s .. "'"
        end
        if want == "Bool" then
            local b = rng:chance(50)
            return b, tostring(b)
        end
        -- A class not met yet, or met under a subclass's name: any object may be one.
        if want:find(".", 1, true) and #self.objects > 0 then return rng:pick(self.objects), "object" end
    end
    local e = rng:pick(self.pool)
    -- An excluded value is not even made: a finalizer would still run.
    while Exclusions.reason("value:" .. e[1], self.where) do e = rng:pick(self.pool) end
    if e.make then return e.make(), e[1] end
    return e[2], e[1]
end

function Fuzzer:arguments(t, object)
    local n = t.loose and self.rng:int(5) - 1 or #t.types
    local r = self.rng:int(10)
    if r == 1 then n = 0 elseif r == 2 then n = n + 1 elseif r == 3 and n > 0 then n = n - 1 end
    local args, names, classes = {}, {}, {}
    local choices = bounded[t.label] or bounded[t.name]
    for i = 1, n do
        local v, name
        if choices then
            local c = self.rng:pick(choices)
            v, name = c[2], c[1]
        elseif object and self.rng:chance(3) then
            v, name = object, "self"
        else
            v, name = self:value(t.types[i])
        end
        args[i], names[i] = v, name
        local c = classOf(v)
        if c then classes[#classes + 1] = c end
    end
    local at = timeoutAt[t.name]
    if at then
        local c = self.rng:pick(timeouts)
        args[at], names[at] = c[2], c[1]
        for i = n + 1, at - 1 do names[i] = "nil" end
        n = math.max(n, at)
    end
    return args, n, names, classes
end

-- Why this call is left out, or nil.
function Fuzzer:excluded(label, names, classes, object)
    local why = Exclusions.reason(label, self.where, classes)
    if why then return why end
    for _, name in ipairs(names) do
        why = Exclusions.reason("value:" .. name, self.where)
        if why then return why end
    end
    if object and containers[classOf(object)] then
        for _, c in ipairs(classes) do
            if containers[c] then return Exclusions.reason("value:container in container", self.where) end
        end
    end
    return nil
end

function Fuzzer:skip(label, why)
    self.skipped = self.skipped + 1
    local key = label .. "\0" .. why
    if not self.skipsSeen[key] then
        self.skipsSeen[key] = true
        self.log:line("skip " .. label .. ": " .. why)
    end
end

-- One call: logged, made inside pcall, its result searched for objects.
function Fuzzer:call(label, names, f, ...)
    self.calls = self.calls + 1
    self.log:line(self.calls .. " " .. label .. "(" .. table.concat(names, ", ") .. ")")
    local ok, result = pcall(f, ...)
    if not ok then
        self.failed = self.failed + 1
        return
    end
    if type(result) == "userdata" then
        self:found(result)
    elseif type(result) == "table" then
        local seen = 0
        for _, v in pairs(result) do
            if type(v) == "userdata" then self:found(v) end
            seen = seen + 1
            if seen > 20 then break end
        end
    end
end

local function isClosing(name)
    for _, c in ipairs(closing) do
        if name:find(c, 1, true) == 1 then return true end
    end
    return false
end

function Fuzzer:one(t)
    local object
    if t.class then
        if #t.class.objects == 0 then return end
        object = self.rng:pick(t.class.objects)
    end
    local label = t.label
    local write = (t.kind == "field" or t.kind == "staticField") and self.rng:chance(60)
    if write then label = label .. "=" end
    local args, n, names, classes = self:arguments(t, object)
    if write then
        local v, name = self:value(nil)
        args, n, names = {v}, 1, {name}
        local c = classOf(v)
        if c then classes = {c} end
    end
    local why = self:excluded(label, names, classes, object)
    if why then return self:skip(label, why) end
    why = self.paths:check(label, args, n, object)
    if why then
        self.refused = self.refused + 1
        return self:skip(label, why)
    end
    if t.kind == "function" then
        self:call(label, names, t.fn, unpack(args, 1, n))
    elseif t.kind == "static" then
        local owner, name = t.owner, t.name
        self:call(label, names, function() return owner[name](unpack(args, 1, n)) end)
    elseif t.kind == "staticField" or t.kind == "field" then
        local owner, name = t.owner or object, t.name
        if write then
            self:call(label, names, function() owner[name] = args[1] end)
        else
            self:call(label, {}, function() return owner[name] end)
        end
    else
        local receiver = object
        if self.rng:chance(4) and #self.objects > 0 then
            receiver = self.rng:pick(self.objects)
            names = {"another's self", unpack(names)}
        end
        local name = t.name
        self:call(label, names, function() return object[name](receiver, unpack(args, 1, n)) end)
        if t.class.waits then self:bound(t.class, object) end
        if isClosing(name) and #self.closed < 50 then self.closed[#self.closed + 1] = object end
    end
end

-- Objects for the pool of sent ones: sent to `thread` and kept.
function Fuzzer:sendTo(thread)
    if #self.objects == 0 then return end
    local object = self.rng:pick(self.objects)
    self:call("sys.thread.Thread:sendMessage", {"object"}, function() thread:sendMessage(object) end)
    if #self.sent < 50 then self.sent[#self.sent + 1] = object end
end

function Fuzzer:done()
    return self.calls >= self.budget or self.attempts >= 4 * self.budget or #self.targets == 0
end

-- One call; false once the budget is spent.
function Fuzzer:once()
    if self:done() then return false end
    self.attempts = self.attempts + 1
    local ok, why = pcall(self.next, self)
    if not ok then self.log:line("error in the fuzzer: " .. tostring(why)) end
    if self.attempts % 64 == 0 then collectgarbage("step", 20) end
    return true
end

-- Makes up to `n` calls; false once the budget is spent. A finalizer's error is raised wherever
-- the collector runs, the fuzzer's own code too, and the collector runs where code allocates:
-- all of that runs protected, so such an error costs a log line and never ends the place.
function Fuzzer:step(n)
    for _ = 1, n do
        local ok, more = pcall(self.once, self)
        if ok and not more then return false end
    end
    return not self:done()
end

-- Each target once, in an order the seed shuffles (short runs cover other parts of Lib for
-- each seed), then targets at random.
function Fuzzer:next()
    local t
    local targets, at = self.targets, self.cursor
    if at <= #targets then
        local other = at + self.rng:int(#targets - at + 1) - 1
        targets[at], targets[other] = targets[other], targets[at]
        t = targets[at]
        self.cursor = at + 1
    else
        t = self.rng:pick(self.targets)
    end
    self:one(t)
end

function Fuzzer:finish()
    local line = string.format("end %s: %d calls, %d failed, %d skipped (%d paths refused), %d classes",
                               self.where, self.calls, self.failed, self.skipped, self.refused, #sortedKeys(self.classes))
    self.log:line(line)
    self.log:close()
    return line
end

return Fuzzer
