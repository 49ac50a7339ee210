-- Shows an SVG document scaled to the window; a click on one of its shapes names it and
-- paints it another colour.
local Display, Events = Lib.Media.Display, Lib.Media.Events
local stage = Display.stage

local text = Lib.Sys.IO.File._.getContent("assets/project/shapes.svg")
local svg = Lib.SVG.new(text, "assets/project")  -- the folder: where its images are read from
local renderer = Lib.SVG.Renderer.new(svg.data)

-- renderScript draws each element into a sprite of its own, under one sprite for the document.
local picture = renderer:renderScript()
stage:addChild(picture)

-- As large as the window allows, keeping its proportions, in the middle.
local function fit()
  local scale = math.min(stage.stageWidth / renderer.width, stage.stageHeight / renderer.height)
  picture.scaleX, picture.scaleY = scale, scale
  picture.x = (stage.stageWidth - renderer.width * scale) / 2
  picture.y = (stage.stageHeight - renderer.height * scale) / 2
end
fit()
stage:addEventListener(Events.Event.RESIZE, fit)

local highlight = {"#e03030", "#30a040", "#3060e0"}
local clicks = 0
picture:addEventListener(Events.MouseEvent.CLICK, function(e)
  -- The target is the sprite of the element under the mouse; its dom is the element.
  local element = e.target.dom
  if not element or element.id == "sky" then return end
  clicks = clicks + 1
  element:setAttribute("fill", highlight[(clicks - 1) % #highlight + 1])
  renderer:refreshDOM()
  print(string.format("clicked %s (%s), now %s", element.id, element.nodeName, element:getAttribute("fill")))
end)
print(string.format("%s: %gx%g shown at %.2f times", "shapes.svg", renderer.width, renderer.height, picture.scaleX))

-- Headless, nobody clicks: the script clicks each shape's sprite itself.
if os.getenv("KESTRIN_HEADLESS") == "1" then
  for i = 1, picture.numChildren - 1 do
    picture:getChildAt(i):dispatchEvent(Events.MouseEvent.new(Events.MouseEvent.CLICK, true))
  end
  Lib.Media.System.exit(0)
end
