-- A shop's stock as JSON: stock.lua?shop=north
local stock = {
  north = {{name = "apples", count = 3}, {name = "pears", count = 5}},
  south = {{name = "apples", count = 4}, {name = "figs", count = 2}},
}
local shop = Lib.Web.Request.queryString.shop
shop = shop and Lib.Str.urlDecode(shop)
Lib.Web.Response.addHeader("Content-Type", "application/json")
Lib.Web.Response.writeString(Lib.Sys.Json._.stringify({shop = shop, items = stock[shop] or {}}))
