-- A tally server: clients count things over a line protocol on a socket, and the main script
-- answers them from its frames. A client on a script thread first fetches its stock list as
-- JSON from the player's own page server, then tallies it.
--   ADD <name> <count>  ->  OK <name> <count so far>
--   TOTAL               ->  TOTAL <sum of all counts>
--   QUIT                ->  BYE, and the server closes the connection
-- Anything else gets ERR and a reason; the connection stays open.
local Socket = Lib.Sys.Net.Socket
local Thread = Lib.Sys.VM.Thread
local Events = Lib.Media.Events
local stage = Lib.Media.Display.stage

local port = tonumber(os.getenv("PORT")) or 8080
Lib.WebServer.start("127.0.0.1", port, "assets/project/site", nil)
while not Lib.WebServer.isStarted("127.0.0.1", port) do Lib.Sys.sleep(0.01) end

local server = Socket.new()
server:bind("127.0.0.1", 0)  -- 0: any free port; host() tells which
server:listen(4)
local tallyPort = server:host().port

local counts, total = {}, 0
local function answer(line)
  local command, name, count = line:match("^(%u+)%s*(%S*)%s*(%S*)$")
  if command == "ADD" and name ~= "" and tonumber(count) then
    counts[name] = (counts[name] or 0) + tonumber(count)
    total = total + tonumber(count)
    return "OK " .. name .. " " .. counts[name]
  elseif command == "ADD" then
    return "ERR ADD takes a name and a number"
  elseif command == "TOTAL" then
    return "TOTAL " .. total
  elseif command == "QUIT" then
    return "BYE"
  end
  return "ERR unknown command: " .. line
end

-- The frames poll: select tells which sockets have something to read, waiting at most 10 ms
-- (this app draws nothing, and a headless run's frames would otherwise race its clients).
local clients = {}
local function drop(client)
  for i, c in ipairs(clients) do
    if c == client then table.remove(clients, i) end
  end
  client:close()
end
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  local watched = {server}
  for _, client in ipairs(clients) do watched[#watched + 1] = client end
  local ready = Socket._.select(watched, nil, nil, 0.01)
  for _, socket in ipairs(ready.read) do
    if socket == server then
      clients[#clients + 1] = server:accept()
    else
      local ok, line = pcall(function() return socket.input:readLine() end)
      if not ok then
        drop(socket)  -- the client went away (Eof)
      else
        local reply = answer(line)
        socket:write(reply .. "\n")
        if reply == "BYE" then drop(socket) end
      end
    end
  end
end)

-- Two clients, one after the other, each on a thread of its own.
local shops = {"north", "south"}
local function startClient(shop)
  Thread.create("/client.lua"):sendMessage({shop = shop, pagePort = port, tallyPort = tallyPort,
                                            replyTo = Thread._.current()})
end
startClient(shops[1])
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  local report = Thread._.readMessage(false)  -- nil until a client is done
  if not report then return end
  print(report.shop .. ": " .. table.concat(report.answers, ", "))
  table.remove(shops, 1)
  if shops[1] then
    startClient(shops[1])
  else
    server:close()
    Lib.WebServer.stop("127.0.0.1", port)
    Lib.Media.System.exit(0)
  end
end)
