-- A long computation on a script thread, with a progress bar that keeps drawing meanwhile:
-- the main script reads the worker's messages without waiting, once per frame.
local Display, Events, Text = Lib.Media.Display, Lib.Media.Events, Lib.Media.Text
local Thread = Lib.Sys.VM.Thread
local stage = Display.stage

local frame = Display.Shape.new()  -- the bar's outline, drawn once
frame.graphics:lineStyle(1, 0x404040)
frame.graphics:drawRect(0, 0, 300, 20)
local fill = Display.Shape.new()   -- what is done, drawn anew on each message
for _, shape in ipairs({fill, frame}) do
  shape.x, shape.y = 250, 290
  stage:addChild(shape)
end
local label = Text.TextField.new()
label.defaultTextFormat = Text.TextFormat.new("_sans", 16, 0x202020)
label.x, label.y, label.width, label.height = 250, 260, 300, 24
label.text = "counting primes..."
stage:addChild(label)

local function showProgress(fraction)
  fill.graphics:clear()
  fill.graphics:beginFill(0x30a040, 1)
  fill.graphics:drawRect(0, 0, 300 * fraction, 20)
  fill.graphics:endFill()
end

local worker = Thread.create("/worker.lua")
worker:sendMessage({limit = 200000, replyTo = Thread._.current()})

local updates = 0
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  -- false: nil at once when nothing came, so the frame is not held up
  local message = Thread._.readMessage(false)
  while message ~= nil do
    if message.done then
      label.text = message.primes .. " primes"
      print(label.text, "updates " .. updates, "bar " .. fill.width)
      if not os.getenv("KEEP_OPEN") then Lib.Media.System.exit(0) end
    else
      updates = updates + 1
      showProgress(message.progress)
    end
    message = Thread._.readMessage(false)
  end
end)
