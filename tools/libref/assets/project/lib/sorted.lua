-- The keys of a table in sorted order: every list the reference prints is sorted, so the page
-- depends on the tables alone.
return function(map)
    local keys = {}
    for key in pairs(map) do
        keys[#keys + 1] = key
    end
    table.sort(keys)
    return keys
end
