-- Many small tables: records, arrays, a hash by string keys, sorting with a comparator.
return function()
  local points = {}
  for i = 1, 1e5 do
    points[i] = { x = i % 1000, y = i * 0.5, tags = { "p", i } }
  end
  local sum = 0
  for _ = 1, 5 do
    for i = 1, #points do
      local p = points[i]
      sum = sum + p.x * p.y + #p.tags
    end
  end
  local counts = {}
  for i = 1, #points do
    local key = "k" .. points[i].x
    counts[key] = (counts[key] or 0) + 1
  end
  local keys = {}
  for k in pairs(counts) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return counts[a] > counts[b] or (counts[a] == counts[b] and a < b) end)
  table.sort(points, function(a, b) return a.x < b.x end)
  return sum + #keys + points[1].y
end
