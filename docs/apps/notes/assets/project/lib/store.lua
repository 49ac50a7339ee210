-- What the start script and the pages share: the database, secrets and their digests.
local store = {}

store.FILE = "notes.db"  -- relative to the bundle folder, the working folder of pages too

function store.open()
  return Lib.SQLight.Connection.new(store.FILE)
end

-- A secret of 32 hex digits, from the system's secure random source.
function store.secret()
  return Lib.OAuth.OAuth2.nonce()
end

-- Secrets are kept as digests only: a copy of the database gives nobody a way in.
function store.digest(secret)
  return Lib.Sys.Crypto.Sha256._.encode(secret)
end

-- The first row of a query, or nil.
function store.first(db, sql, values)
  local rows = db:request(sql, values)
  local row = rows:hasNext() and rows:next() or nil
  rows:close()
  return row
end

-- A page's answer as JSON.
function store.answer(value)
  Lib.Web.Response.addHeader("Content-Type", "application/json")
  Lib.Web.Response.writeString(Lib.Sys.Json._.stringify(value))
end

return store
