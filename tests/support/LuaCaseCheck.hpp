#pragma once
// A Lua chunk's prelude for tables of inputs that must fail: `check(cases)` takes a list of
// {name, function, part of the expected error} and gives back "ok", or a line for each case
// that ran through or failed with another error, joined by "|".
constexpr const char* kLuaCaseCheck = R"lua(
    local function check(cases)
        local wrong = {}
        for _, c in ipairs(cases) do
            local ok, err = pcall(c[2])
            if ok then wrong[#wrong + 1] = c[1] .. ": no error"
            elseif not tostring(err):find(c[3], 1, true) then wrong[#wrong + 1] = c[1] .. ": " .. tostring(err) end
        end
        return #wrong == 0 and "ok" or table.concat(wrong, "|")
    end
)lua";
