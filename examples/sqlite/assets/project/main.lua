-- SQLite from a script: a small notes database in the temporary folder. Every start records a
-- visit (so the count grows from run to run), the notes are written afresh with parameters,
-- and a query with an aggregate picks the longest. Click a note to delete it.

local Display = Lib.Media.Display
local Text = Lib.Media.Text
local Events = Lib.Media.Events
local stage = Display.stage

stage.color = 0xfaf7f0

local path = (os.getenv("TMPDIR") or "/tmp") .. "/kestrin-notes-demo.db"
local db = Lib.SQLight.Connection.new(path)
db:request("CREATE TABLE IF NOT EXISTS visits (id INTEGER PRIMARY KEY, at REAL)")
db:request("CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, text TEXT NOT NULL)")
db:request("INSERT INTO visits (at) VALUES (?)", { Lib.Sys.getStamp() })

db:startTransaction()
db:request("DELETE FROM notes")
for _, text in ipairs({ "buy milk", "write the SQLite demo", "water the plants on the balcony" }) do
  db:request("INSERT INTO notes (text) VALUES (?)", { text })
end
db:commit()

local function one(sql)
  local rs = db:request(sql)
  local row = rs:hasNext() and rs:next() or nil
  rs:close()
  return row
end

local visits = one("SELECT COUNT(*) AS n FROM visits").n
local longest = one("SELECT text, MAX(LENGTH(text)) AS len FROM notes")
local count = one("SELECT COUNT(*) AS n FROM notes").n
print(string.format("%d notes, the longest: %s (%d characters); started %d times", count, longest.text, longest.len, visits))

local function label(text, x, y, size, colour)
  local tf = Text.TextField.new()
  tf.defaultTextFormat = Text.TextFormat.new("_sans", size, colour)
  tf.text = text
  tf.x, tf.y, tf.width, tf.height = x, y, 720, size + 12
  tf.selectable = false
  return tf
end

stage:addChild(label("Notes in " .. path, 40, 30, 20, 0x303030))
stage:addChild(label("This demo has been started " .. visits .. " times. Click a note to delete it.", 40, 62, 14, 0x606060))

local list = Display.Sprite.new()
list.x, list.y = 40, 110
stage:addChild(list)

local function show()
  list:removeChildren()
  local rs = db:request("SELECT id, text FROM notes ORDER BY id")
  local y = 0
  while rs:hasNext() do
    local note = rs:next()
    local row = Display.Sprite.new()
    row.graphics:beginFill(0xffffff, 1)
    row.graphics:lineStyle(1, 0xc8c0b0, 1)
    row.graphics:drawRoundRect(0, 0, 500, 34, 8, 8)
    row.y = y
    row.buttonMode = true
    local text = label(note.id .. ". " .. note.text, 10, 6, 16, 0x202020)
    text.mouseEnabled = false
    row:addChild(text)
    row:addEventListener(Events.MouseEvent.CLICK, function()
      db:request("DELETE FROM notes WHERE id = ?", { note.id })
      print("deleted note " .. note.id)
      show()
    end)
    list:addChild(row)
    y = y + 42
  end
  rs:close()
end
show()
