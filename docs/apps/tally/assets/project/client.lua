-- A client: fetches a shop's stock as JSON from the page server, tallies it over the socket
-- and reports the server's answers to the thread that started it.
local job = Lib.Sys.VM.Thread._.readMessage(true)

local stock
local http = Lib.Sys.Net.Http.new("http://127.0.0.1:" .. job.pagePort .. "/stock.lua?shop=" .. job.shop)
http.onData = function(body) stock = Lib.Sys.Json._.parse(body) end
http.onError = function(message) print("no stock list: " .. message) end
http:request(false)
if not stock then
  job.replyTo:sendMessage({shop = job.shop, answers = {"no stock list"}})
  return
end

local socket = Lib.Sys.Net.Socket.new()
socket:connect("127.0.0.1", job.tallyPort)
socket:setTimeout(10)  -- a server that never answers fails the read with Blocked
local function ask(line)
  socket:write(line .. "\n")
  return socket.input:readLine()
end

local answers = {}
for _, item in ipairs(stock.items) do
  answers[#answers + 1] = ask("ADD " .. item.name .. " " .. item.count)
end
answers[#answers + 1] = ask("ADD plums some")  -- a mistake: the server says so and goes on
answers[#answers + 1] = ask("TOTAL")
answers[#answers + 1] = ask("QUIT")
socket:close()
job.replyTo:sendMessage({shop = stock.shop, answers = answers})
