/*
 * Drives sockets, hosts and polls from a Lua script in a bare LuaJIT VM, against a loopback
 * listener whose peer thread answers one line. The script reaches each class only through a table
 * made by binding, calls socket members by name, and sets the connect and close hooks as plain
 * fields on the socket. The test then checks the joined result string and that the VM's error
 * callback was never called.
 */
#include <gtest/gtest.h>

#include <thread>

#include "lua/LuaJIT.hpp"

using kestrin::LuaJIT;
#include "lua/resources/LuaSocket.hpp"
#include "runtime/net/Host.hpp"
#include "runtime/net/Poll.hpp"

using namespace rt;

namespace {

// A class binding as the script tables give one: the class under `_`, its constructor as `new`.
Ref<Anon> binding(Class* cls, int arity) {
    // `_` hands the script the class itself, so statics such as Host._.localhost() are reachable,
    // while `new` forwards the call's arguments to construct with the given arity.
    return makeAnon({{String("_"), Dynamic(cls)},
                     {String("new"), Dynamic(makeFunction(arity, [cls](Args a) { return cls->construct(a); }))}});
}

}  // namespace

TEST(SocketsFromLua, BareVmReachesSocketMembersAndHooksByName) {
    auto listener = make<Socket>();
    listener->bind(Dynamic(String("127.0.0.1")), 0);
    listener->listen(1);
    listener->setTimeout(5);
    // Accepts one connection and echoes its line with a "pong:" prefix, so the script's "ping"
    // comes back as "pong:ping".
    std::thread peer([&] {
        Ref<Socket> c = listener->accept();
        c->setTimeout(5);
        c->write(String("pong:") + c->input->readLine() + "\n");
        c->close();
    });

    std::vector<std::string> errors;
    auto vm = make<LuaJIT>(Dynamic(makeFunction(1, [&](Args a) {
        errors.push_back(toString(arg(a, 0)).str());
        return Dynamic();
    })));
    vm->loadLibs(makeArray({Dynamic("base"), Dynamic("string"), Dynamic("table")}));
    vm->setVars(Dynamic(makeAnon({
        {String("Host"), Dynamic(binding(Host::staticClass(), 1))},
        {String("Socket"), Dynamic(binding(kestrin::lua::LuaSocket::staticClass(), 0))},
        {String("Poll"), Dynamic(binding(Poll::staticClass(), 1))},
        {String("port"), Dynamic(listener->host()->get("port").asInt())},
    })));
    // Poll runs with timeout 0 before anything is written, so #ready is 0. The second close must
    // not fire the close hook again, so events holds a single "closed".
    Dynamic result = vm->execute(String(R"lua(
        local host = Host.new("localhost")
        local s = Socket.new()
        local events = {}
        s.__onConnectSocket = function(sock) events[#events + 1] = "open:" .. tostring(sock._closed) end
        s.__onCloseSocket = function(sock) events[#events + 1] = "closed" end
        s:setTimeout(5)
        s:connect(host, port)
        local ready = Poll.new(1):poll({s}, 0)
        s.output:writeString("ping\n")
        local answer = s.input:readLine()
        s:close()
        s:close()
        return table.concat({host:toString(), answer, #ready, s._closed and "true" or "false",
                             table.concat(events, " "), Host._.localhost() ~= "" and "named" or "unnamed"}, "|")
    )lua"),
                                 String("sockets"));
    peer.join();
    // front() is streamed only when the expectation fails, that is when errors is not empty.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(toString(result), "127.0.0.1|pong:ping|0|true|open:false closed|named");
}
