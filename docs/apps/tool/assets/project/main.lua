-- A tool: fetch JSON over HTTP, store it in SQLite on a script thread, zip a report.
local Json, File, FileSystem = Lib.Sys.Json._, Lib.Sys.IO.File._, Lib.Sys.FileSystem._
local Thread = Lib.Sys.VM.Thread

-- Something to fetch: the page server on loopback, serving assets/project/site, on the port
-- given in PORT (8080 without one).
local port = tonumber(os.getenv("PORT")) or 8080
Lib.WebServer.start("127.0.0.1", port, "assets/project/site", nil)
while not Lib.WebServer.isStarted("127.0.0.1", port) do Lib.Sys.sleep(0.01) end
local body
local http = Lib.Sys.Net.Http.new("http://127.0.0.1:" .. port .. "/items.json")
http.onData = function(data) body = data end
http.onError = function(message) print("fetch failed: " .. message) end
http:request(false)
Lib.WebServer.stop("127.0.0.1", port)
local items = Json.parse(body)

-- The database work runs on a thread of its own; it answers with the total.
local worker = Thread.create("/store.lua")
worker:sendMessage({items = items, replyTo = Thread._.current()})
local total = Thread._.readMessage(true)

-- A zip with the report.
local out = Lib.Sys.IO.BytesOutput.new()
local entry = {fileName = "report.txt", fileTime = Lib.Sys.Date._.now(), compressed = false,
               data = Lib.Sys.IO.Bytes._.ofString("total " .. total)}
entry.dataSize = entry.data.length
Lib.Sys.Zip.Writer.new(out):write({entry})
local zipped = out:getBytes()
local read = Lib.Sys.Zip.Reader.new(Lib.Sys.IO.BytesInput.new(zipped)):read()
print(#items .. " items", "total " .. total, "zip entries " .. #read)
FileSystem.deleteFile("tool.db")
Lib.Media.System.exit(0)
