-- What the fuzzer leaves alone. Each entry is a Lua pattern matched against a call's label,
-- with the reason. Labels: "Lib.Sys.sleep" (a function or a class's static, by path),
-- "LuaSocket:accept" (a method, by class), "nme.display.Sprite.x" and "nme.display.Sprite.x="
-- (a field read and written), "value:<name>" (a value of the pool). An entry with `where`
-- applies only where that pattern matches the place ("main", "thread-2", "page-1", "sink"); one
-- with `argClass` only when an argument's class matches it.
local Exclusions = {}

-- Calls that would end the run, start programs or windows, or wait as long as they are asked:
-- left out by design.
Exclusions.skips = {
    {"%.exit$", "ends the run"},
    {"%.restart$", "ends the run and starts it again"},
    {"%.getURL$", "opens the address in the desktop's browser, a program of its own"},
    {"^Lib%.WebView", "opens a window with a web view"},
    {"^os%.execute$", "runs a command"},
    {"^io%.popen$", "runs a command"},
    {"^os%.exit$", "ends the process"},
    {"^os%.tmpname$", "creates a file in the system's temporary folder"},
    {"^io%.read$", "reads the player's standard input"},
    {"^io%.lines$", "reads standard input when given no name"},
    {"^io%.input$", "replaces standard input"},
    {"^io%.output$", "replaces standard output"},
    {"^io%.close$", "closes standard output"},
    {"^os%.setlocale$", "changes the whole process's locale under the other threads"},
    {"^Lib%.WebServer%.stop$", "stops the page server the pages run on"},
    {"^value:looping finalizer$", "never returns, so the run would only end at the deadline (a stop ending it is tested apart)"},
}

-- Faults found and not yet mended: each entry names the member or value and the fault. Empty
-- Remove an entry once its fix is in.
Exclusions.knownFaults = {
}

local function applies(entry, label, where, argClasses)
    if not label:find(entry[1]) then return false end
    if entry.where and not where:find(entry.where) then return false end
    if entry.argClass then
        for _, c in ipairs(argClasses or {}) do
            if c:find(entry.argClass) then return true end
        end
        return false
    end
    return true
end

-- FUZZ_KNOWN_FAULTS=1 calls the members of every known fault too, to see them found;
-- FUZZ_KNOWN_FAULTS=<pattern> only those whose fault matches it ("containers", "finalizer").
local lists = {Exclusions.skips, Exclusions.knownFaults}
local include = os.getenv("FUZZ_KNOWN_FAULTS")
if include then
    local kept = {}
    for _, entry in ipairs(Exclusions.knownFaults) do
        if include ~= "1" and not entry[2]:find(include) then kept[#kept + 1] = entry end
    end
    lists = {Exclusions.skips, kept}
end

-- The reason a call with this label is left out here, or nil.
function Exclusions.reason(label, where, argClasses)
    for _, list in ipairs(lists) do
        for _, entry in ipairs(list) do
            if applies(entry, label, where, argClasses) then return entry[2] end
        end
    end
    return nil
end

return Exclusions
