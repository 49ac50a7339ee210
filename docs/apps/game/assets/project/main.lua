-- A sprite game: the arrow keys move the player, touching the coin scores.
-- Headless runs press the keys themselves by dispatching keyboard events to the stage.
local Display, Events = Lib.Media.Display, Lib.Media.Events
local Keyboard = Lib.Media.UI.Keyboard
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
player.x, player.y = 100, 100
coin.x, coin.y = 160, 100
local held, score, frames = {}, 0, 0

stage:addEventListener(Events.KeyboardEvent.KEY_DOWN, function(e) held[e.keyCode] = true end)
stage:addEventListener(Events.KeyboardEvent.KEY_UP, function(e) held[e.keyCode] = nil end)

local function press(event, key)
  stage:dispatchEvent(Events.KeyboardEvent.new(event, true, false, 0, key))
end

stage:addEventListener(Events.Event.ENTER_FRAME, function()
  frames = frames + 1
  if frames == 1 then press(Events.KeyboardEvent.KEY_DOWN, Keyboard.RIGHT) end
  if held[Keyboard.RIGHT] then player.x = player.x + 5 end
  if held[Keyboard.LEFT] then player.x = player.x - 5 end
  if coin.visible and player:hitTestObject(coin) then
    score = score + 1
    coin.visible = false
    press(Events.KeyboardEvent.KEY_UP, Keyboard.RIGHT)
  end
  if frames == 30 then
    print("score " .. score .. " at x " .. player.x)
    Lib.Media.System.exit(0)
  end
end)
