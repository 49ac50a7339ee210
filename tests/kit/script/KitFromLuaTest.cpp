// The geometry, byte-array and net classes as a Lua script meets them through the bridge:
// properties read and written as fields, methods called with ':', kit errors caught by pcall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/TempDir.hpp"

#include "lua/LuaJIT.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/core/Function.hpp"
#include "runtime/core/Type.hpp"
#include "runtime/thread/MainThread.hpp"
#include "support/WaitUntil.hpp"

namespace {

// Each test builds its own LuaJIT instance. The callback given to the constructor turns its first
// argument into text and appends it to errors, so a test that expects a clean run checks that
// errors is still empty at the end.
struct Vm {
    std::vector<std::string> errors;
    rt::Ref<kestrin::LuaJIT> vm;

    Vm() {
        vm = rt::make<kestrin::LuaJIT>(rt::Dynamic(rt::makeFunction(1, [this](rt::Args a) -> rt::Dynamic {
            errors.push_back(rt::toString(rt::arg(a, 0)).str());
            return {};
        })));
        // Only the base, math, string and table libraries are loaded. They supply the pcall,
        // tostring, select, math.floor and table.concat that the scripts below use.
        vm->loadLibs(rt::makeArray({"base", "math", "string", "table"}));
        // make(className, ...) builds a kit object as a script's constructor call would.
        auto make = rt::makeFunction(rt::Function::kVariadic, [](rt::Args a) -> rt::Dynamic {
            // An unknown class name gives nil to the script rather than raising, because the
            // lambda returns an empty Dynamic when resolveClass finds nothing.
            rt::Class* c = rt::Type::resolveClass(rt::toString(rt::arg(a, 0)));
            if (!c) return {};
            // Every argument after the class name is copied into an Array that serves as the
            // constructor's argument list, so make('nme.geom.Point', 3, 4) constructs with [3, 4].
            return rt::Type::createInstance(
                c, rt::Dynamic(rt::make<rt::Array>(std::vector<rt::Dynamic>(a.begin() + 1, a.end()))));
        });
        // class(name) hands the script the class object itself, and statics such as
        // Endian.LITTLE_ENDIAN are read from it as fields.
        auto cls = rt::makeFunction(1, [](rt::Args a) -> rt::Dynamic {
            return rt::Dynamic(rt::Type::resolveClass(rt::toString(rt::arg(a, 0))));
        });
        // make and class are the globals that every chunk below calls by name.
        vm->setVars(rt::makeAnon({{"make", rt::Dynamic(make)}, {"class", rt::Dynamic(cls)}}));
    }
    std::string run(const char* chunk) {
        // The chunk is run under the name "test", and whatever it returns is turned into a string,
        // so each test compares one concatenated result.
        return rt::toString(vm->execute(rt::String(chunk), rt::String("test"))).str();
    }
};

}  // namespace

// Traced: p = (3, 4) has length 5. scale(2, 2) and then tx = 10 map p to (3*2+10, 4*2) = (16, 8).
// Setting right to 20 on a rectangle at x 0 makes its width 20, so it contains (16, 8). Inverting
// a = d = 2, tx = 10 gives a = d = 0.5 and tx = -10*0.5 = -5.
TEST(KitFromLua, GeometryReadsAndWritesLikeFields) {
    Vm t;
    EXPECT_EQ(t.run(R"(
        local p = make("nme.geom.Point", 3, 4)
        local m = make("nme.geom.Matrix")
        m:scale(2, 2)
        m.tx = 10
        local q = m:transformPoint(p)
        local r = make("nme.geom.Rectangle", 0, 0, 10, 10)
        r.right = 20
        return p.length .. " " .. tostring(q) .. " " .. r.width .. " " .. tostring(r:containsPoint(q)) .. " " .. tostring(m:invert())
    )"),
              "5 (x=16, y=8) 20 true (a=0.5, b=0, c=0, d=0.5, tx=-5, ty=0)");
    EXPECT_TRUE(t.errors.empty());
}

// Little-endian writeInt(258) stores 2,1,0,0, so the first byte read is 2. writeUTF adds a 2-byte
// length before "hi", so reading from 4 gives "hi" and leaves position at 8, the end. The next
// readInt therefore fails, and pcall returns false with error #2030. Compressing and then
// uncompressing gives the length of 8 back.
TEST(KitFromLua, ByteArraysAndTheirErrors) {
    Vm t;
    EXPECT_EQ(t.run(R"(
        local b = make("nme.utils.ByteArray")
        b.endian = class("nme.utils.Endian").LITTLE_ENDIAN
        b:writeInt(258)
        b:writeUTF("hi")
        b.position = 0
        local first = b:readUnsignedByte()
        b.position = 4
        local text = b:readUTF()
        local ok, err = pcall(function() return b:readInt() end)
        b:compress()
        b:uncompress()
        return first .. " " .. text .. " " .. tostring(ok) .. " " .. tostring(err):match("Error #%d+") .. " " .. b.length
    )"),
              "2 hi false Error #2030 8");
}

// The constructor decodes '+' as a space, so name reads "a b". tostring encodes again with %20 and
// %26, keeping the order name, n, and then the field the script added.
TEST(KitFromLua, UrlVariablesAreDynamicFields) {
    Vm t;
    EXPECT_EQ(t.run(R"(
        local v = make("nme.net.URLVariables", "name=a+b&n=1")
        v.extra = "x&y"
        return v.name .. "|" .. tostring(v) .. "|" .. tostring(v.missing)
    )"),
              "a b|name=a%20b&n=1&extra=x%26y|nil");  // a variable not sent is simply not there
}

TEST(KitFromLua, ASoundLoadsPlaysAndCompletesWithLuaListeners) {
    // The headless setting is put in the environment before the VM or any sound exists.
    setenv("KESTRIN_HEADLESS", "1", 1);
    TempDir dir;
    {
        // 50 ms of silence, mono 16-bit at 8 kHz.
        std::ofstream out(dir.file("quiet.wav"), std::ios::binary);
        // u32 and u16 write integers low byte first, the byte order of a WAV header.
        auto u32 = [&out](uint32_t v) {
            for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i)));
        };
        auto u16 = [&out](uint16_t v) {
            out.put(char(v));
            out.put(char(v >> 8));
        };
        out << "RIFF";
        // The RIFF size counts what follows this field: "WAVE", the fmt chunk with its 8-byte
        // header and 16 bytes of fields, and the 8-byte data header make 36, plus the 800 sample
        // bytes.
        u32(36 + 800);
        out << "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        // At 8000 samples a second and 2 bytes a sample, the byte rate is 16000 and the block size
        // below is 2.
        u32(8000);
        u32(16000);
        u16(2);
        u16(16);
        out << "data";
        u32(800);
        // 400 zero samples are 800 bytes, and they last 400 / 8000 = 0.05 s, which the script
        // rounds to a length of 50.
        for (int i = 0; i < 400; ++i) u16(0);
    }
    Vm t;
    // The file's path reaches the script as the global path.
    t.vm->setVars(rt::makeAnon({{"path", rt::Dynamic(rt::String(dir.file("quiet.wav")))}}));
    // The complete listener starts playback and only then adds the soundComplete listener to the
    // returned channel. events therefore reaches two only after loading has finished and playback
    // has ended.
    t.run(R"(
        events = {}
        sound = make("nme.media.Sound", make("nme.net.URLRequest", path))
        sound:addEventListener("complete", function(e)
            events[#events + 1] = e.type .. " " .. math.floor(sound.length + 0.5)
            channel = sound:play(0, 0, make("nme.media.SoundTransform", 0.5))
            channel:addEventListener("soundComplete", function(e) events[#events + 1] = e.type end)
        end)
    )");
    // Each poll first runs whatever is pending on the main thread, so queued callbacks can fire,
    // and then asks the script how many events it holds. The poll gives up after ten seconds under
    // the label given.
    testsupport::waitUntil(
        [&] {
            rt::MainThread::runPending();
            return t.run("return #events") == "2";
        },
        std::chrono::seconds(10), "both sound events");
    // The order checks that completion of loading came before the end of playback.
    EXPECT_EQ(t.run("return table.concat(events, ', ')"), "complete 50, soundComplete");
    EXPECT_TRUE(t.errors.empty());
}

// bytes[i] counts from 0 like position; past the end reads nil and a write there grows the
// array; #bytes is its length.
TEST(KitFromLua, ByteArraysIndexLikeTheirPositions) {
    // Traced: 300 is stored as 300 mod 256 = 44, and -1 as 255. Writing at index 5 of a 2-byte
    // array grows it to 6 with zeros in between, while position stays at 2 because indexing does
    // not move it. A negative index gives #2006 and a non-number gives #1034.
    Vm t;
    EXPECT_EQ(t.run(R"(
        local b = make("nme.utils.ByteArray")
        b:writeByte(7)
        b:writeByte(255)
        local reads = b[0] .. " " .. b[1] .. " " .. tostring(b[2]) .. " " .. tostring(b[-1]) .. " " .. tostring(b[0.5])
        b[0] = 300
        b[1] = -1
        b[5] = 9
        local bytes = {}
        for i = 0, #b - 1 do bytes[#bytes + 1] = b[i] end
        local badIndex = select(2, pcall(function() b[-1] = 1 end))
        local badByte = select(2, pcall(function() b[0] = "x" end))
        return reads .. " | " .. table.concat(bytes, ",") .. " " .. b.length .. " " .. b.position .. " | " ..
               tostring(badIndex):match("Error #%d+") .. " " .. tostring(badByte):match("Error #%d+") .. " " .. b.endian
    )"),
              "7 255 nil nil nil | 44,255,0,0,0,9 6 2 | Error #2006 Error #1034 bigEndian");
    EXPECT_TRUE(t.errors.empty());
}

// Members refuse a value of the wrong class with a TypeError naming the parameter and the class;
// constructors read it as nil. Numbers convert by one rule under both.
TEST(KitFromLua, MembersRefuseAnotherClassConstructorsReadItAsNil) {
    Vm t;
    // failure returns 'no error' when f succeeds and the error text otherwise. point stays a
    // global, because each later chunk runs in the same VM.
    t.run(R"(
        function failure(f) local ok, e = pcall(f) return ok and 'no error' or tostring(e) end
        point = make('nme.geom.Point', 1, 2)
    )");
    struct Case {
        const char* chunk;
        const char* expected;  // in the result, after the position a failure names
    };
    // Among the constructors, a Point given where another class is expected reads as nil: the
    // Bitmap has no bitmapData and the Sound reports 0 bytesTotal. A string given for a number
    // still throws, under members and constructors alike.
    const Case cases[] = {
        // members
        {"return failure(function() make('nme.display.Sprite'):startDrag(false, 'x') end)",
         "TypeError: nme.display.Sprite.startDrag: argument 2 must be a nme.geom.Rectangle or nil, got a string"},
        {"return failure(function() make('nme.display.Shape').graphics:drawPath('x', 'y') end)",
         "TypeError: nme.display.Graphics.drawPath: argument 1 must be an Array or nil, got a string"},
        {"return failure(function() make('nme.display.Shape').graphics:drawTiles(point, {}) end)",
         "TypeError: nme.display.Graphics.drawTiles: argument 1 must be a nme.display.Tilesheet or nil, got a "
         "nme.geom.Point"},
        {"return failure(function() make('nme.display.BitmapData', 2, 2):copyPixels('x', nil, point) end)",
         "TypeError: nme.display.BitmapData.copyPixels: argument 1 must be"},
        {"return failure(function() make('nme.display.Sprite'):startDrag(true, nil) end)", "no error"},
        // constructors
        {"return tostring(make('nme.display.Bitmap', point).bitmapData)", "nil"},
        {"return tostring(make('nme.events.MouseEvent', 'click', true, false, 0, 0, point).relatedObject)", "nil"},
        {"return tostring(make('nme.events.FocusEvent', 'focusIn').bubbles)", "true"},
        {"return tostring(make('nme.media.Sound', point, point).bytesTotal)", "0"},
        {"return failure(function() make('nme.events.ProgressEvent', 'progress', false, false, 'many') end)",
         "TypeError: nme.events.ProgressEvent.new: argument 4 must be a number, got a string"},
        {"return failure(function() make('nme.filters.BlurFilter', 'wide') end)",
         "TypeError: nme.filters.BlurFilter.new: argument 1 must be a number, got a string"},
    };
    for (const Case& c : cases) {
        const std::string result = t.run(c.chunk);
        // find is used instead of equality because the message may begin with a position, and the
        // copyPixels case checks only the start of its text.
        EXPECT_NE(result.find(c.expected), std::string::npos) << c.chunk << "\ngave " << result;
    }
    // pcall caught every failure, so none of them reached the error callback.
    EXPECT_TRUE(t.errors.empty());
}
