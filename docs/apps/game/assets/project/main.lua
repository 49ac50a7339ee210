-- A sprite game: the arrow keys move the player, touching the coin scores and chimes, R starts
-- over. The score shows in a text field. Headless runs press the keys themselves by
-- dispatching keyboard events to the stage.
local Display, Events, Text = Lib.Media.Display, Lib.Media.Events, Lib.Media.Text
local Keyboard = Lib.Media.UI.Keyboard
local KeyboardEvent = Events.KeyboardEvent
local stage = Display.stage

local function disc(color, radius)
  local s = Display.Sprite.new()
  s.graphics:beginFill(color, 1)
  s.graphics:drawCircle(0, 0, radius)
  s.graphics:endFill()
  stage:addChild(s)
  return s
end

local player, coin = disc(0x2060c0, 10), disc(0xe0b000, 6)
local scoreField = Text.TextField.new()
scoreField.defaultTextFormat = Text.TextFormat.new("_sans", 18, 0x202020)
scoreField.x, scoreField.y, scoreField.width, scoreField.height = 10, 10, 200, 26
scoreField.selectable = false
stage:addChild(scoreField)
local chime = Lib.Media.Audio.Sound.new(Lib.Media.Net.URLRequest.new("assets/project/chime.wav"))

local held, score = {}, 0
local function restart()
  score = 0
  scoreField.text = "score 0"
  player.x, player.y = 100, 100
  coin.x, coin.y = 160, 100
  coin.visible = true
end
restart()

stage:addEventListener(KeyboardEvent.KEY_DOWN, function(e)
  held[e.keyCode] = true
  if e.keyCode == Keyboard.R then restart() end
end)
stage:addEventListener(KeyboardEvent.KEY_UP, function(e) held[e.keyCode] = nil end)

local function press(event, key)
  stage:dispatchEvent(KeyboardEvent.new(event, true, false, 0, key))
end

local frames = 0
stage:addEventListener(Events.Event.ENTER_FRAME, function()
  frames = frames + 1
  if frames == 1 then press(KeyboardEvent.KEY_DOWN, Keyboard.RIGHT) end
  if held[Keyboard.RIGHT] then player.x = player.x + 5 end
  if held[Keyboard.LEFT] then player.x = player.x - 5 end
  if held[Keyboard.UP] then player.y = player.y - 5 end
  if held[Keyboard.DOWN] then player.y = player.y + 5 end
  if coin.visible and player:hitTestObject(coin) then
    score = score + 1
    scoreField.text = "score " .. score
    coin.visible = false
    chime:play()  -- nil when the machine has no sound device
    press(KeyboardEvent.KEY_UP, Keyboard.RIGHT)
  end
  if frames == 30 then
    print(scoreField.text .. " at x " .. player.x)
    press(KeyboardEvent.KEY_DOWN, Keyboard.R)
    press(KeyboardEvent.KEY_UP, Keyboard.R)
    print("after R: " .. scoreField.text .. " at x " .. player.x)
    Lib.Media.System.exit(0)
  end
end)
