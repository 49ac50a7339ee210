// Lib.Sys: the standard classes under their keys, time, output, and the sockets a session tracks,
// against real files and real sockets on 127.0.0.1.
#include <gtest/gtest.h>

#include "ApiTestSupport.hpp"
#include "TempProject.hpp"
#include "lua/api/LuaReflect.hpp"
#include "lua/api/LuaSys.hpp"

namespace lua = kestrin::lua;

namespace {

// LuaSys's declaration needs the manager and the session, so under is declared before session,
// which binds to *under.session, and both come before vm. Members are built in that order.
struct SysFixture : ::testing::Test {
    apitest::SessionUnderTest under;
    kestrin::lua::LuaSession& session = *under.session;
    apitest::TempProject folder;
    apitest::LibVm vm{rt::makeAnon({{"Sys", lua::LuaSys::getDeclaration(*under.manager, session)},
                                    {"Reflect", lua::LuaReflect::getDeclaration()}})};

    // S and R become globals for every expression. R(target, name, args) calls a method through
    // Reflect, the way host-object methods are reached in these cases.
    void SetUp() override { vm.run("S = Lib.Sys; R = Lib.Reflect.callMethod"); }
    // Counts the sockets the session tracks at this moment, taken from a snapshot.
    size_t listed() const { return session.snapshot(kestrin::lua::LuaSession::Resource::sockets).size(); }
};

TEST_F(SysFixture, ClassesFunctionsAndConstants) {
    folder.write("in.txt", "hello");
    // Worked values: same(1, 1.0) is true, but '1' against 1 is false, and two fresh Lists differ.
    // Date months are zero-based, so new(2020, 0, 1) gives month 0 and day 1. getStamp is in
    // seconds and getTime in milliseconds, hence the ×1000 compared within one second. BytesInput
    // started at position 1 reads 'b', 98. The relative name 'in.txt' reaches the file
    // folder.write made. The Http object aimed at port 1 only has its url read.
    apitest::expectResults(
        vm, {
                {"S.version", "1.8.0"},
                {"S.same(1, 1.0)", "true"},
                {"S.same('1', 1)", "false"},
                {"S.same(nil, nil)", "true"},
                {"(function() local l = S.List.new() return S.same(l, l) end)()", "true"},
                {"S.same(S.List.new(), S.List.new())", "false"},
                {"S.Xml.XmlType.Element", "0"},
                {"S.Xml.XmlType.Document", "6"},
                {"R(S.Xml._, 'parse', {'<a/>'}).nodeType == S.Xml.XmlType.Document", "true"},
                {"R(R(S.Xml._, 'parse', {'<a/>'}), 'firstElement', {}).nodeType == S.Xml.XmlType.Element", "true"},
                {"R(S.Date.new(2020, 0, 1), 'getHours', {})", "0"},
                {"R(S.Date.new(2020, 0, 1), 'getDate', {})", "1"},
                {"R(S.Date.new(2020, 0, 1), 'getFullYear', {})", "2020"},
                {"R(S.Date.new(2020, 0, 1), 'getMonth', {})", "0"},
                {"S.getTime() > 1700000000000", "true"},
                {"S.getTime() % 1 == 0", "true"},
                {"math.abs(S.getStamp() * 1000 - S.getTime()) < 1000", "true"},
                {"S.sleep(0.001)", "nil"},
                {"S.sleep(nil)", "nil"},
                {"R(S.IO.File._, 'getContent', {'in.txt'})", "hello"},
                {"R(S.FileSystem._, 'exists', {'in.txt'})", "true"},
                {"R(S.FileSystem._, 'exists', {'none.txt'})", "false"},
                {"R(S.Crypto.Md5._, 'encode', {'abc'})", "900150983cd24fb0d6963f7d28e17f72"},
                {"R(S.Crypto.Sha1._, 'encode', {'abc'})", "a9993e364706816aba3e25717850c26c9cd0d89d"},
                {"R(S.Crypto.Base64._, 'encode', {R(S.IO.Bytes._, 'ofString', {'hi'})})", "aGk="},
                {"R(S.EReg.new('b+', 'g'), 'replace', {'abbc', '-'})", "a-c"},
                {"R(S.Json._, 'stringify', {R(S.Json._, 'parse', {'{\"a\":[1,2]}'})})", "{\"a\":[1,2]}"},
                {"R(S.List.new(), 'isEmpty', {})", "true"},
                {"R(S.Utf8._, 'length', {'\\195\\169a'})", "2"},
                {"R(R(S.IO.BytesOutput.new(), 'getBytes', {}), 'toString', {})", ""},
                {"R(S.IO.BytesInput.new(R(S.IO.Bytes._, 'ofString', {'abc'}), 1), 'readByte', {})", "98"},
                {"S.IO.FileSeek ~= nil", "true"},
                {"S.VM.Thread._ ~= nil", "true"},
                {"S.Net.Host.new('127.0.0.1') ~= nil", "true"},
                {"S.Net.Http.new('http://127.0.0.1:1/').url", "http://127.0.0.1:1/"},
            });
    // The first error, if any, is printed with the failure.
    EXPECT_TRUE(vm.errors().empty()) << (vm.errors().empty() ? "" : vm.errors()[0]);
}

TEST_F(SysFixture, FailuresAreErrors) {
    // S.throw carries its message into the failure text, and throw(nil) still fails.
    EXPECT_NE(apitest::failureOf(vm, "S.throw('bad thing')").find("bad thing"), std::string::npos);
    EXPECT_NE(apitest::failureOf(vm, "S.throw(nil)"), "");
    // a host object of another class is nil for the constructor, which then fails
    EXPECT_NE(apitest::failureOf(vm, "R(S.IO.BytesInput.new(S.List.new()), 'readByte', {})"), "");
    // readZip refuses nil and a List, which is a host object that is not an input.
    EXPECT_NE(apitest::failureOf(vm, "S.Zip.Reader.readZip(nil)"), "");
    EXPECT_NE(apitest::failureOf(vm, "S.Zip.Reader.readZip(S.List.new())"), "");
    // a request's header and parameter lists take a List or nil (a fresh empty one), nothing else
    EXPECT_NE(apitest::failureOf(vm, "S.Net.Http.new('x').headers = 0").find("must be a List"), std::string::npos);
    apitest::expectResults(vm, {{"(function() local h = S.Net.Http.new('x'); h.headers = nil; h.params = nil;"
                                 " h.setHeader('a', 'b'); h.addParameter('c', 'd'); return 'kept' end)()",
                                 "kept"}});
}

TEST_F(SysFixture, ZipRoundTripAndEmptyArchive) {
    // Writing an empty entry list gives an archive that reads back as a Lua table of 0 entries.
    // One uncompressed entry with crc32 nil keeps its name and data: "1a.txtabc" is the count, the
    // name and the content joined.
    apitest::expectResults(
        vm, {
                {"(function() local out = S.IO.BytesOutput.new(); R(S.Zip.Writer.new(out), 'write', {{}});"
                 " local entries = S.Zip.Reader.readZip(S.IO.BytesInput.new(R(out, 'getBytes', {})));"
                 " return type(entries) .. #entries end)()",
                 "table0"},
                {"(function() local out = S.IO.BytesOutput.new(); local data = R(S.IO.Bytes._, 'ofString', {'abc'});"
                 " R(S.Zip.Writer.new(out), 'write', {{{fileName = 'a.txt', fileSize = 3, fileTime = R(S.Date._, "
                 "'now', {}),"
                 " compressed = false, dataSize = 3, data = data, crc32 = nil}}});"
                 " local e = S.Zip.Reader.readZip(S.IO.BytesInput.new(R(out, 'getBytes', {})));"
                 " return #e .. e[1].fileName .. R(e[1].data, 'toString', {}) end)()",
                 "1a.txtabc"},
            });
    EXPECT_TRUE(vm.errors().empty()) << (vm.errors().empty() ? "" : vm.errors()[0]);
}

TEST_F(SysFixture, TraceGoesToTheSessionOutputOrTheTraceFunction) {
    // While the session's logLua is set, trace goes to the session log, and the number 12 comes
    // out as "12".
    vm.run("S.trace('to log') S.trace(12)");
    EXPECT_EQ(under.logged(), (std::vector<std::string>{"to log@0", "12@0"}));
    // Clearing logLua to an empty Dynamic sends trace to the capture instead, without the "@0"
    // suffix.
    session.logLua = rt::Dynamic();
    luatest::TraceCapture capture;
    vm.run("S.trace('plain')");
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_EQ(capture.lines()[0], "plain");
}

TEST_F(SysFixture, SocketsAreListedWhileOpen) {
    // Binding to port 0 lets the system pick the port, which is read back through host().port.
    // idle is closed at once, so only server and client stay listed, hence 2.
    rt::Dynamic v = vm.run(R"(
        local server = S.Net.Socket.new()
        local idle = S.Net.Socket.new()
        R(idle, 'close', {})
        R(server, 'bind', {S.Net.Host.new('127.0.0.1'), 0})
        R(server, 'listen', {1})
        local port = R(server, 'host', {}).port
        local client = S.Net.Socket.new()
        R(client, 'connect', {S.Net.Host.new('127.0.0.1'), port})
        Client, Server = client, server
        return port)");
    EXPECT_GT(v.asInt(), 0);
    EXPECT_EQ(listed(), 2u);
    // Closing Client twice lowers the count by one only: the second close removes nothing more.
    vm.run("R(Client, 'close', {}) R(Client, 'close', {})");
    EXPECT_EQ(listed(), 1u);
    vm.run("R(Server, 'close', {})");
    EXPECT_EQ(listed(), 0u);
    // a hook given another object leaves the list alone
    vm.run("local s = S.SSL.Socket.new(); Client.__onCloseSocket(s); s.__onCloseSocket(Client)");
    // The crossed hook calls raise nothing either.
    EXPECT_TRUE(vm.errors().empty()) << (vm.errors().empty() ? "" : vm.errors()[0]);
}

}  // namespace
