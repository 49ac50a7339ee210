-- The token endpoint: a code from authorize.lua, with the client's id and secret, buys an access
-- token. Each code is good once and for a minute.
local store = require("/lib/store.lua")
local form = Lib.Web.Request.form
local function field(name) return form[name] and Lib.Str.urlDecode(form[name]) or "" end

local db = store.open()
local client = store.first(db, "SELECT redirect FROM clients WHERE id = ? AND secret = ?",
  {field("client_id"), store.digest(field("client_secret"))})
local code = store.first(db, "SELECT client FROM codes WHERE digest = ? AND expires > ?",
  {store.digest(field("code")), os.time()})
if field("grant_type") ~= "authorization_code" then
  store.answer({error = "unsupported_grant_type"})
elseif not client or not code or code.client ~= field("client_id") or client.redirect ~= field("redirect_uri") then
  store.answer({error = "invalid_grant"})
else
  db:request("DELETE FROM codes WHERE digest = ?", {store.digest(field("code"))})
  local token = store.secret()
  db:request("INSERT INTO tokens (digest, client, expires) VALUES (?, ?, ?)",
    {store.digest(token), field("client_id"), os.time() + 3600})
  store.answer({access_token = token, token_type = "Bearer", expires_in = 3600})
end
db:close()
