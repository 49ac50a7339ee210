-- The authorisation page: a registered client that names its own redirect address gets a
-- one-time code there. (A real service would ask its user to approve first.)
local store = require("/lib/store.lua")
local query = Lib.Web.Request.queryString
local function field(name) return query[name] and Lib.Str.urlDecode(query[name]) end

local db = store.open()
local client = store.first(db, "SELECT redirect FROM clients WHERE id = ?", {field("client_id") or ""})
if field("response_type") ~= "code" or not client or client.redirect ~= field("redirect_uri") then
  store.answer({error = "invalid_request"})
else
  local code = store.secret()
  db:request("INSERT INTO codes (digest, client, expires) VALUES (?, ?, ?)",
    {store.digest(code), field("client_id"), os.time() + 60})
  Lib.Web.Response.redirect(client.redirect .. "?code=" .. code .. "&state=" .. Lib.Str.urlEncode(field("state") or ""))
end
db:close()
