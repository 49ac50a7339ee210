#include <gtest/gtest.h>

#include "lua/LuaJIT.hpp"

using kestrin::LuaJIT;
#include "runtime/codec/Hashes.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"

using namespace rt;

namespace {

// A bare VM whose globals are the codec classes (and the byte classes they work on), plus
// `new(className, ...)` since class objects are not callable from Lua.
struct CodecVm {
    CodecVm() {
        Sha256::staticClass();  // links the codec library, whose classes are then found by name
        vm->loadLibs(makeArray({"base", "string", "table"}));
        auto globals = make<Anon>();
        for (const char* name : {"Md5", "Sha256", "Base64", "Crc32",
                                 "Hmac", "HashMethod", "zip.Compress",
                                 "zip.Uncompress", "zip.FlushMode", "zip.Reader", "zip.Writer",
                                 "zip.Tools", "Bytes"}) {
            std::string_view full(name);
            globals->set(String(full.substr(full.rfind('.') + 1)), Dynamic(Class::resolve(name)));
        }
        globals->set("new", makeFunction(Function::kVariadic, [](Args a) {
            Class* c = Class::resolve(toString(arg(a, 0)).view());
            if (!c) throwError("no such class");
            return c->construct(a.subspan(1));
        }));
        vm->setVars(globals);
    }
    std::string run(const char* chunk) {
        errors->items().clear();
        const Dynamic result = vm->execute(String(chunk), String("codec"));
        return errors->length() ? "error: " + toString(errors->get(0)).str() : toString(result).str();
    }
    Ref<Array> errors = makeArray();
    Ref<LuaJIT> vm = make<LuaJIT>(makeFunction(1, [list = errors](Args a) {
        list->push(arg(a, 0));
        return Dynamic();
    }));
};

TEST(CodecFromLua, HashesBase64AndCrcByName) {
    CodecVm lua;
    EXPECT_EQ(lua.run(R"(
        local b = Bytes.ofString("abc")
        return table.concat({Md5.encode("abc"), Sha256.make(b):toHex():sub(1, 8),
                             Base64.encode(b), Base64.encode(Bytes.ofString("ab"), false),
                             Base64.decode("YWJj"):toString(), tostring(Crc32.make(Bytes.ofString("123456789")))}, " ")
    )"),
              "900150983cd24fb0d6963f7d28e17f72 ba7816bf YWJj YWI abc -873187034");
    EXPECT_EQ(lua.run(R"(
        local h = new("Hmac", HashMethod.SHA1)
        local c = new("Crc32")
        c:byte(49) c:update(Bytes.ofString("23456789"), 0, 8)
        return h:make(Bytes.ofString("Jefe"), Bytes.ofString("what do ya want for nothing?")):toHex() .. " " .. c:get()
    )"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79 -873187034");
}

TEST(CodecFromLua, CompressionAndZipRoundTrip) {
    CodecVm lua;
    EXPECT_EQ(lua.run(R"(
        local text = string.rep("kestrin ", 1000)
        local packed = Compress.run(Bytes.ofString(text), 9)
        local back = Uncompress.run(packed):toString()
        local stream = new("zip.Compress", 6)
        stream:setFlushMode(FlushMode.FINISH)
        local out = Bytes.alloc(100)
        local step = stream:execute(Bytes.ofString("hi"), 0, out, 0)
        stream:close()
        return tostring(packed.length < 100) .. " " .. tostring(back == text) .. " " .. tostring(step.done) .. " " .. step.read
    )"),
              "true true true 2");
    EXPECT_EQ(lua.run(R"(
        local data = Bytes.ofString(string.rep("zip me ", 500))
        local entry = {fileName = "a.txt", fileSize = data.length, compressed = false, dataSize = data.length, data = data}
        entry = Tools.compress(entry, 9)
        local out = new("BytesOutput")
        new("zip.Writer", out):write({entry, {fileName = "b.txt", data = Bytes.ofString("plain")}})
        local entries = Reader.readZip(new("BytesInput", out:getBytes()))
        local read = new("zip.Reader", new("BytesInput", out:getBytes())):read()
        return #entries .. " " .. entries[1].fileName .. " " .. tostring(entries[1].compressed) .. " " ..
               tostring(Reader.unzip(entries[1]):toString() == data:toString()) .. " " .. Reader.unzip(read[2]):toString()
    )"),
              "2 a.txt true true plain");
}

TEST(CodecFromLua, ErrorsReachTheScriptAsLuaErrors) {
    CodecVm lua;
    EXPECT_EQ(lua.run(R"(
        local ok, err = pcall(function() return Uncompress.run(Bytes.ofString("junk")) end)
        local ok2, err2 = pcall(function() return Reader.readZip(new("BytesInput", Bytes.ofString("PK"))) end)
        return tostring(ok) .. " " .. tostring(err):match("Invalid compressed data") .. " " ..
               tostring(ok2) .. " " .. tostring(err2):match("Truncated zip archive")
    )"),
              "false Invalid compressed data false Truncated zip archive");
}

}  // namespace
