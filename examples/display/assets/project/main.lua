-- The display list at work: vector shapes, text, a bitmap, the mouse and the keyboard.
-- Click the circle to change its colour, drag the square, move the star with the arrow keys.

local Display = Lib.Media.Display
local Events = Lib.Media.Events
local Text = Lib.Media.Text
local stage = Display.stage

local function label(text, x, y, size)
  local tf = Text.TextField.new()
  tf.defaultTextFormat = Text.TextFormat.new("_sans", size or 16, 0xffffff)
  tf.text = text
  tf.x, tf.y = x, y
  tf.width, tf.height = 600, 30
  tf.selectable = false
  return tf
end

stage.color = 0x202830

-- a circle that changes colour on click
local colours = { 0xe04040, 0x40c060, 0x4080e0, 0xe0c040 }
local which = 1
local circle = Display.Sprite.new()
local function paint()
  local g = circle.graphics
  g:clear()
  g:lineStyle(3, 0xffffff, 1)
  g:beginFill(colours[which], 1)
  g:drawCircle(0, 0, 50)
  g:endFill()
end
paint()
circle.x, circle.y = 140, 180
circle.buttonMode = true
circle:addEventListener(Events.MouseEvent.CLICK, function(e)
  which = which % #colours + 1
  paint()
  print("circle clicked, colour " .. which)
end)
stage:addChild(circle)

-- a rounded square to drag
local square = Display.Sprite.new()
square.graphics:beginFill(0x8040c0, 0.8)
square.graphics:drawRoundRect(-40, -40, 80, 80, 20, 20)
square.x, square.y = 320, 180
square:addEventListener(Events.MouseEvent.MOUSE_DOWN, function() square:startDrag() end)
square:addEventListener(Events.MouseEvent.MOUSE_UP, function() square:stopDrag() end)
stage:addChild(square)

-- a star moved with the arrow keys
local star = Display.Shape.new()
local g = star.graphics
g:beginFill(0xffd040, 1)
for i = 0, 9 do
  local r = (i % 2 == 0) and 40 or 16
  local a = math.pi * i / 5 - math.pi / 2
  if i == 0 then g:moveTo(r * math.cos(a), r * math.sin(a)) else g:lineTo(r * math.cos(a), r * math.sin(a)) end
end
g:endFill()
star.x, star.y = 500, 180
stage:addChild(star)
stage:addEventListener(Events.KeyboardEvent.KEY_DOWN, function(e)
  if e.keyCode == 37 then star.x = star.x - 10 end
  if e.keyCode == 39 then star.x = star.x + 10 end
  if e.keyCode == 38 then star.y = star.y - 10 end
  if e.keyCode == 40 then star.y = star.y + 10 end
end)

-- a bitmap drawn pixel by pixel, shown twice from one BitmapData
local data = Display.BitmapData.new(64, 64, false, 0)
for y = 0, 63 do
  for x = 0, 63 do
    data:setPixel(x, y, (x * 4) * 65536 + (y * 4) * 256 + 128)
  end
end
for i = 0, 1 do
  local b = Display.Bitmap.new(data)
  b.x, b.y = 120 + i * 200, 320
  b.rotation = i * 15
  stage:addChild(b)
end

stage:addChild(label("Click the circle, drag the square, arrows move the star", 20, 20, 16))
local counter = label("", 20, 440, 14)
stage:addChild(counter)

local frames = 0
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  frames = frames + 1
  star.rotation = star.rotation + 1
  counter.text = "frame " .. frames
  if frames == 3 then print("display demo running: " .. stage.numChildren .. " objects on the stage") end
end)
print("display demo ready, stage " .. stage.stageWidth .. "x" .. stage.stageHeight)
