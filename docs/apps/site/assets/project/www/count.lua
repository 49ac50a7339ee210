-- A JSON endpoint: how many have signed.
local File, FileSystem, Json = Lib.Sys.IO.File._, Lib.Sys.FileSystem._, Lib.Sys.Json._
local guests = FileSystem.exists("guests.json") and Json.parse(File.getContent("guests.json")) or {}
Lib.Web.Response.addHeader("Content-Type", "application/json")
Lib.Web.Response.writeString(Json.stringify({guests = #guests}))
