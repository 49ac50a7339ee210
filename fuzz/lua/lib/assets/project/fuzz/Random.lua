-- A seeded generator (Park and Miller's minimal standard, exact in doubles): the same seed
-- gives the same run on every machine, whatever math.random does.
local Random = {}
Random.__index = Random

function Random.new(seed)
    seed = math.floor(tonumber(seed) or 1) % 2147483647
    if seed <= 0 then seed = seed + 2147483646 end
    return setmetatable({state = seed}, Random)
end

-- 1 .. n
function Random:int(n)
    self.state = self.state * 16807 % 2147483647
    return self.state % n + 1
end

function Random:chance(percent) return self:int(100) <= percent end

function Random:pick(list) return list[self:int(#list)] end

return Random
