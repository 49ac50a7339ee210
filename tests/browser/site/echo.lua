-- Shows the form it was given, decoded, one field a line.
local request = Lib.Web.Request
local multipart = (request.headers["Content-Type"] or ""):find("multipart/form-data", 1, true)
local function decoded(text)
  if multipart or text == nil then return text end
  text = text:gsub("+", " ")
  return (text:gsub("%%(%x%x)", function(hex) return string.char(tonumber(hex, 16)) end))
end
local function escaped(text)
  return (tostring(text):gsub("&", "&amp;"):gsub("<", "&lt;"):gsub(">", "&gt;"))
end
local form = request.form
Lib.Web.Response.addHeader("Content-Type", "text/html; charset=utf-8")
Lib.Web.Response.writeString("<html><body>")
for _, name in ipairs({"title", "note", "upload", "upload.filename"}) do
  local value = form[name]
  if value ~= nil then
    Lib.Web.Response.writeString("<pre id=\"" .. name .. "\">" .. escaped(decoded(value)) .. "</pre>")
  end
end
Lib.Web.Response.writeString("<p id=\"method\">" .. request.requestType .. "</p></body></html>")
