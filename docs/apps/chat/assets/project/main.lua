-- A chat over TLS between two runs of the player: one serves (ROLE=server, the default), the
-- other connects (ROLE=client). Type a line and press Enter to send it. Both read the server's
-- certificate (and the server its key) from the folder in CHAT_KEYS: cert.pem and key.pem.
local SSL, Socket = Lib.Sys.SSL, Lib.Sys.SSL.Socket
local Text, Events, Keyboard = Lib.Media.Text, Lib.Media.Events, Lib.Media.UI.Keyboard
local stage = Lib.Media.Display.stage
local role = os.getenv("ROLE") or "server"
local port = tonumber(os.getenv("PORT")) or 8443
local headless = os.getenv("KESTRIN_HEADLESS") == "1"

-- The log of the conversation, and a line to type into.
local log = Text.TextField.new()
log.width, log.height, log.multiline, log.wordWrap = 780, 540, true, true
log.x, log.y = 10, 10
stage:addChild(log)
local input = Text.TextField.new()
input.type = Text.TextFieldType.INPUT
input.border, input.width, input.height = true, 780, 24
input.x, input.y = 10, 560
stage:addChild(input)
local function show(line)
  log:appendText(line .. "\n")
  print(line)
end

-- The key is a secret: it comes from a folder the user names, never from the app's own files.
-- Without CHAT_KEYS the server makes a self-signed pair for "localhost" in a new folder of its
-- own (what a test needs), and tells its client where.
local keys, madeKeys = os.getenv("CHAT_KEYS"), false
if not keys and role == "server" then
  keys, madeKeys = io.popen("mktemp -d"):read("l"), true
  os.execute("openssl req -x509 -newkey rsa:2048 -nodes -keyout " .. keys .. "/key.pem -out " .. keys
    .. "/cert.pem -days 1 -subj /CN=localhost -addext subjectAltName=DNS:localhost 2>/dev/null")
end
assert(keys, "set CHAT_KEYS to the folder of the server's cert.pem")
local cert = SSL.Certificate.loadFile(keys .. "/cert.pem")
local peer
if role == "server" then
  local listener = Socket.new()
  listener:setCertificate(cert, SSL.Key.loadFile(keys .. "/key.pem", false, nil))
  listener:bind("127.0.0.1", port)
  listener:listen(1)
  listener:setTimeout(10)  -- accept gives up after 10 s instead of waiting for ever
  show("waiting for the other side")
  if headless then
    -- Nobody to chat with: start the other side, headless too, from the same player.
    os.execute("ROLE=client PORT=" .. port .. " CHAT_KEYS=" .. keys
      .. " \"$(readlink /proc/$PPID/exe)\" . >/dev/null 2>&1 &")
  end
  peer = listener:accept()  -- waits for the other side; the TLS handshake comes with its first read
else
  peer = Socket.new()
  peer:setCA(cert)  -- trust this certificate, as a self-signed one chains to no system root
  peer:connect("localhost", port)  -- the name must be the certificate's
end
show("connected to " .. peer:peer().host.host)

local function send(line)
  peer:write(line .. "\n")
  show("me: " .. line)
end
stage:addEventListener(Events.KeyboardEvent.KEY_DOWN, function(e)
  if e.keyCode == Keyboard.ENTER and input.text ~= "" then
    send(input.text)
    input.text = ""
  end
end)

-- Read what came in each frame, without waiting when nothing did. Headless frames do not wait
-- for the clock (KESTRIN_VIRTUAL_CLOCK): there a frame waits up to a second for the other side.
local heard = 0
local function readIncoming()
  local ready = Socket._.select({peer}, nil, nil, headless and 1 or 0)
  if #ready.read == 0 then return end
  local ok, line = pcall(peer.input.readLine, peer.input)
  if not ok then
    show("the other side left")
    peer:close()
    if madeKeys then os.execute("rm -r " .. keys) end
    stage:removeEventListener(Events.Event.ENTER_FRAME, readIncoming)
    if headless then Lib.Media.System.exit(0) end
    return
  end
  heard = heard + 1
  show("them: " .. line)
  if headless and role == "client" then
    send(heard < 2 and "hi, server" or "bye")
    if heard == 2 then peer:close() Lib.Media.System.exit(0) end
  end
end
stage:addEventListener(Events.Event.ENTER_FRAME, readIncoming)
if headless and role == "server" then
  send("hello over TLS")
  send("how are you?")
end
