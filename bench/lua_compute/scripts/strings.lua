-- Building text: concatenation, number formatting, table.concat, substrings.
return function()
  local parts = {}
  for i = 1, 1e5 do
    parts[#parts + 1] = "item" .. i .. "=" .. string.format("%05d", i * 3) .. ";"
  end
  local text = table.concat(parts)
  local total = 0
  for i = 1, #text - 8, 97 do
    total = total + #(text:sub(i, i + 8):upper())
  end
  return total + #text
end
