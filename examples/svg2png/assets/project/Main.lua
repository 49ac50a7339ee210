-- svg2png: renders the SVG file named by SVG_IN into a PNG file named by SVG_OUT, at the
-- document's size on white, or SVG_SCALE times that size (the document drawn once and its
-- drawing scaled, as a script scales a sprite). Exits 0 when the PNG is written; prints the error
-- and exits 1 otherwise.
--
--   KESTRIN_HEADLESS=1 SVG_IN=in.svg SVG_OUT=out.png [SVG_SCALE=2] kestrin examples/svg2png
--
-- Relative SVG_IN and SVG_OUT name files in the folder the player was started from; relative
-- image references in the document, files beside the document.

-- The classes this needs, through Lib where the player gives it, else the player's class table.
local function classes()
    if Lib then
        local display = Lib.Media.Display
        return {
            svg = function(text, folder) return Lib.SVG.new(text, folder) end,
            bitmap = function(w, h) return display.BitmapData.new(w, h, false, 0xFFFFFFFF) end,
            shape = function() return display.Shape.new() end,
            scale = function(k) return Lib.Media.Geom.Matrix.new(k, 0, 0, k, 0, 0) end,
        }
    end
    return {
        svg = function(text, folder) return kit.new("format.SVG", text, folder) end,
        bitmap = function(w, h) return kit.new("nme.display.BitmapData", w, h, false, 0xFFFFFFFF) end,
        shape = function() return kit.new("nme.display.Shape") end,
        scale = function(k) return kit.new("nme.geom.Matrix", k, 0, 0, k, 0, 0) end,
    }
end

local function readFile(path)
    local file, why = io.open(path, "rb")
    if not file then error("cannot read " .. tostring(path) .. ": " .. tostring(why), 0) end
    local text = file:read("*a")
    file:close()
    return text
end

-- The player works in the bundle's folder; a relative path means the folder it was started from.
local function fromStart(path)
    local start = os.getenv("KESTRIN_START_FOLDER")
    if path:sub(1, 1) == "/" or not start or start == "" then return path end
    return start .. "/" .. path
end

-- Written beside the target and renamed over it, so no reader meets half a picture. Not stored to
-- the disk before the rename, as a whole-file save would be: a converter's output can be made
-- again, and that wait was a quarter of a run.
local function writeFile(path, bytes)
    local part = path .. ".part"
    local file, why = io.open(part, "wb")
    if not file then error("cannot write " .. path .. ": " .. tostring(why), 0) end
    local written, writeWhy = file:write(bytes)
    local closed, closeWhy = file:close()
    if not (written and closed) then
        os.remove(part)
        error("cannot write " .. path .. ": " .. tostring(writeWhy or closeWhy), 0)
    end
    local renamed, renameWhy = os.rename(part, path)
    if not renamed then
        os.remove(part)
        error("cannot write " .. path .. ": " .. tostring(renameWhy), 0)
    end
end

-- Collects until nothing more comes back: the buffer a read used is given back a half at each
-- collection. Below a megabyte of text the peak is the player's own, and the collections would
-- cost more than they save.
local kCollectFrom = 1024 * 1024
local function collectAll(size)
    if size < kCollectFrom then return end
    local before
    repeat
        before = collectgarbage("count")
        collectgarbage()
    until collectgarbage("count") >= before
end

local function folderOf(path)
    return path:match("^(.*)/[^/]*$") or "."
end

local function convert()
    local input, output = os.getenv("SVG_IN"), os.getenv("SVG_OUT")
    if not input or input == "" then error("SVG_IN names no file", 0) end
    if not output or output == "" then error("SVG_OUT names no file", 0) end
    input, output = fromStart(input), fromStart(output)
    local make = classes()
    -- The file's text is held as few times as may be: the read's buffer goes before the document
    -- is parsed, and the text itself once the document has its own copy.
    local text = readFile(input)
    local size = #text
    collectAll(size)
    local svg = make.svg(text, folderOf(input))
    text = nil
    collectAll(size)
    svg:awaitImages(10)  -- images decode through the main thread's queue
    local scale = tonumber(os.getenv("SVG_SCALE") or "1")
    if not (scale and scale > 0 and scale <= 64) then error("SVG_SCALE is not a scale from 0 to 64", 0) end
    local width, height = math.ceil(svg.data.width * scale), math.ceil(svg.data.height * scale)
    if not (width >= 1 and height >= 1) then error("the document has no size (" .. width .. " x " .. height .. ")", 0) end
    local shape = make.shape()
    svg:render(shape.graphics)
    local bitmap = make.bitmap(width, height)
    bitmap:draw(shape, scale ~= 1 and make.scale(scale) or nil)
    writeFile(output, bitmap:encode("png"):asString())
end

-- Ends the run with the exit status: through the player where it runs the bundle, else at once.
local function finish(status)
    if Lib and Lib.Media and Lib.Media.System then
        Lib.Media.System.exit(status)
    else
        os.exit(status)
    end
end

local ok, err = pcall(convert)
if not ok then print("svg2png: " .. tostring(err)) end
finish(ok and 0 or 1)
