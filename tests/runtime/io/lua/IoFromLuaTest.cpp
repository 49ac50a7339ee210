/*
 * Runs Lua chunks in a LuaJIT VM whose globals are the runtime's I/O classes, and compares each
 * result as one joined string. run returns the chunk's value as text, or the first error the VM
 * reported to its error callback, with "error: " in front. Each test gets its own scratch folder,
 * passed to the scripts as the global dir. runStopped interrupts the VM from a second thread, to
 * show that reads and copies with no end still return.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "lua/LuaJIT.hpp"
#include "support/LuaCaseCheck.hpp"

using kestrin::LuaJIT;
#include "runtime/core/Class.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/io/BytesInput.hpp"
#include "runtime/io/BytesOutput.hpp"
#include "runtime/io/DateTools.hpp"
#include "runtime/io/File.hpp"
#include "runtime/io/FileSystem.hpp"

using namespace rt;

namespace {

// A bare VM whose globals are the I/O classes under their short names, plus `new(className, ...)`
// since class objects are not callable from Lua.
class IoVm : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kestrin-io-lua-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        // Only the base, string and table libraries are loaded; the I/O classes reach the scripts
        // through the globals set below.
        vm->loadLibs(makeArray({"base", "string", "table"}));
        auto globals = make<Anon>();
        // Named through their C++ classes, which also keeps the library linked in.
        const std::pair<const char*, Class*> classes[] = {{"Bytes", Bytes::staticClass()},
                                                          {"BytesInput", BytesInput::staticClass()},
                                                          {"BytesOutput", BytesOutput::staticClass()},
                                                          {"File", File::staticClass()},
                                                          {"FileSeek", io::fileSeekEnum()},
                                                          {"FileSystem", FileSystem::staticClass()},
                                                          {"Date", Date::staticClass()},
                                                          {"DateTools", DateTools::staticClass()}};
        for (const auto& [name, cls] : classes) globals->set(name, Dynamic(cls));
        // Scripts call new("BytesInput", bytes, ...): the first argument names the class and the
        // rest go to its constructor unchanged.
        globals->set("new", makeFunction(Function::kVariadic, [](Args a) {
                         Class* c = Class::resolve(toString(arg(a, 0)).view());
                         // An unknown name throws before a null class could be used.
                         if (!c) throwError("no such class");
                         return c->construct(a.subspan(1));
                     }));
        globals->set("dir", String(dir_));
        vm->setVars(globals);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string run(const char* chunk) {
        const Dynamic result = vm->execute(String(chunk), String("io"));
        // Errors are pushed by the VM's callback, so a non-empty list means the chunk failed, and
        // its first entry is the one shown.
        return errors->length() ? "error: " + toString(errors->get(0)).str() : toString(result).str();
    }

    // Runs the chunk and stops the VM from another thread 300 ms in; the run must end soon after.
    std::string runStopped(const char* chunk) {
        // The stopper thread is joined before returning, so it never outlives the test's VM.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            vm->interrupt();
        });
        const auto start = std::chrono::steady_clock::now();
        const std::string result = run(chunk);
        // The 20-second bound only catches a hang; a working stop ends the run shortly after 300
        // ms.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << chunk;
        stopper.join();
        return result;
    }

    std::string dir_;
    // Declared before vm, so the list already exists when vm is built and its callback captures
    // it.
    Ref<Array> errors = makeArray();
    // The VM's error callback: each error the VM reports lands in errors, where run looks for it.
    Ref<LuaJIT> vm = make<LuaJIT>(makeFunction(1, [list = errors](Args a) {
        list->push(arg(a, 0));
        return Dynamic();
    }));
};

TEST_F(IoVm, BytesAndStreamsByName) {
    // setInt32(0, 258) puts 02 01 00 00 and setUInt16 puts ff ff, giving b's hex. The big-endian
    // output holds 00 01, then b's first two bytes 02 01, then 10 bytes of text, 14 bytes in all.
    // The input from offset 2 with a nil length has 12 bytes. It reads 02 01 back as 258 in the
    // default byte order, takes "line" without its CRLF, then "rest", and ends at position 12.
    EXPECT_EQ(run(R"(
        local b = Bytes.alloc(8)
        b:setInt32(0, 258)
        b:setUInt16(4, 65535)
        local o = new("BytesOutput")
        o.bigEndian = true
        o:writeInt16(1)
        o:writeFullBytes(b, 0, 2)
        o:writeString("line\r\nrest")
        local i = new("BytesInput", o:getBytes(), 2, nil)
        return table.concat({b:toHex(), b.length, b:getUInt16(4), o:getBytes():toHex():sub(1, 8), i.length,
                             i:readInt16(), i:readLine(), i:readAll():toString(), i.position}, " ")
    )"),
              "02010000ffff0000 8 65535 00010201 12 258 line rest 12");
}

TEST_F(IoVm, ErrorsReachLuaAsErrors) {
    // pcall returns each error as a value, and tostring gives its kind, Eof or OutsideBounds. For
    // the missing file only the start of the text is compared, since the rest holds the path.
    EXPECT_EQ(run(R"(
        local i = new("BytesInput", Bytes.ofString("a"))
        i:readByte()
        local ok1, eof = pcall(function() return i:readByte() end)
        local ok2, bounds = pcall(function() return Bytes.alloc(2):get(5) end)
        local ok3, missing = pcall(function() return File.getContent(dir .. "/missing") end)
        return table.concat({tostring(ok1), tostring(eof), tostring(ok2), tostring(bounds),
                             tostring(ok3), tostring(missing):match("Could not read file") or tostring(missing)}, " ")
    )"),
              "false Eof false OutsideBounds false Could not read file");
    // BytesInput without bytes fails with an error, not a crash.
    EXPECT_NE(run("return new('BytesInput', nil)").find("error: "), std::string::npos);
}

TEST_F(IoVm, FilesFoldersAndDates) {
    // "hello world" is 11 bytes, so -5 from the end leaves "world". Date months count from zero,
    // so month 1 is February and 2020-02-29 is valid in a 29-day month. getMonth on March gives 2,
    // and days(1) is one day in milliseconds.
    EXPECT_EQ(run(R"(
        FileSystem.createDirectory(dir .. "/a/b")
        File.saveContent(dir .. "/a/f.txt", "hello")
        local out = File.append(dir .. "/a/f.txt", true)
        out:writeString(" world")
        out:close()
        local input = File.read(dir .. "/a/f.txt", true)
        input:seek(-5, FileSeek.SeekEnd)
        local tail = input:readAll():toString()
        local atEnd = tostring(input:eof())
        input:close()
        local names = FileSystem.readDirectory(dir .. "/a")
        local d = new("Date", 2020, 1, 29, 13, 4, 5)
        return table.concat({tail, atEnd, #names, names[1], names[2],
                             tostring(FileSystem.isDirectory(dir .. "/a/b")), FileSystem.stat(dir .. "/a/f.txt").size,
                             d:toString(), DateTools.format(d, "%a %d %b %Y"), DateTools.getMonthDays(d),
                             Date.fromString("2021-03-04"):getMonth(), DateTools.days(1)}, "|")
    )"),
              "world|true|2|b|f.txt|true|11|2020-02-29 13:04:05|Sat 29 Feb 2020|29|2|86400000");
}

// Hostile files, lengths and texts from a script: each fails with its own error, an endless
// device ends at the read limit the script may set, and the VM goes on working.
TEST_F(IoVm, HostileFilesAndTextsFailWithTheirErrors) {
    // The result of check, defined by kLuaCaseCheck, must be "ok". The script puts back the limit
    // it read at the start, and the final 1073741824, which is 2 ^ 30, is that value. The save
    // after the cases shows the VM still works.
    EXPECT_EQ(run((std::string(kLuaCaseCheck) + R"lua(
        local saved = File.maxReadBytes
        File.maxReadBytes = 2 ^ 20
        local cases = {
            {"device", function() return File.getBytes("/dev/zero") end, "more than the read limit of 1048576 bytes"},
            {"device stream", function() return File.read("/dev/zero", true):readLine() end, "Read limit exceeded"},
            {"NUL in a path", function() return File.getContent(dir .. "/a\0b") end, "Invalid path: contains a NUL byte"},
            {"long path", function() return File.getContent(string.rep("a/", 100000)) end, "Could not read file"},
            {"lying length", function() return new("BytesInput", Bytes.ofString("four")):read(2 ^ 31 - 1) end, "Eof"},
            {"negative length", function() return Bytes.alloc(4):sub(2, -1) end, "OutsideBounds"},
            {"junk date", function() return Date.fromString("2020-99-99 99:99:99") end, "Invalid date format : 2020-99-99"},
            {"odd format", function() return DateTools.format(Date.fromTime(0), "%n%s%") end, "pattern ends with %"},
            {"unknown directive", function() return DateTools.format(Date.fromTime(0), "%x") end, "%x not implemented"},
        }
        local result = check(cases)
        File.maxReadBytes = saved
        File.saveContent(dir .. "/after", "still fine")
        return result .. " " .. File.getContent(dir .. "/after") .. " " .. File.maxReadBytes
    )lua")
                      .c_str()),
              "ok still fine 1073741824");
}

// A read without an end ends when the VM is stopped, with no read limit as well.
TEST_F(IoVm, AStopEndsAnEndlessRead) {
    // The limit is 0 here, so only the stop ends the endless readLine, and its error text is what
    // run returns.
    EXPECT_NE(runStopped("File.maxReadBytes = 0 return File.read('/dev/zero', true):readLine()").find("Lua VM stopped"),
              std::string::npos);
    // The script's 0 stays in the static maxReadBytes after the chunk, so the limit is set back to
    // 1 << 30, the value the hostile-files test expects to find and restore.
    File::maxReadBytes = 1 << 30;
}

TEST_F(IoVm, AStopEndsAnEndlessCopy) {
    // Copying /dev/zero into /dev/null never ends on its own, so only the stop ends writeInput.
    EXPECT_NE(
        runStopped("File.write('/dev/null', true):writeInput(File.read('/dev/zero', true))").find("Lua VM stopped"),
        std::string::npos);
}

}  // namespace
