-- The notes as JSON, for a bearer of a token from token.lua: notes.lua?q=<regular expression>
-- gives those whose title or text matches it, ignoring case.
local store = require("/lib/store.lua")
local Request = Lib.Web.Request

local db = store.open()
local bearer = (Request.headers.Authorization or ""):match("^Bearer (%x+)$")
local token = bearer and store.first(db, "SELECT client FROM tokens WHERE digest = ? AND expires > ?",
  {store.digest(bearer), os.time()})
if not token then
  Lib.Web.Response.addHeader("WWW-Authenticate", 'Bearer error="invalid_token"')
  store.answer({error = "invalid_token"})
else
  local q = Request.queryString.q and Lib.Str.urlDecode(Request.queryString.q) or ""
  local ok, pattern = pcall(Lib.Sys.EReg.new, q, "i")
  if not ok then
    store.answer({error = "invalid pattern"})
  else
    local found = {}
    local rows = db:request("SELECT id, title, text FROM notes ORDER BY id")
    while rows:hasNext() do
      local note = rows:next()
      if pattern:match(note.title) or pattern:match(note.text) then found[#found + 1] = note end
    end
    rows:close()
    store.answer({client = token.client, notes = found})
  end
end
db:close()
