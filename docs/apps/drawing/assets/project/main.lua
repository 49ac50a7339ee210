-- A drawing: a gradient-filled panel with a drop shadow, and a stroked curve on top.
local Display, Geom, Filters = Lib.Media.Display, Lib.Media.Geom, Lib.Media.Filters
local stage = Display.stage

local panel = Display.Shape.new()
local box = Geom.Matrix.new()
box:createGradientBox(200, 120, math.pi / 2, 0, 0)
panel.graphics:beginGradientFill(Display.GradientType.LINEAR, {0xff4040, 0x4040ff}, {1, 1}, {0, 255}, box)
panel.graphics:drawRoundRect(0, 0, 200, 120, 16)
panel.graphics:endFill()
panel.x, panel.y = 20, 20
panel.filters = {Filters.DropShadowFilter.new(6, 45, 0x000000, 0.5, 8, 8)}
stage:addChild(panel)

local pen = Display.Shape.new()
pen.graphics:lineStyle(4, 0xffffff, 1, false, "normal", Display.CapsStyle.ROUND)
pen.graphics:moveTo(30, 100)
pen.graphics:curveTo(120, 0, 210, 100)
stage:addChild(pen)

-- Read the picture back: the top of the panel is red, its bottom blue.
local shot = Display.BitmapData.new(260, 180, false, 0xffffff)
shot:draw(stage)
local function tint(x, y)
  local rgb = shot:getPixel(x, y)
  local red, blue = math.floor(rgb / 65536) % 256, rgb % 256
  return red > blue and "red" or "blue"
end
local function shade(x, y) return shot:getPixel(x, y) < 0xf0f0f0 and "dark" or "white" end
print("top " .. tint(120, 24), "bottom " .. tint(120, 136), "shadow " .. shade(223, 143), "beside " .. shade(250, 20))
Lib.Media.System.exit(0)
