-- Served to the reference's own run: what Lib.Web holds in a page's session, as JSON
-- ({request = {name = Lua type}, response = {name = call form}}).
local found = {request = {}, response = {}}
for name, value in pairs(Lib.Web.Request) do
    found.request[name] = type(value)
end
for name, value in pairs(Lib.Web.Response) do
    found.response[name] = Lib.Reflect.signature(value) or "(...)"
end
Lib.Web.Response.addHeader("Content-Type", "application/json")
Lib.Web.Response.writeString(Lib.Sys.Json._.stringify(found))
