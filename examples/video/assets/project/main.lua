-- A clip on the stage's video plane, with controls drawn on the display list above it: play or
-- pause, back to the start, and a bar that seeks where it is clicked. The clip starts over at
-- its end.

local Media = Lib.Media
local Display = Media.Display
local Events = Media.Events
local Text = Media.Text
local stage = Display.stage

stage.color = 0x202428

local video = {x = 240, y = 80, width = 320, height = 240}
local connection = Media.Net.NetConnection.new()
connection:connect(nil)
local stream = Media.Net.NetStream.new(connection, nil)
local duration = 0
stream.client = {
  onMetaData = function(info)
    duration = info.duration
    print(string.format("video demo running: %dx%d, %.1f s of %s", info.width, info.height, info.duration,
      info.videocodecid))
  end,
}
stream:addEventListener(Events.NetStatusEvent.NET_STATUS, function(e)
  if e.info.code == "NetStream.Play.Stop" then stream:seek(0) end
  if e.info.level == "error" then print("the clip cannot play: " .. tostring(e.info.description)) end
end)

local plane = stage.stageVideos[1]
plane.viewPort = Media.Geom.Rectangle.new(video.x, video.y, video.width, video.height)
plane:attachNetStream(stream)

local function label(text, x, y, size)
  local tf = Text.TextField.new()
  tf.defaultTextFormat = Text.TextFormat.new("_sans", size, 0xe8e8e8)
  tf.text = text
  tf.x, tf.y, tf.width, tf.height = x, y, 320, size + 10
  tf.selectable = false
  tf.mouseEnabled = false
  stage:addChild(tf)
  return tf
end

local function button(text, x, onClick)
  local b = Display.Sprite.new()
  b.graphics:beginFill(0x3c78b4, 1)
  b.graphics:drawRoundRect(0, 0, 100, 36, 10, 10)
  b.graphics:endFill()
  b.x, b.y = x, video.y + video.height + 50
  b.buttonMode = true
  stage:addChild(b)
  local caption = label(text, x + 12, b.y + 8, 16)
  b:addEventListener(Events.MouseEvent.CLICK, function() onClick(caption) end)
  return b
end

label("A clip on a stage video plane", video.x, 30, 20)
button("Pause", video.x, function(caption)
  stream:togglePause()
  caption.text = caption.text == "Pause" and "Play" or "Pause"
end)
button("Restart", video.x + 110, function() stream:seek(0) end)
local clock = label("0.0 s", video.x + 230, video.y + video.height + 58, 16)

-- the seek bar: where it is clicked is where the clip goes
local bar = Display.Sprite.new()
bar.graphics:beginFill(0x50565c, 1)
bar.graphics:drawRect(0, 0, video.width, 10)
bar.graphics:endFill()
bar.x, bar.y = video.x, video.y + video.height + 20
bar.buttonMode = true
stage:addChild(bar)
local knob = Display.Shape.new()
knob.graphics:beginFill(0xe8e8e8, 1)
knob.graphics:drawCircle(0, 5, 8)
knob.graphics:endFill()
bar:addChild(knob)
bar:addEventListener(Events.MouseEvent.CLICK, function(e)
  if duration > 0 then stream:seek(e.localX / video.width * duration) end
end)

stage:addEventListener(Events.Event.ENTER_FRAME, function()
  local t = stream.time
  clock.text = string.format("%.1f s", t)
  if duration > 0 then knob.x = math.min(t / duration, 1) * video.width end
end)

stream:play("assets/project/clip.mp4")
