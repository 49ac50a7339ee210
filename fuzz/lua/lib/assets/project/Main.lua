-- The Lib fuzzer: a seeded run on the main script (a batch of calls each frame), in script
-- threads, in a thread that is sent objects, and in ".lua" pages of a page server on 127.0.0.1.
-- The driver (fuzz/lua/run_lib_fuzzer.sh) sets FUZZ_SEED, FUZZ_CALLS, FUZZ_THREADS, FUZZ_PAGES,
-- FUZZ_PORT, FUZZ_LOGS (the folder of the logs, one per place) and FUZZ_BOX (the only folder
-- calls may write in).
local Place = require("/fuzz/Place.lua")
local Fuzzer = require("/fuzz/Fuzzer.lua")
local s = Place.settings()
local thread = Lib.Sys.VM.Thread

-- A port taken by another program leaves the run without pages, not without the rest.
local serving = pcall(Lib.WebServer.start, "127.0.0.1", s.port, "assets/project/pages", nil)
if not serving then print("no page server on port " .. s.port) end
local marks = {}
for i = 1, s.threads do
    local where = "thread-" .. i
    thread.create(Place.threadScript(where, s.seed * 1000 + i, s.calls))
    marks[#marks + 1] = where
end
local sink = thread.create(string.format("require('/fuzz/Place.lua').sink(%d, %d)", s.seed * 1000 + 99, s.calls))
if serving and s.pages > 0 then
    thread.create(string.format("require('/fuzz/Place.lua').requester(%d, %d, %d)", s.seed * 1000 + 50, s.pages,
                                math.max(50, math.floor(s.calls / 4))))
    marks[#marks + 1] = "pages"
end

local fuzzer = Fuzzer.new(Place.options("main", s.seed, s.calls))
-- A timer of our own, which no call can reach, runs the batches: one per frame.
local clock = Lib.Media.Utils.Timer.new(1)
local finished, waited = false, 0
local function others()
    for _, name in ipairs(marks) do
        if not Place.done(s.logs, name) then return false end
    end
    return true
end
local function tick()
    if not finished then
        if fuzzer:step(40) then
            if fuzzer.rng:chance(10) then fuzzer:sendTo(sink) end
            return
        end
        finished = true
        print(fuzzer:finish())
    end
    waited = waited + 1
    if others() or waited > 3000 then
        pcall(function() sink:sendMessage("stop") end)
        print("fuzz done")
        Lib.Media.System.exit(0)
    end
end
-- A finalizer's error may come up in the fuzzer's own code: the next frame goes on.
clock:addEventListener("timer", function() pcall(tick) end)
clock:start()
