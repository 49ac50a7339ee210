-- Reads rules (regular expressions) from a JSON file, runs them over a log file, shows what
-- each found in formatted text fields and saves the same report as text and as JSON.
local File, Json, EReg = Lib.Sys.IO.File._, Lib.Sys.Json._, Lib.Sys.EReg
local Text = Lib.Media.Text
local stage = Lib.Media.Display.stage

local rules = Json.parse(File.getContent("assets/project/rules.json"))
local log = File.getContent("assets/project/server.log")

-- Each rule: its matches, line by line, with the first group of each.
local results = {}
for _, rule in ipairs(rules.rules) do
  local re = EReg.new(rule.pattern, "")  -- options: "i" ignores case, "g" is for replace and map
  local found = {}
  for line in log:gmatch("[^\n]+") do
    if re:match(line) then
      local value = re:matched(1)
      if not rule.above or tonumber(value) > rule.above then found[#found + 1] = value end
    end
  end
  results[#results + 1] = {name = rule.name, color = tonumber(rule.color, 16), found = found}
end

-- One field for the title, one per rule: the rule's name in bold and its colour, then its finds.
local title = Text.TextField.new()
title.defaultTextFormat = Text.TextFormat.new("_sans", 24, 0x202020, true)
title.text = rules.title
title.autoSize = Text.TextFieldAutoSize.LEFT
title.x, title.y = 20, 10
stage:addChild(title)

local report = {rules.title}
local y = 60
for _, result in ipairs(results) do
  local field = Text.TextField.new()
  field.defaultTextFormat = Text.TextFormat.new("_sans", 16, 0x404040)
  field.multiline, field.wordWrap = true, true
  field.width, field.x, field.y = 760, 20, y
  local head = string.format("%s: %d", result.name, #result.found)
  field.text = head .. "\n" .. (#result.found > 0 and table.concat(result.found, ", ") or "none")
  -- Formats after the text: the range is of the text as it is now (end index excluded).
  field:setTextFormat(Text.TextFormat.new(nil, 18, result.color, true), 0, #head)
  field.autoSize = Text.TextFieldAutoSize.LEFT
  stage:addChild(field)
  y = y + field.height + 10
  report[#report + 1] = head .. " (" .. table.concat(result.found, ", ") .. ")"
end

File.saveContent("report.txt", table.concat(report, "\n") .. "\n")
File.saveContent("report.json", Json.stringify(results))
print(table.concat(report, " | "))
print("saved report.txt and report.json, " .. #File.getContent("report.txt") .. " bytes of text")
if os.getenv("KESTRIN_HEADLESS") == "1" then Lib.Media.System.exit(0) end
