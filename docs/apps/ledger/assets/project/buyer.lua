-- One buyer on a thread of its own: asks the page for each price and books it in the ledger.
local job = Lib.Sys.VM.Thread._.readMessage(true)
local db = Lib.SQLight.Connection.new(job.database)
db:startTransaction()
for _, item in ipairs(job.items) do
  local http = Lib.Sys.Net.Http.new("http://127.0.0.1:" .. job.port .. "/price.lua?item=" .. Lib.Str.urlEncode(item))
  local price
  http.onData = function(body) price = Lib.Sys.Json._.parse(body).price end
  http.onError = function(message) print(job.buyer .. " could not ask: " .. message) end
  http:request(false)
  if price then
    db:request("INSERT INTO orders (buyer, item, price) VALUES (?, ?, ?)", {job.buyer, item, price})
  end
end
db:commit()
db:close()
job.replyTo:sendMessage(job.buyer)
