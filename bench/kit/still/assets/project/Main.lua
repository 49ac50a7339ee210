-- A stage that never changes after its first frame: a filled rectangle and a line of text.
local Display = Lib.Media.Display
local stage = Display.stage
local box = Display.Shape.new()
box.graphics:beginFill(0x3060c0, 1)
box.graphics:drawRect(20, 20, 200, 120)
box.graphics:endFill()
stage:addChild(box)
local label = Lib.Media.Text.TextField.new()
label.text = "A still stage"
label.x, label.y = 30, 160
stage:addChild(label)
