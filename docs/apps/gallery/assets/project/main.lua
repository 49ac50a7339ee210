-- A small gallery: a textured crate, a lit ball and a ring on a floor, seen by a camera that
-- the mouse turns where it stands (drag to look around).
local A = Lib.Away3D
local Display, Events = Lib.Media.Display, Lib.Media.Events
local MouseEvent = Events.MouseEvent
local stage = Display.stage

local view = A.Containers.View3D.new()
view.width, view.height = stage.stageWidth, stage.stageHeight
view.backgroundColor = 0x102030
stage:addChild(view)

-- One light, shared by every material that should be shaded by it.
local lamp = A.Lights.PointLight.new()
lamp.x, lamp.y, lamp.z = -200, 300, -300
lamp.ambient = 0.2
view.scene:addChild(lamp)
local lights = A.Materials.LightPickers.StaticLightPicker.new({lamp})

local function lit(material)
  material.lightPicker = lights
  return material
end

local P = A.Primitives
local crateTexture = A.Textures.BitmapTexture.new(Display.BitmapData.load("assets/project/crate.png"))
-- tile6 false: the whole picture on each face (true lays it out as a 3 by 2 grid, a part a face)
local crate = A.Entities.Mesh.new(P.CubeGeometry.new(120, 120, 120, 1, 1, 1, false),
  lit(A.Materials.TextureMaterial.new(crateTexture)))
local ball = A.Entities.Mesh.new(P.SphereGeometry.new(60, 24, 18), lit(A.Materials.ColorMaterial.new(0xd04040)))
ball.x = 300
local ring = A.Entities.Mesh.new(P.TorusGeometry.new(60, 15), lit(A.Materials.ColorMaterial.new(0x40c060)))
ring.x = -300
local floor = A.Entities.Mesh.new(P.PlaneGeometry.new(1000, 1000), lit(A.Materials.ColorMaterial.new(0x808080)))
floor.y = -60
for _, mesh in ipairs({crate, ball, ring, floor}) do view.scene:addChild(mesh) end

-- The camera stands still and turns: a drag to the right turns it right, a drag up looks up.
local camera = view.camera
camera.z = -500
local turn, look = 0, 0
local dragging, lastX, lastY = false, 0, 0
stage:addEventListener(MouseEvent.MOUSE_DOWN, function(e)
  dragging, lastX, lastY = true, e.stageX, e.stageY
end)
stage:addEventListener(MouseEvent.MOUSE_UP, function() dragging = false end)
stage:addEventListener(MouseEvent.MOUSE_MOVE, function(e)
  if not dragging then return end
  turn = turn + (e.stageX - lastX) * 0.3
  look = math.max(-60, math.min(60, look - (e.stageY - lastY) * 0.3))
  lastX, lastY = e.stageX, e.stageY
end)

local frames = 0
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  camera.rotationY, camera.rotationX = turn, -look
  ring.rotationX = ring.rotationX + 2
  view:render()
  frames = frames + 1
end)

-- Headless, nobody drags: the script looks at the middle of the picture, drags the camera to
-- the ball and looks again.
if os.getenv("KESTRIN_HEADLESS") == "1" then
  local picture = Display.BitmapData.new(view.width, view.height, false, 0)
  local function middle()
    view:renderToBitmapData(picture)
    return picture:getPixel(view.width / 2, view.height / 2)
  end
  local function kind(color)
    local r, g, b = math.floor(color / 0x10000), math.floor(color / 0x100) % 0x100, color % 0x100
    if r > 2 * b and g > b then return "crate" end
    if r > 2 * g and r > 2 * b then return "ball" end
    return string.format("%06x", color)
  end
  local function drag(fromX, toX)
    local function mouse(type, x) stage:dispatchEvent(MouseEvent.new(type, true, false, x, 300)) end
    mouse(MouseEvent.MOUSE_DOWN, fromX)
    mouse(MouseEvent.MOUSE_MOVE, toX)
    mouse(MouseEvent.MOUSE_UP, toX)
  end
  stage:addEventListener(Events.Event.ENTER_FRAME, function()
    if frames == 2 then
      print("ahead: " .. kind(middle()))
      drag(100, 210)  -- 110 pixels right: the camera turns 33 degrees, towards the ball
    elseif frames == 4 then
      print(string.format("turned %.0f: %s", camera.rotationY, kind(middle())))
      Lib.Media.System.exit(0)
    end
  end)
end
