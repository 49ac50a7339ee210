-- A notes service: notes kept in SQLite, served as JSON by the page server to clients holding an
-- OAuth 2 access token, searched with regular expressions. The start script registers itself as
-- a client, goes through the authorisation-code flow with Lib.OAuth and asks for notes.
-- NOTES_SECRET names the client's secret; without one a fresh secret is made for the run.
local store = require("/lib/store.lua")
local OAuth = Lib.OAuth
local port = tonumber(os.getenv("PORT")) or 8080
local base = "http://127.0.0.1:" .. port
local clientId, secret = "notes-desk", os.getenv("NOTES_SECRET") or store.secret()
local redirect = base .. "/done.lua"

local db = store.open()
for _, table in ipairs({"notes", "clients", "codes", "tokens"}) do db:request("DROP TABLE IF EXISTS " .. table) end
db:request("CREATE TABLE notes (id INTEGER PRIMARY KEY, title TEXT, text TEXT)")
db:request("CREATE TABLE clients (id TEXT PRIMARY KEY, secret TEXT, redirect TEXT)")
db:request("CREATE TABLE codes (digest TEXT PRIMARY KEY, client TEXT, expires INTEGER)")
db:request("CREATE TABLE tokens (digest TEXT PRIMARY KEY, client TEXT, expires INTEGER)")
db:startTransaction()
for _, note in ipairs({
  {"Shopping", "milk, tea, 2 lemons"},
  {"Call home", "Sunday after 6 pm"},
  {"Tea party", "ask ann and bob; bake a cake"},
  {"Bills", "gas 42.10 due on the 3rd"},
}) do
  db:request("INSERT INTO notes (title, text) VALUES (?, ?)", note)
end
db:request("INSERT INTO clients (id, secret, redirect) VALUES (?, ?, ?)", {clientId, store.digest(secret), redirect})
db:commit()
db:close()

Lib.WebServer.start("127.0.0.1", port, "assets/project/site", nil)
while not Lib.WebServer.isStarted("127.0.0.1", port) do Lib.Sys.sleep(0.01) end

-- 1. The authorisation page sends the browser back to the redirect address with a one-time
-- code; the client that asked for it checks that its state came back with it.
local function authorise()
  local state = store.secret()
  local http = Lib.Sys.Net.Http.new(OAuth.OAuth2.buildAuthUrl(base .. "/authorize.lua", clientId,
    {redirectUri = redirect, state = state}, nil))
  local location
  http.onStatus = function(status)
    if status == 301 then location = http.responseHeaders:get("Location") end
  end
  http:request(false)  -- a redirect is not followed: its address is the answer
  local code, stateBack = Lib.Sys.EReg.new("[?&]code=(\\w+)", ""), Lib.Sys.EReg.new("[?&]state=(\\w+)", "")
  assert(location and code:match(location) and stateBack:match(location), "no code came back")
  assert(stateBack:matched(1) == state, "the state came back changed")
  return code:matched(1)
end

-- 2. The code, with the client's id and secret, buys a token; 3. the token opens the notes.
local client = OAuth.OAuth2.connect(OAuth.Consumer.new(clientId, secret), nil, nil)
local code = authorise()
local authorised = client:getAccessToken2(base .. "/token.lua", code, redirect, true)
print("token for " .. authorised.accessToken.expires .. " s")

local function search(who, pattern)
  local answer = who:requestJSON(base .. "/notes.lua?q=" .. Lib.Str.urlEncode(pattern), false, nil)
  if answer.error then return answer.error end
  local titles = {}
  for _, note in ipairs(answer.notes) do titles[#titles + 1] = note.title end
  return #titles .. " (" .. table.concat(titles, ", ") .. ")"
end
print("tea or cake: " .. search(authorised, "tea|cake"))
print("amounts: " .. search(authorised, "\\d+\\.\\d\\d"))
print("unclosed group: " .. search(authorised, "(unclosed"))
print("without a token: " .. search(client, "tea"))

-- A code is good once, and buys nothing with a wrong secret.
local function refused(who, code)
  local ok, message = pcall(who.getAccessToken2, who, base .. "/token.lua", code, redirect, true)
  return not ok and message:match("invalid_grant") ~= nil
end
local thief = OAuth.OAuth2.connect(OAuth.Consumer.new(clientId, "guessed"), nil, nil)
print("code used again refused: " .. tostring(refused(client, code)) ..
  ", wrong secret refused: " .. tostring(refused(thief, authorise())))

Lib.WebServer.stop("127.0.0.1", port)
Lib.Sys.FileSystem._.deleteFile(store.FILE)
Lib.Media.System.exit(0)
