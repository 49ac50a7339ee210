-- The price of one item, as JSON: price.lua?item=tea
local prices = {tea = 2.5, cake = 3.75, milk = 1.2, bread = 2.0}
local item = Lib.Web.Request.queryString.item
item = item and Lib.Str.urlDecode(item)
Lib.Web.Response.addHeader("Content-Type", "application/json")
Lib.Web.Response.writeString(Lib.Sys.Json._.stringify({item = item, price = prices[item] or 0}))
