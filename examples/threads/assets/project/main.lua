-- Script threads: the main script starts three workers (worker.lua, each a Lua session on a
-- thread of its own), hands each a job by message and shows the answers as they come back,
-- without ever blocking the frames: a spinner keeps turning while the workers work.

local Display = Lib.Media.Display
local Text = Lib.Media.Text
local Events = Lib.Media.Events
local Thread = Lib.Sys.VM.Thread
local stage = Display.stage

stage.color = 0x1c2430

local lines = {}
local function line(text)
  local tf = Text.TextField.new()
  tf.defaultTextFormat = Text.TextFormat.new("_sans", 18, 0xe0e8f0)
  tf.text = text
  tf.x, tf.y, tf.width, tf.height = 40, 40 + 30 * #lines, 700, 28
  tf.selectable = false
  stage:addChild(tf)
  lines[#lines + 1] = tf
  return tf
end

line("Three workers sum squares on their own threads")

local me = Thread._.current()
for id = 1, 3 do
  local worker = Thread.create("/worker.lua")
  worker:sendMessage({ id = id, n = id * 1000, replyTo = me })
end

local spinner = Display.Shape.new()
spinner.graphics:beginFill(0x60c0ff, 1)
spinner.graphics:drawRect(-30, -6, 60, 12)
spinner.graphics:endFill()
spinner.x, spinner.y = 600, 300
stage:addChild(spinner)

local answered = 0
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  spinner.rotation = spinner.rotation + 6
  local answer = Thread._.readMessage(false)
  while answer ~= nil do
    answered = answered + 1
    line(string.format("worker %d: the squares up to %d add up to %.0f", answer.id, answer.n, answer.result))
    print(string.format("worker %d says %.0f", answer.id, answer.result))
    answer = Thread._.readMessage(false)
  end
  if answered == 3 then
    answered = answered + 1
    line("All workers are done")
    print("all workers done")
  end
end)
