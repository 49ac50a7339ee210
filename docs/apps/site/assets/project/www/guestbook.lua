-- The guest book's page: a POST adds the name sent in its form, every answer lists the names.
-- A page runs in a fresh session per request, so the names are kept in a file.
local Request, Response = Lib.Web.Request, Lib.Web.Response
local File, FileSystem, Json = Lib.Sys.IO.File._, Lib.Sys.FileSystem._, Lib.Sys.Json._
local store = "guests.json"  -- relative to the bundle folder, as in the start script

local guests = FileSystem.exists(store) and Json.parse(File.getContent(store)) or {}
local name = Request.form.name  -- percent-encoded, as the browser sent it
if Request.requestType == "POST" and name and name ~= "" then
  guests[#guests + 1] = Lib.Str.urlDecode(name)
  File.saveContent(store, Json.stringify(guests))
end

local html = {"<html><head><link rel='stylesheet' href='/style.css'></head><body><ul>"}
for _, guest in ipairs(guests) do
  html[#html + 1] = "<li>" .. Lib.Str.htmlEscape(guest) .. "</li>"
end
html[#html + 1] = "</ul><form method='post'><input name='name'><button>Sign</button></form></body></html>"
Response.addHeader("Content-Type", "text/html; charset=utf-8")
Response.writeString(table.concat(html))
