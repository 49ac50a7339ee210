-- Floating-point and integer arithmetic in one loop.
return function()
  local s, x = 0, 1.5
  for i = 1, 2e7 do
    x = x * 1.0000001 + (i % 7) * 0.25
    s = s + x / i
  end
  return s
end
