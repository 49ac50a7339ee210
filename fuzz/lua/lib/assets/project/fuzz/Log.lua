-- One log file per place the fuzzer runs (main, each thread, each page): every call is written
-- and flushed before it is made, so the last line of a log that ends early names the call that
-- ended the process.
local Log = {}
Log.__index = Log

function Log.open(folder, where)
    local file = assert(io.open(folder .. "/" .. where .. ".log", "w"))
    return setmetatable({file = file, where = where}, Log)
end

function Log:line(text)
    self.file:write(text, "\n")
    self.file:flush()
end

function Log:close() self.file:close() end

return Log
