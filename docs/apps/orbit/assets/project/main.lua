-- A few primitives under a light; drag with the mouse to orbit the camera, the wheel to zoom.
local A = Lib.Away3D
local Events = Lib.Media.Events
local stage = Lib.Media.Display.stage

local view = A.Containers.View3D.new()
view.width, view.height = stage.stageWidth, stage.stageHeight
view.backgroundColor = 0x202830
stage:addChild(view)

local sun = A.Lights.DirectionalLight.new(-1, -1, 1)
sun.ambient = 0.3
view.scene:addChild(sun)
local lights = A.Materials.LightPickers.StaticLightPicker.new({sun})

local function lit(color)
  local material = A.Materials.ColorMaterial.new(color)
  material.lightPicker = lights
  return material
end

local P = A.Primitives
local shapes = {
  A.Entities.Mesh.new(P.CubeGeometry.new(100, 100, 100), lit(0xe05040)),
  A.Entities.Mesh.new(P.SphereGeometry.new(60), lit(0x40a0e0)),
  A.Entities.Mesh.new(P.TorusGeometry.new(60, 20), lit(0x60c060)),
}
for i, mesh in ipairs(shapes) do
  mesh.x = (i - 2) * 180
  view.scene:addChild(mesh)
end
local floor = A.Entities.Mesh.new(P.PlaneGeometry.new(800, 400), lit(0x808080))
floor.y = -60
view.scene:addChild(floor)

-- The camera circles the scene's centre: pan is the angle around it, tilt the angle above it.
local orbit = A.Controllers.HoverController.new(view.camera, nil, 30, 20, 700)
local dragging, lastX, lastY = false, 0, 0
stage:addEventListener(Events.MouseEvent.MOUSE_DOWN, function(e)
  dragging, lastX, lastY = true, e.localX, e.localY
end)
stage:addEventListener(Events.MouseEvent.MOUSE_UP, function() dragging = false end)
stage:addEventListener(Events.MouseEvent.MOUSE_MOVE, function(e)
  if not dragging then return end
  orbit.panAngle = orbit.panAngle + (e.localX - lastX) * 0.5
  orbit.tiltAngle = math.max(-10, math.min(80, orbit.tiltAngle + (e.localY - lastY) * 0.3))
  lastX, lastY = e.localX, e.localY
end)
stage:addEventListener(Events.MouseEvent.MOUSE_WHEEL, function(e)
  orbit.distance = math.max(200, math.min(2000, orbit.distance - e.delta * 20))
end)

local frames = 0
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  shapes[3].rotationX = shapes[3].rotationX + 2
  orbit:update()
  view:render()
  frames = frames + 1
end)

-- Headless, nobody drags: the script drags itself, once, and tells where the camera went.
if os.getenv("KESTRIN_HEADLESS") == "1" then
  local function mouse(kind, x, y)
    local e = Events.MouseEvent.new(kind, true, false, x, y)
    stage:dispatchEvent(e)
  end
  stage:addEventListener(Events.Event.ENTER_FRAME, function()
    if frames == 2 then
      mouse(Events.MouseEvent.MOUSE_DOWN, 100, 100)
      mouse(Events.MouseEvent.MOUSE_MOVE, 160, 130)
      mouse(Events.MouseEvent.MOUSE_UP, 160, 130)
    elseif frames == 5 then
      print(string.format("pan %.0f tilt %.0f distance %.0f", orbit.panAngle, orbit.tiltAngle, orbit.distance))
      print(string.format("camera at %.0f %.0f %.0f", view.camera.x, view.camera.y, view.camera.z))
      Lib.Media.System.exit(0)
    end
  end)
end
