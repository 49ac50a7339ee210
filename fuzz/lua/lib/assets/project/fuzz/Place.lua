-- Where a fuzz run takes its settings from (the environment the driver sets) and how each place
-- runs one: the main script by frames, script threads and pages to the end of their budget.
local Place = {}

local function number(name, default)
    return tonumber(os.getenv(name) or "") or default
end

function Place.settings()
    local logs = os.getenv("FUZZ_LOGS") or "."
    return {
        seed = number("FUZZ_SEED", 1),
        calls = number("FUZZ_CALLS", 2000),
        threads = number("FUZZ_THREADS", 2),
        pages = number("FUZZ_PAGES", 2),
        port = number("FUZZ_PORT", 18080),
        logs = logs,
        box = os.getenv("FUZZ_BOX") or Lib.Sys.FileSystem.absolutePath("."),
        base = Lib.Sys.FileSystem.absolutePath("."),
    }
end

-- What a place walks: Lib, and the parts of the Lua library that touch the system.
function Place.options(where, seed, calls)
    local s = Place.settings()
    return {where = where, seed = seed, calls = calls or s.calls, logs = s.logs, box = s.box, base = s.base,
            port = s.port, roots = {Lib = Lib, io = io, os = os}}
end

-- Runs a whole budget here (a script thread or a page), then leaves a mark beside the logs.
function Place.run(where, seed, calls)
    local Fuzzer = require("/fuzz/Fuzzer.lua")
    local f = Fuzzer.new(Place.options(where, seed, calls))
    -- A collection step at a compiled loop's exit may raise a finalizer's error in `step` too.
    while true do
        local ok, more = pcall(f.step, f, 50)
        if ok and not more then break end
    end
    -- A finalizer's error may come up here too: the mark is left all the same.
    local finished, line = pcall(f.finish, f)
    if not finished then line = "end " .. where .. ": the last line was lost" end
    local mark = io.open(Place.settings().logs .. "/" .. where .. ".done", "w")
    if mark then
        mark:write(line, "\n")
        mark:close()
    end
    return line
end

function Place.threadScript(where, seed, calls)
    return string.format("require('/fuzz/Place.lua').run(%q, %d, %d)", where, seed, calls)
end

-- A thread that takes objects sent to it and, unless that is excluded, fuzzes them too.
function Place.sink(seed, calls)
    local Fuzzer = require("/fuzz/Fuzzer.lua")
    local Exclusions = require("/fuzz/Exclusions.lua")
    local options = Place.options("sink", seed, calls)
    options.roots = {}
    local f = Fuzzer.new(options)
    local use = not Exclusions.reason("value:sent object used", "sink")
    local held = {}
    local thread = Lib.Sys.VM.Thread
    local function serve()
        local message = thread.readMessage(false)
        if message == "stop" then return false end
        if message ~= nil then
            if use then f:found(message) else held[#held % 64 + 1] = message end
        elseif not (use and f:step(5)) then
            Lib.Sys.sleep(0.005)
        end
        return true
    end
    -- A finalizer's error may come up in the fuzzer's own code: the loop goes on.
    while true do
        local ok, more = pcall(serve)
        if ok and not more then break end
    end
    return f:finish()
end

-- Asks the page server for each page in turn, each a fuzz run of its own.
function Place.requester(seed, pages, calls)
    local s = Place.settings()
    for _ = 1, 500 do
        if Lib.WebServer.isStarted("127.0.0.1", s.port) then break end
        Lib.Sys.sleep(0.01)
    end
    for i = 1, pages do
        local ok, why = pcall(function()
            local socket = Lib.Sys.Net.Socket.new()
            socket:setTimeout(60)
            socket:connect(Lib.Sys.Net.Host.new("127.0.0.1"), s.port)
            socket:write(string.format("GET /fuzz.lua?where=page-%d&seed=%d&calls=%d HTTP/1.1\r\n"
                                       .. "Host: 127.0.0.1\r\nConnection: close\r\n\r\n", i, seed + i, calls))
            pcall(function() socket.input:readAll() end)
            socket:close()
        end)
        if not ok then print("page " .. i .. " not asked: " .. tostring(why)) end
    end
    local mark = io.open(s.logs .. "/pages.done", "w")
    if mark then mark:close() end
end

function Place.done(logs, name)
    local mark = io.open(logs .. "/" .. name .. ".done", "r")
    if mark then mark:close() end
    return mark ~= nil
end

return Place
