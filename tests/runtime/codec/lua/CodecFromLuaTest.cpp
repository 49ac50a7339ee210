/*
 * Runs Lua scripts against the codec classes in a ClassVm that exposes them as globals. It checks
 * that hashes, Base64, CRC-32, HMAC, compression streams and the zip reader and writer behave from
 * a script as they do from C++. Each script returns a space-joined string that is compared whole,
 * and errors thrown by the classes must reach the script as Lua errors that pcall can catch. Only
 * the base, string and table Lua libraries are loaded.
 */
#include <gtest/gtest.h>

#include "runtime/codec/Hashes.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "support/ClassVm.hpp"
#include "support/LuaCaseCheck.hpp"

using namespace rt;

namespace {

// A bare VM whose globals are the codec classes and the byte classes they work on.
struct CodecVm : ClassVm {
    // The comma expression calls Sha256::staticClass only for its linking effect and passes the
    // list of class names on; the second list names the Lua libraries loaded.
    CodecVm()
        : ClassVm((Sha256::staticClass(),  // links the codec library, whose classes are then found by name
                   std::initializer_list<const char*>{"Md5", "Sha256", "Base64", "Crc32", "Hmac", "HashMethod",
                                                      "zip.Compress", "zip.Uncompress", "zip.FlushMode", "zip.Reader",
                                                      "zip.Writer", "zip.Tools", "Bytes"}),
                  {"base", "string", "table"}) {}
};

TEST(CodecFromLua, HashesBase64AndCrcByName) {
    CodecVm lua;
    // CRC-32 comes back as a signed 32-bit integer, so the value for "123456789" prints as
    // negative; Base64.encode with false drops the padding, giving "YWI" for "ab".
    EXPECT_EQ(lua.run(R"(
        local b = Bytes.ofString("abc")
        return table.concat({Md5.encode("abc"), Sha256.make(b):toHex():sub(1, 8),
                             Base64.encode(b), Base64.encode(Bytes.ofString("ab"), false),
                             Base64.decode("YWJj"):toString(), tostring(Crc32.make(Bytes.ofString("123456789")))}, " ")
    )"),
              "900150983cd24fb0d6963f7d28e17f72 ba7816bf YWJj YWI abc -873187034");
    // Byte 49 is "1" and the update adds the other eight digits, so the incremental CRC must equal
    // the one-shot value above.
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
    // step.read of 2 shows a single FINISH call consumed both bytes of "hi" into the 100-byte
    // buffer.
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
    // The second entry gives only fileName and data, so the writer fills in the rest. The static
    // readZip and an instance's read must both parse the result.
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
    // "PK" is too short to hold an end record, so the reader reports a truncated archive.
    EXPECT_EQ(lua.run(R"(
        local ok, err = pcall(function() return Uncompress.run(Bytes.ofString("junk")) end)
        local ok2, err2 = pcall(function() return Reader.readZip(new("BytesInput", Bytes.ofString("PK"))) end)
        return tostring(ok) .. " " .. tostring(err):match("Invalid compressed data") .. " " ..
               tostring(ok2) .. " " .. tostring(err2):match("Truncated zip archive")
    )"),
              "false Invalid compressed data false Truncated zip archive");
}

// Damaged archives and streams from a script: each fails with its own error, nothing
// inflates past its limit, and the VM goes on working.
TEST(CodecFromLua, HostileArchivesFailWithTheirErrors) {
    CodecVm lua;
    // "../../x" is 7 bytes, so byte 30 + 7 is the first stored data byte. lyingCount claims 65535
    // entries where there is one, and sized declares 100 bytes for 1 MB of content. packed is 4 MB
    // of zeros checked against a 1 MB limit, and its first 1000 bytes never end. "QQ=A" has
    // padding before a data character. The script must return ok and keep the unsafe name as
    // written.
    EXPECT_EQ(lua.run((std::string(kLuaCaseCheck) + R"lua(
        local function zipOf(entries)
            local out = new("BytesOutput")
            new("zip.Writer", out):write(entries)
            return out:getBytes()
        end
        local function copy(b) local c = Bytes.alloc(b.length) c:blit(0, b, 0, b.length) return c end
        local function read(b) return Reader.readZip(new("BytesInput", b)) end
        local good = zipOf({{fileName = "../../x", data = Bytes.ofString("hello world")}})
        local badCrc = copy(good)
        badCrc:set(30 + 7, 65)  -- a byte of the stored data, behind the local header and the name
        local lyingCount = copy(good)
        lyingCount:setUInt16(good.length - 22 + 8, 65535)
        lyingCount:setUInt16(good.length - 22 + 10, 65535)
        local packed = Compress.run(Bytes.alloc(4 * 2 ^ 20), 9)
        local lyingSize = zipOf({Tools.compress({fileName = "bomb", data = Bytes.alloc(2 ^ 20)}, 9)})
        local sized = read(lyingSize)[1]
        sized.fileSize = 100
        local cases = {
            {"CRC mismatch", function() return read(badCrc) end, "CRC-32 mismatch for ../../x"},
            {"truncated", function() return read(good:sub(0, good.length - 10)) end, "Truncated zip archive"},
            {"entry count", function() return read(lyingCount) end, "central directory does not match the entries"},
            {"no archive", function() return read(Bytes.ofString(string.rep("z", 100))) end, "end of central directory not found"},
            {"bomb", function() return Uncompress.run(packed, nil, 2 ^ 20) end, "exceeds the limit of 1048576 bytes"},
            {"declared size", function() return Reader.unzip(sized) end, "Invalid compressed data for bomb"},
            {"endless stream", function() return Uncompress.run(packed:sub(0, 1000)) end, "Truncated compressed data"},
            {"junk base64", function() return Base64.decode("QQ=A") end, "BaseCode : invalid encoded char"},
        }
        -- A name that climbs out is read as it is and named unsafe: nothing here extracts by name.
        local entry = read(good)[1]
        return check(cases) .. " " .. entry.fileName .. " " .. tostring(Reader.isSafeName(entry.fileName))
    )lua")
                          .c_str()),
              "ok ../../x false");
}

}  // namespace
