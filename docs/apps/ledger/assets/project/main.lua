-- A ledger: buyers on script threads ask the page server for prices over HTTP and book their
-- orders in one SQLite file; the main script sums the ledger up once they are all done.
local Thread = Lib.Sys.VM.Thread
local database = "ledger.db"  -- relative to the bundle folder, shared by every thread

local db = Lib.SQLight.Connection.new(database)
db:request("DROP TABLE IF EXISTS orders")
db:request("CREATE TABLE orders (buyer TEXT, item TEXT, price REAL)")
db:close()

local port = tonumber(os.getenv("PORT")) or 8080
Lib.WebServer.start("127.0.0.1", port, "assets/project/site", nil)
while not Lib.WebServer.isStarted("127.0.0.1", port) do Lib.Sys.sleep(0.01) end

local baskets = {
  ann = {"tea", "cake"},
  bob = {"milk", "bread", "tea"},
  cy = {"cake", "cake", "milk", "tea"},
}
local waiting = 0
for buyer, items in pairs(baskets) do
  Thread.create("/buyer.lua"):sendMessage({buyer = buyer, items = items, port = port, database = database,
                                            replyTo = Thread._.current()})
  waiting = waiting + 1
end
while waiting > 0 do
  Thread._.readMessage(true)  -- a buyer's name, once its orders are booked
  waiting = waiting - 1
end
Lib.WebServer.stop("127.0.0.1", port)

db = Lib.SQLight.Connection.new(database)
local rows = db:request("SELECT buyer, COUNT(*) AS n, SUM(price) AS total FROM orders GROUP BY buyer ORDER BY buyer")
while rows:hasNext() do
  local row = rows:next()
  print(string.format("%s: %d items, %.2f", row.buyer, row.n, row.total))
end
rows:close()
db:close()
Lib.Sys.FileSystem._.deleteFile(database)
Lib.Media.System.exit(0)
