local Thread = Lib.Sys.VM.Thread
local job = Thread._.readMessage(true)
local db = Lib.SQLight.Connection.new("tool.db")
db:request("CREATE TABLE IF NOT EXISTS items (name TEXT, price REAL)")
db:startTransaction()
for _, item in ipairs(job.items) do
  db:request("INSERT INTO items (name, price) VALUES (?, ?)", {item.name, item.price})
end
db:commit()
local rows = db:request("SELECT SUM(price) AS total FROM items")
local total = rows:next().total
rows:close()
db:close()
job.replyTo:sendMessage(total)
