-- A 3D scene: a lit, spinning cube under a hover camera.
local A = Lib.Away3D
local view = A.Containers.View3D.new()
view.width, view.height = 320, 240
view.backgroundColor = 0x101020
Lib.Media.Display.stage:addChild(view)

local light = A.Lights.PointLight.new()
light.y = 300
local material = A.Materials.ColorMaterial.new(0x40a0e0)
material.lightPicker = A.Materials.LightPickers.StaticLightPicker.new({light})
local cube = A.Entities.Mesh.new(A.Primitives.CubeGeometry.new(100, 100, 100), material)
view.scene:addChild(light)
view.scene:addChild(cube)

local camera = A.Controllers.HoverController.new(view.camera, cube, 45, 20, 400)
local frames = 0
Lib.Media.Display.stage:addEventListener(Lib.Media.Events.Event.ENTER_FRAME, function()
  frames = frames + 1
  cube.rotationY = cube.rotationY + 3
  camera:update()
  view:render()
  if frames == 10 then
    print("frames " .. frames, "rotation " .. cube.rotationY, "objects " .. view.scene.numChildren)
    Lib.Media.System.exit(0)
  end
end)
