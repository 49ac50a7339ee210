/*
 * Tests the plain TCP Socket and the Host class over loopback. The cases cover name resolution, an
 * echo exchange and a bulk transfer with a peer thread, failed connect and bind, the error kinds
 * that reads raise, writes to a gone peer, repeated close and shutdown, waking a blocked accept or
 * read by closing from another thread, and access by reflection. Listener provides a bound,
 * listening socket on a system-chosen port, and `connectTo` a client limited to 5 s. Threads or
 * async tasks play the peer, and each wait has a timeout or a fallback that ends it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "runtime/core/Class.hpp"
#include "runtime/io/IoError.hpp"
#include "runtime/net/Host.hpp"
#include "runtime/net/Socket.hpp"
#include "support/NetTestSupport.hpp"
#include "support/ThrownText.hpp"

using namespace rt;
using nettest::thrownValue;

namespace {

const Dynamic kLoopback(String("127.0.0.1"));

// A listener on 127.0.0.1 with a free port; every wait in these tests is bounded.
struct Listener {
    Ref<Socket> sock = make<Socket>();
    int port = 0;
    Listener() {
        sock->bind(kLoopback, 0);
        sock->listen(8);
        sock->setTimeout(5);
        port = sock->host()->get("port").asInt();
    }
};

// The timeout is set before connect, so the connect and later reads are both bounded.
Ref<Socket> connectTo(int port) {
    auto s = make<Socket>();
    s->setTimeout(5);
    s->connect(kLoopback, port);
    return s;
}

}  // namespace

// Host accepts a dotted address or a name. `toString` gives the address, `host` keeps the text
// given, and `reverse()` looks the address up. An unknown name and a null String both throw, with
// the null shown as "null".
TEST(Host, ResolvesNamesAndAddresses) {
    Host dotted(String("127.0.0.1"));
    EXPECT_EQ(dotted.ip, 0x0100007F);  // network order bytes read natively
    EXPECT_EQ(dotted.toString(), "127.0.0.1");
    EXPECT_EQ(dotted.host, "127.0.0.1");
    Host named(String("localhost"));
    EXPECT_EQ(named.toString(), "127.0.0.1");
    EXPECT_EQ(named.host, "localhost");
    EXPECT_EQ(named.reverse(), "localhost");
    EXPECT_FALSE(Host::localhost().empty());
    EXPECT_EQ(thrownText([] { Host bad(String("no-such-host.invalid")); }), "Unknown host: no-such-host.invalid");
    EXPECT_EQ(thrownText([] { Host none{String()}; }), "Unknown host: null");
}

// The peer thread accepts, reads one line, sends it back prefixed and closes. The client's
// `read()` returns only after that close.
TEST(TcpSocket, EchoExchangeWithThreadPeer) {
    Listener server;
    std::thread peer([&] {
        Ref<Socket> c = server.sock->accept();
        c->setTimeout(5);
        String line = c->input->readLine();
        c->write(String("echo:") + line + "\n");
        c->close();
    });
    Ref<Socket> client = connectTo(server.port);
    client->setFastSend(true);
    client->output->writeString(String("hello\n"));
    EXPECT_EQ(client->read(), "echo:hello\n");  // read() runs to the end of the connection
    EXPECT_EQ(client->peer()->get("port").asInt(), server.port);
    EXPECT_EQ(toString(client->peer()->get("host")), "127.0.0.1");
    client->close();
    peer.join();
}

TEST(TcpSocket, LargeTransferArrivesWhole) {
    Listener server;
    // 3 << 20 is 3,145,728 bytes. The `i * 7 + 3` pattern makes lost or reordered chunks change
    // the content, not only the length.
    std::string payload(3 << 20, '\0');
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = char(i * 7 + 3);
    auto sent = std::async(std::launch::async, [&] {
        Ref<Socket> c = server.sock->accept();
        c->setTimeout(5);
        c->write(String(payload));
        c->close();
    });
    Ref<Socket> client = connectTo(server.port);
    String got = client->read();
    // `get()` rethrows any failure from the server task before the checks run.
    sent.get();
    EXPECT_EQ(got.length(), payload.size());
    EXPECT_TRUE(got.view() == payload);
}

// A refused connect throws with host:port in the message and releases the descriptor, and the same
// object may connect again. A Host argument shows its name, and an unresolvable name fails with
// the same message form.
TEST(TcpSocket, ConnectRefusedReleasesTheSocket) {
    int port = nettest::freePort();
    auto s = make<Socket>();
    EXPECT_EQ(thrownText([&] { s->connect(kLoopback, port); }),
              "Failed to connect on 127.0.0.1:" + std::to_string(port));
    EXPECT_FALSE(s->descriptor().isOpen());
    // A Host object gives its name; the socket can try again.
    auto host = make<Host>(String("localhost"));
    EXPECT_EQ(thrownText([&] { s->connect(Dynamic(host), port); }),
              "Failed to connect on localhost:" + std::to_string(port));
    EXPECT_EQ(thrownText([&] { s->connect(Dynamic(String("no-such-host.invalid")), 80); }),
              "Failed to connect on no-such-host.invalid:80");
    Listener server;
    // After three failures, the same socket connects to a real listener.
    s->connect(Dynamic(host), server.port);
    EXPECT_TRUE(s->descriptor().isOpen());
}

// An occupied port and port 70000, which is above 65535, both give "Bind failed".
TEST(TcpSocket, BindToAPortInUseFails) {
    Listener server;
    auto s = make<Socket>();
    EXPECT_EQ(thrownText([&] { s->bind(kLoopback, server.port); }), "Bind failed");
    EXPECT_EQ(thrownText([&] { s->bind(kLoopback, 70000); }), "Bind failed");
}

// Reads fail with Blocked when the timeout passes or when a non-blocking socket has no data, with
// Eof once the peer has closed and its data is drained, and with `Custom(Socket closed)` after the
// local close.
TEST(TcpSocket, ReadErrorsAreEofBlockedAndCustom) {
    Listener server;
    Ref<Socket> client = connectTo(server.port);
    Ref<Socket> accepted = server.sock->accept();
    auto buf = make<Bytes>(16);

    client->setTimeout(0.05);
    EXPECT_TRUE(io::isError(thrownValue([&] { client->input->readBytes(*buf, 0, 16); }), io::ErrorKind::Blocked));
    client->setBlocking(false);
    EXPECT_TRUE(io::isError(thrownValue([&] { client->input->readBytes(*buf, 0, 16); }), io::ErrorKind::Blocked));
    client->setBlocking(true);

    accepted->write(String("ab"));
    // `readBytes` returns the 2 bytes available instead of waiting to fill 16.
    EXPECT_EQ(client->input->readBytes(*buf, 0, 16), 2);
    accepted->close();
    EXPECT_TRUE(io::isEof(thrownValue([&] { client->input->readBytes(*buf, 0, 16); })));

    client->close();
    Dynamic closed = thrownValue([&] { client->input->readByte(); });
    EXPECT_TRUE(io::isError(closed, io::ErrorKind::Custom));
    EXPECT_EQ(toString(closed), "Custom(Socket closed)");
}

TEST(TcpSocket, WritingToAVanishedPeerFailsWithoutKillingTheProcess) {
    Listener server;
    Ref<Socket> client = connectTo(server.port);
    server.sock->accept()->close();
    std::string error = "<nothing thrown>";
    // Early writes can be buffered before the peer's reset arrives, so writing goes on, up to 100
    // writes of 64 KiB, until one throws. The error must be Custom, and the process must still be
    // running to check it.
    for (int i = 0; i < 100 && error == "<nothing thrown>"; ++i)
        error = thrownText([&] { client->write(String(std::string(65536, 'x'))); });
    EXPECT_NE(error.find("Custom("), std::string::npos) << error;
}

TEST(TcpSocket, CloseAndShutdownAreHarmlessWhenRepeated) {
    auto never = make<Socket>();
    never->close();  // never connected or bound: still releases its descriptor
    EXPECT_FALSE(never->descriptor().isOpen());
    never->close();
    never->shutdown(true, true);

    Listener server;
    Ref<Socket> client = connectTo(server.port);
    // Only the sending direction is shut, so the accepted side reads the end at once while the
    // client stays open.
    client->shutdown(false, true);
    Ref<Socket> accepted = server.sock->accept();
    accepted->setTimeout(5);
    EXPECT_EQ(accepted->read(), "");  // the shut-down direction reads as the end
    client->close();
    client->close();
    client->shutdown(true, true);
}

// An accept with no time limit is ended only by the close from the main thread, which makes it
// throw `Custom(Socket closed)`.
TEST(TcpSocket, BlockedAcceptWakesWhenClosedFromAnotherThread) {
    Listener server;
    server.sock->setTimeout(0);  // no limit: only the close can end the wait
    auto accepting = std::async(std::launch::async, [&] { return thrownText([&] { server.sock->accept(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time to block; a close before it ends it too
    server.sock->close();
    bool woke = accepting.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!woke) {
        auto unblock = connectTo(server.port);  // keep the test from hanging on a broken wake
    }
    ASSERT_TRUE(woke);
    EXPECT_EQ(accepting.get(), "Custom(Socket closed)");
}

// Same as for accept, but for a blocked `readByte`. If the close does not wake it, a byte from the
// peer ends the read so the task can finish before the assertion fails.
TEST(TcpSocket, BlockedReadWakesWhenClosedFromAnotherThread) {
    Listener server;
    Ref<Socket> client = connectTo(server.port);
    Ref<Socket> accepted = server.sock->accept();
    client->setTimeout(0);
    auto reading = std::async(std::launch::async, [&] { return thrownText([&] { client->input->readByte(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // time to block; a close before it ends it too
    client->close();
    bool woke = reading.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!woke) accepted->write(String("x"));
    ASSERT_TRUE(woke);
    EXPECT_EQ(reading.get(), "Custom(Socket closed)");
}

// The class registry must expose each listed member and the static select. Then a full exchange
// runs only through `callMethod` and `setField`, and the `custom` field stores and returns any
// value.
TEST(TcpSocket, MembersAreReachableByName) {
    Class* cls = Class::resolve("sys.net.Socket");
    ASSERT_NE(cls, nullptr);
    for (const char* name : {"connect", "bind", "listen", "accept", "read", "write", "close", "shutdown", "setTimeout",
                             "setBlocking", "setFastSend", "waitForRead", "host", "peer", "input", "output", "custom"})
        EXPECT_NE(cls->findMember(name), nullptr) << name;
    EXPECT_NE(cls->findStatic("select"), nullptr);

    // A full exchange driven only through reflection, as scripts do it.
    Listener server;
    Dynamic client = cls->construct({});
    const Dynamic timeout[] = {Dynamic(5.0)};
    callMethod(client, String("setTimeout"), timeout);
    const Dynamic connectArgs[] = {kLoopback, Dynamic(server.port)};
    callMethod(client, String("connect"), connectArgs);
    setField(client, String("custom"), Dynamic(String("mine")));
    EXPECT_EQ(toString(getField(client, String("custom"))), "mine");
    Ref<Socket> accepted = server.sock->accept();
    const Dynamic text[] = {Dynamic(String("ping"))};
    callMethod(client, String("write"), text);
    callMethod(client, String("close"), {});
    accepted->setTimeout(5);
    // The client has closed, so `read()` returns the written text followed by the end.
    EXPECT_EQ(accepted->read(), "ping");
}
