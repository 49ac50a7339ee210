-- A sign-up form: two input fields, the one with the focus framed in blue; Enter moves to the
-- next field and, on the last, signs up with a chime.
local Display, Text, Events, Media = Lib.Media.Display, Lib.Media.Text, Lib.Media.Events, Lib.Media
local Keyboard = Lib.Media.UI.Keyboard
local stage = Display.stage
local chime = Media.Audio.Sound.new(Media.Net.URLRequest.new("assets/project/chime.wav"))

local function label(text, y)
  local field = Text.TextField.new()
  field.defaultTextFormat = Text.TextFormat.new("_sans", 16, 0x202020)
  field.text = text
  field.selectable = false
  field.x, field.y, field.width, field.height = 20, y, 100, 24
  stage:addChild(field)
end

local function input(name, y)
  local field = Text.TextField.new()
  field.name = name
  field.type = Text.TextFieldType.INPUT
  field.defaultTextFormat = Text.TextFormat.new("_sans", 16, 0x000000)
  field.border, field.borderColor = true, 0x909090
  field.background, field.backgroundColor = true, 0xffffff
  field.x, field.y, field.width, field.height = 120, y, 260, 24
  field:addEventListener(Events.FocusEvent.FOCUS_IN, function() field.borderColor = 0x3080e0 end)
  field:addEventListener(Events.FocusEvent.FOCUS_OUT, function() field.borderColor = 0x909090 end)
  stage:addChild(field)
  return field
end

label("Name", 20)
label("E-mail", 60)
local fields = {input("name", 20), input("email", 60)}
local status = Text.TextField.new()
status.x, status.y, status.width = 20, 100, 360
status.selectable = false
stage:addChild(status)

local function signUp()
  local name, email = fields[1].text, fields[2].text
  if name == "" or not email:find("@") then
    status.text = "a name and an e-mail address, please"
  else
    status.text = "signed up " .. name .. " <" .. email .. ">"
    chime:play()  -- nil when the machine has no sound device
  end
  print(status.text)
end

-- Enter on a field: the next one takes the focus, the last one signs up.
stage:addEventListener(Events.KeyboardEvent.KEY_DOWN, function(e)
  if e.keyCode ~= Keyboard.ENTER then return end
  for i, field in ipairs(fields) do
    if stage.focus == field then
      if fields[i + 1] then stage.focus = fields[i + 1] else signUp() end
      return
    end
  end
end)
stage.focus = fields[1]

if os.getenv("KESTRIN_HEADLESS") == "1" then
  -- Plays itself: types into the focused field and presses Enter, as a user would.
  local KeyboardEvent = Events.KeyboardEvent
  local function type(text)
    stage.focus:replaceSelectedText(text)
    stage:dispatchEvent(KeyboardEvent.new(KeyboardEvent.KEY_DOWN, true, false, 13, Keyboard.ENTER))
  end
  type("ann")
  print("focus on " .. stage.focus.name .. ", framed " .. string.format("%06x", stage.focus.borderColor))
  type("ann@example.org")
  print(string.format("chime %.0f ms", chime.length))
  Lib.Media.System.exit(0)
end
