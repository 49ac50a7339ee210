-- A page that is a fuzz run of its own, on the page server's worker thread.
local q = Lib.Web.Request.queryString
local line = require("/fuzz/Place.lua").run(q.where or "page", tonumber(q.seed) or 1, tonumber(q.calls) or 200)
Lib.Web.Response.writeString(line)
