-- A guest book served on http://127.0.0.1:8080/guestbook.lua (or the port given in PORT): a
-- page with a form, a JSON endpoint (count.lua) and a static style sheet. With SERVE=1 it keeps
-- serving until the window is closed; otherwise it signs twice as a browser would, checks the
-- answers and ends.
local host, port = "127.0.0.1", tonumber(os.getenv("PORT")) or 8080
Lib.WebServer.start(host, port, "assets/project/www", nil)
while not Lib.WebServer.isStarted(host, port) do Lib.Sys.sleep(0.01) end
if os.getenv("SERVE") then
  print("serving http://" .. host .. ":" .. port .. "/guestbook.lua")
  return
end

local base = "http://" .. host .. ":" .. port
local function sign(name)
  local http = Lib.Sys.Net.Http.new(base .. "/guestbook.lua")
  http:setParameter("name", name)  -- sent urlencoded as the form's field
  local page
  http.onData = function(body) page = body end
  http.onError = function(message) print("failed: " .. message) end
  http:request(true)  -- true: a POST
  return page
end

local FileSystem = Lib.Sys.FileSystem._
if FileSystem.exists("guests.json") then FileSystem.deleteFile("guests.json") end
sign("ann")
local page = sign("bob & co")
local _, listed = string.gsub(page, "<li>", "")
local count = Lib.Sys.Json._.parse(Lib.Sys.Net.Http._.requestUrl(base .. "/count.lua")).guests
local css = Lib.Sys.Net.Http._.requestUrl(base .. "/style.css")
print("listed " .. listed, "count " .. count, "escaped " .. tostring(page:find("bob &amp; co", 1, true) ~= nil),
      "css " .. #css .. " bytes")
Lib.WebServer.stop(host, port)
FileSystem.deleteFile("guests.json")
Lib.Media.System.exit(0)
