-- A mixer: the playlist and its sounds come out of one zip, each track plays on its own channel,
-- and a slider of sprites under each title sets that channel's volume. Dragging a knob or
-- clicking its groove moves it. Headless runs drag and click with dispatched mouse events.
local Display, Events, Text = Lib.Media.Display, Lib.Media.Events, Lib.Media.Text
local Audio, Geom = Lib.Media.Audio, Lib.Media.Geom
local IO, Zip, Xml = Lib.Sys.IO, Lib.Sys.Zip, Lib.Sys.Xml
local MouseEvent = Events.MouseEvent
local stage = Display.stage

-- The zip's entries by name, each one's bytes inflated if it was stored deflated.
local function readZip(file)
  local files = {}
  local entries = Zip.Reader.new(IO.BytesInput.new(IO.File._.getBytes(file))):read()
  for _, entry in ipairs(entries) do
    files[entry.fileName] = entry.compressed and Zip.Reader._.unzip(entry) or entry.data
  end
  return files
end

local GROOVE = 200  -- a slider's length: the knob's x runs from 0 to this

local function box(parent, color, x, y, width, height)
  local s = Display.Sprite.new()
  s.graphics:beginFill(color, 1)
  s.graphics:drawRect(0, 0, width, height)
  s.graphics:endFill()
  s.x, s.y = x, y
  parent:addChild(s)
  return s
end

-- A slider: a groove and a knob on it. onChange gets the volume, 0 to 1.
local dragged = nil  -- the slider whose knob the mouse holds
local function slider(x, y, volume, onChange)
  local groove = box(stage, 0xc0c0c0, x, y, GROOVE, 6)
  local knob = box(groove, 0x3060c0, 0, -7, 12, 20)
  local s = {groove = groove, knob = knob}
  function s.set(volume)
    volume = math.max(0, math.min(1, volume))
    knob.x = volume * GROOVE - 6  -- the knob's middle marks the volume
    onChange(volume)
  end
  function s.follow(stageX, stageY)  -- the knob follows a point of the stage
    s.set(groove:globalToLocal(Geom.Point.new(stageX, stageY)).x / GROOVE)
  end
  knob:addEventListener(MouseEvent.MOUSE_DOWN, function(e)
    dragged = s
    e:stopPropagation()  -- not a click on the groove too
  end)
  groove:addEventListener(MouseEvent.MOUSE_DOWN, function(e) s.follow(e.stageX, e.stageY) end)
  s.set(volume)
  return s
end
stage:addEventListener(MouseEvent.MOUSE_MOVE, function(e)
  if dragged then dragged.follow(e.stageX, e.stageY) end
end)
stage:addEventListener(MouseEvent.MOUSE_UP, function() dragged = nil end)

local function label(text, x, y)
  local field = Text.TextField.new()
  field.defaultTextFormat = Text.TextFormat.new("_sans", 16, 0x202020)
  field.text, field.x, field.y, field.width, field.height = text, x, y, 300, 24
  field.selectable = false
  stage:addChild(field)
  return field
end

-- The playlist: <playlist name=...><track file=... title=... volume=.../></playlist>
local files = readZip("assets/project/playlist.zip")
local playlist = Xml.parse(files["playlist.xml"]:toString()):firstElement()
label(playlist:get("name"), 20, 10)
local tracks = {}
local elements = playlist:elementsNamed("track")
while elements:hasNext() do
  local element = elements:next()
  local track = {title = element:get("title"), sound = Audio.Sound.new()}
  local bytes = files[element:get("file")]
  track.sound:loadCompressedDataFromByteArray(Lib.Media.Utils.ByteArray._.fromBytes(bytes), bytes.length)
  track.transform = Audio.SoundTransform.new(1)
  track.channel = track.sound:play(0, 1000, track.transform)  -- nil without a sound device
  local y = 50 + #tracks * 60
  track.field = label(track.title, 20, y)
  track.slider = slider(20, y + 30, tonumber(element:get("volume")), function(volume)
    track.transform.volume = volume
    if track.channel then track.channel.soundTransform = track.transform end
    track.field.text = string.format("%s %d%%", track.title, math.floor(volume * 100 + 0.5))
  end)
  tracks[#tracks + 1] = track
end

local function report()
  local parts = {}
  for _, track in ipairs(tracks) do
    parts[#parts + 1] = string.format("%s (%.0f ms)", track.field.text, track.sound.length)
  end
  print(table.concat(parts, ", "))
end

local function mouse(target, kind, stageX, stageY)
  -- A mouse event carries the point in the coordinates of the object it is sent to.
  local at = target:globalToLocal(Geom.Point.new(stageX, stageY))
  target:dispatchEvent(MouseEvent.new(kind, true, false, at.x, at.y))
end

if os.getenv("KESTRIN_HEADLESS") == "1" then
  print(playlist:get("name") .. ": " .. #tracks .. " tracks")
  report()
  -- Drag the first knob to a quarter, then click the second groove at three quarters.
  local first, second = tracks[1].slider, tracks[2].slider
  local knobAt = first.knob:localToGlobal(Geom.Point.new(6, 10))
  mouse(first.knob, MouseEvent.MOUSE_DOWN, knobAt.x, knobAt.y)
  mouse(stage, MouseEvent.MOUSE_MOVE, first.groove.x + GROOVE / 4, knobAt.y)
  mouse(stage, MouseEvent.MOUSE_UP, first.groove.x + GROOVE / 4, knobAt.y)
  mouse(stage, MouseEvent.MOUSE_MOVE, first.groove.x + GROOVE, knobAt.y)  -- let go: no change
  mouse(second.groove, MouseEvent.MOUSE_DOWN, second.groove.x + GROOVE * 3 / 4, second.groove.y + 3)
  report()
  Lib.Media.System.exit(0)
end
