-- A small 3D scene through Lib.Away3D: a textured crate, a ball and a ring on a floor, lit by
-- the sun and a warm lamp. The crate and the ring turn; moving the mouse swings the camera
-- round the scene (left and right) and up and down.

local A = Lib.Away3D
local Display = Lib.Media.Display
local Events = Lib.Media.Events
local stage = Display.stage

stage.color = 0x101820

local view = A.Containers.View3D.new()
view.backgroundColor = 0x101820
view.width = stage.stageWidth
view.height = stage.stageHeight
view.antiAlias = 2
stage:addChild(view)
local scene = view.scene

-- Light: the sun from the upper left, a little ambient, and a lamp above the crate.
local sun = A.Lights.DirectionalLight.new(-1, -1, 1)
sun.ambient = 0.3
sun.specular = 0.5
scene:addChild(sun)
local lamp = A.Lights.PointLight.new()
lamp.color = 0xffc080
lamp.y = 350
lamp.radius = 300
lamp.fallOff = 1400
scene:addChild(lamp)
local lights = A.Materials.LightPickers.StaticLightPicker.new({ sun, lamp })

local function lit(material, gloss)
  material.lightPicker = lights
  material.gloss = gloss or 30
  return material
end

-- The crate: a packaged image as its texture, the same on every side.
local crateTexture = A.Utils.Cast.bitmapTexture("/textures/crate.png")
local crate = A.Entities.Mesh.new(A.Primitives.CubeGeometry.new(200, 200, 200, 1, 1, 1, false),
  lit(A.Materials.TextureMaterial.new(crateTexture), 20))
scene:addChild(crate)

local floor = A.Entities.Mesh.new(A.Primitives.PlaneGeometry.new(1400, 1400, 4, 4),
  lit(A.Materials.ColorMaterial.new(0x3c5a3c)))
floor.y = -100
scene:addChild(floor)

local ball = A.Entities.Mesh.new(A.Primitives.SphereGeometry.new(70, 24, 16),
  lit(A.Materials.ColorMaterial.new(0xd04030), 60))
ball.x, ball.z = 260, -120
ball.y = -30
scene:addChild(ball)

local ring = A.Entities.Mesh.new(A.Primitives.TorusGeometry.new(90, 20, 24, 12),
  lit(A.Materials.ColorMaterial.new(0x4070d0), 80))
ring.x, ring.z = -280, 60
ring.y = 20
scene:addChild(ring)

-- The camera hovers round the crate; the mouse picks the angles.
local hover = A.Controllers.HoverController.new(view.camera, crate, 30, 25, 900, 5, 80)

stage:addEventListener(Events.Event.ENTER_FRAME, function()
  crate.rotationY = crate.rotationY + 1
  ring.rotationX = ring.rotationX + 2
  local w, h = view.width, view.height
  hover.panAngle = 30 + (view.mouseX / w - 0.5) * 240
  hover.tiltAngle = 10 + (view.mouseY / h) * 60
  hover:update()
  view:render()
end)

print("hello3d: " .. view.renderedFacesCount .. " faces before the first frame")
