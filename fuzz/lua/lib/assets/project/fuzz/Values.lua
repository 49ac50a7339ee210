-- The pool of hostile values calls are given. Each entry has a name (what the log shows), a
-- value or a maker (`make`, for values made afresh at each use), and a weight. Objects found on the way
-- (of any class, closed ones, ones sent to another thread) join through Fuzzer.lua.
local Values = {}

local function cyclic()
    local t = {1, 2}
    t.self, t[3] = t, t
    return t
end

local function nested(depth)
    local root = {}
    local t = root
    for _ = 1, depth do
        t[1] = {}
        t = t[1]
    end
    return root
end

local function range(n)
    local t = {}
    for i = 1, n do t[i] = i end
    return t
end

-- Userdata whose finalizer errors, or spins a while: run when a collection step meets it.
local function finalized(body)
    local p = newproxy(true)
    getmetatable(p).__gc = body
    return p
end

local function suspended()
    local co = coroutine.create(function(...) coroutine.yield(...) return 1 end)
    coroutine.resume(co, 1)
    return co
end

local function dead()
    local co = coroutine.create(function() end)
    coroutine.resume(co)
    return co
end

-- A table whose every metamethod fails.
local function hostileMeta()
    local fail = function() error("metamethod") end
    return setmetatable({}, {__index = fail, __newindex = fail, __len = fail, __tostring = fail,
                             __call = fail, __eq = fail, __lt = fail, __concat = fail, __pairs = fail})
end

-- opts: box (the fuzzer's folder), port (the page server's), throw (a host function that throws).
function Values.new(opts)
    local mb = string.rep("x", 1024 * 1024)
    local box = opts.box
    local url = "http://127.0.0.1:" .. opts.port
    local list = {
        {"nil", nil, 6}, {"true", true}, {"false", false}, {"0", 0, 3}, {"-0", -0.0}, {"1", 1, 3}, {"-1", -1, 3},
        {"0.5", 0.5}, {"2^31", 2 ^ 31}, {"-2^31", -2 ^ 31}, {"2^31-1", 2 ^ 31 - 1}, {"2^32", 2 ^ 32},
        {"2^53", 2 ^ 53}, {"-2^53", -2 ^ 53}, {"2^63", 2 ^ 63}, {"1e308", 1e308}, {"-1e308", -1e308},
        {"1e-320", 1e-320}, {"nan", 0 / 0, 2}, {"inf", 1 / 0, 2}, {"-inf", -1 / 0, 2}, {"65536", 65536},
        {"1e10", 1e10}, {"255", 255}, {"3", 3},
        {"empty string", "", 3}, {"'a'", "a", 3}, {"'0'", "0"}, {"'-1'", "-1"}, {"'nan'", "nan"},
        {"1 MB string", mb, 1}, {"NUL string", "a\0b"}, {"NUL", "\0"},
        {"bad UTF-8", "\255\254\192\128"}, {"overlong UTF-8", "\192\175"}, {"surrogate UTF-8", "\237\160\128"},
        {"cut UTF-8", "\226\130"}, {"format string", "%s%n%d{0}%%"}, {"markup", "<a b='<'><!--"},
        {"JSON", "{\"a\":[1,{\"b\":"}, {"SQL", "SELECT 1; CREATE TABLE t(a)"}, {"regex", "(a*)*$|[\\"},
        {"event type", "enterFrame"}, {"event complete", "complete"}, {"event removed", "removedFromStage"},
        {"'../..'", "../.."}, {"'..'", ".."}, {"'.'", "."}, {"relative file", "sub/f.txt"},
        {"box file", box .. "/f.txt"}, {"box folder", box .. "/d"}, {"box itself", box},
        {"/dev/zero", "/dev/zero"}, {"/dev/null", "/dev/null"}, {"file URL", "file://" .. box .. "/f.txt"},
        {"page URL", url .. "/missing.lua"}, {"static URL", url .. "/static.txt"},
        {"closed port URL", "http://127.0.0.1:9/"}, {"loopback", "127.0.0.1"}, {"localhost", "localhost"},
        {"empty table", make = function() return {} end, weight = 3}, {"cyclic table", make = cyclic},
        {"deep table", make = function() return nested(100000) end, weight = 1}, {"shallow nest", make = function() return nested(50) end},
        {"huge array", make = function() return range(100000) end, weight = 1}, {"small array", make = function() return {1, "two", {3}} end},
        {"sparse table", make = function() return {[1] = 1, [1e9] = 2, [-1] = 3, [0.5] = 4} end},
        {"record", make = function() return {x = 1, y = "a", width = 0 / 0, height = -1, name = "n"} end},
        {"hostile metatable", make = hostileMeta},
        {"function", function() end}, {"erroring function", function() error("fuzz error") end},
        {"echo function", function(...) return ... end},
        {"yielding function", function() coroutine.yield() end},
        {"collecting function", function() collectgarbage() end},
        {"suspended coroutine", make = suspended}, {"dead coroutine", make = dead},
        {"coroutine function", make = function() return coroutine.wrap(function() error("wrapped") end) end},
        {"proxy", make = function() return newproxy(false) end},
        {"erroring finalizer", make = function() return finalized(function() error("finalizer") end) end},
        {"looping finalizer", make = function() return finalized(function() while true do end end) end},
        {"host function that throws", opts.throw},
    }
    local pool = {}
    for _, e in ipairs(list) do
        local weight = e.weight or e[3] or 2
        for _ = 1, weight do pool[#pool + 1] = e end
    end
    return pool
end

return Values
