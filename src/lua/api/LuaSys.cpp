/*
 * Builds the Sys table for a session: bindings for crypto, IO, XML, zip and other runtime classes,
 * plus time, sleep, throw, equality, tracing and, outside page sessions, VM.Thread. Two static
 * templates hold the fields that sessions share, and sysTemplate picks the one without VM.Thread
 * for web sessions. The own fields trace, Net, SSL and VM are made per session by ownField. trace
 * writes to the session's output, while Net, SSL and VM are lazy records that build their
 * namespace through SessionNamespaces only when read. Every per-session closure holds the session
 * and manager weakly, and sockets keep the session's socket list current through its hooks.
 */
#include "lua/api/LuaSys.hpp"

#include <chrono>

#include "lua/LuaManager.hpp"
#include "lua/LuaSession.hpp"
#include "lua/api/ApiRegistration.hpp"
#include "lua/api/Declaration.hpp"
#include "lua/resources/LuaSSLSocket.hpp"
#include "lua/resources/LuaSocket.hpp"
#include "runtime/codec/ZipReader.hpp"
#include "runtime/core/Class.hpp"
#include "runtime/core/LazyRecord.hpp"
#include "runtime/core/Trace.hpp"
#include "runtime/io/BytesOutput.hpp"
#include "runtime/io/Stream.hpp"
#include "runtime/thread/Sleep.hpp"

namespace kestrin::lua {

using api::Params;

namespace {

rt::Ref<rt::Anon> classOnly(const char* className) { return api::binding(className); }

rt::Ref<rt::Anon> crypto() {
    auto t = api::record();
    // Each name becomes a class binding under the same key.
    for (const char* name : {"Base64", "Md5", "Sha1", "Sha224", "Sha256"}) t->set(name, classOnly(name));
    return t;
}

rt::Ref<rt::Anon> io() {
    auto t = api::record();
    t->set("BytesInput", api::constructing("BytesInput", 3));
    t->set("File", classOnly("sys.io.File"));
    t->set("BytesOutput", api::constructing("BytesOutput", 0));
    t->set("FileSeek", api::classObject("sys.io.FileSeek"));
    t->set("Bytes", classOnly("Bytes"));
    return t;
}

// A socket whose hooks keep the session's `sockets` current while it is open.
template <class S>
rt::Ref<rt::Function> trackedSocket(LuaSession& session) {
    rt::WeakRef<LuaSession> owner(&session);
    // A socket made after the session has gone gets no hooks and is never listed.
    return api::function(0, [owner](const Params&) {
        auto socket = rt::make<S>();
        rt::Ref<LuaSession> s = owner.lock();
        if (!s) return rt::Dynamic(socket);
        // The socket is listed through the session's tracking hook for sockets.
        socket->onConnectSocket = s->trackingHook(LuaSession::Resource::sockets);
        // Only a socket of this kind is taken off the list.
        socket->onCloseSocket =
            api::function(1, [untrack = s->untrackingHook(LuaSession::Resource::sockets)](const Params& p) {
                if (p.instance<S>(0)) rt::callFunction(untrack, p.args());
                return rt::Dynamic();
            });
        return rt::Dynamic(socket);
    });
}

rt::Ref<rt::Anon> net(LuaSession& session) {
    auto t = api::record();
    t->set("Host", api::constructing("sys.net.Host", 1));
    // Only the URL: the request method stays unset.
    t->set("Http", api::constructing("Http", 1));
    // Socket is both the class object and a constructor that attaches the session's hooks.
    t->set("Socket", api::binding(api::classObject(LuaSocket::staticClass()), trackedSocket<LuaSocket>(session)));
    return t;
}

rt::Ref<rt::Anon> ssl(LuaSession& session) {
    auto t = api::record();
    t->set("Socket", api::binding(api::classObject(LuaSSLSocket::staticClass()), trackedSocket<LuaSSLSocket>(session)));
    // What setCA and setCertificate take: a TLS server has no other way to its certificate.
    t->set("Certificate", classOnly("sys.ssl.Certificate"));
    t->set("Key", classOnly("sys.ssl.Key"));
    return t;
}

rt::Ref<rt::Anon> xml() {
    auto t = classOnly("Xml");
    // Each XmlType name maps to its place in the order listed, 0 to 6.
    t->set("XmlType", rt::makeAnon({{"Element", 0},
                                    {"PCData", 1},
                                    {"CData", 2},
                                    {"Comment", 3},
                                    {"DocType", 4},
                                    {"ProcessingInstruction", 5},
                                    {"Document", 6}}));
    return t;
}

rt::Ref<rt::Anon> zip() {
    auto t = api::record();
    t->set("Writer", api::constructing("zip.Writer", 1));
    t->set("Uncompress", classOnly("zip.Uncompress"));
    auto reader = api::constructing("zip.Reader", 1);
    reader->set("readZip", api::function(1, "(input: Input): Array", [](const Params& p) {
                    rt::Ref<rt::Input> input = p.instance<rt::Input>(0);
                    if (!input) api::fail("readZip: Input expected");
                    rt::Ref<rt::Array> entries = rt::ZipReader::readZip(input);
                    // The script gets a copy of the entries, or an empty array when the reader
                    // gives null, never nil.
                    return rt::Dynamic(entries ? entries->copy() : rt::make<rt::Array>());
                }));
    t->set("Reader", reader);
    t->set("Compress", classOnly("zip.Compress"));
    return t;
}

void trace(const rt::WeakRef<LuaSession>& owner, const rt::String& message) {
    rt::Ref<LuaSession> session = owner.lock();
    rt::Dynamic logLua = session ? session->output() : rt::Dynamic();
    if (!logLua.isNull()) {
        // The session's output function gets the message and 0 as its two arguments.
        const rt::Dynamic args[] = {message, 0};
        rt::callFunction(logLua, rt::Args(args, 2));
        return;
    }
    // Without a session or an output function the message goes to the runtime's trace under this
    // fixed position.
    static const rt::PosInfos where{"LuaSys", 157, "LuaSys", "getDeclaration"};
    rt::trace(rt::Dynamic(message), &where);
}

}  // namespace

double LuaSys::stamp() {
    using namespace std::chrono;
    // Seconds since the Unix epoch with a fraction, from the system clock, so the value moves if
    // that clock is set.
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Truncated to whole milliseconds: a stamp of 1.2345 gives 1234.
int64_t LuaSys::timeMillis() { return int64_t(stamp() * 1000.0); }

namespace {

// Sys without VM.Thread, for a page's session, which starts no threads, and with it.
void describeSys(api::TableTemplate& t, bool withVm) {
    t.shared("DateTools", rt::Dynamic(classOnly("DateTools")))
        .shared("Crypto", rt::Dynamic(crypto()))
        .shared("FileSystem", rt::Dynamic(classOnly("sys.FileSystem")))
        .shared("getStamp",
                rt::Dynamic(api::function(0, "(): Float", [](const Params&) { return rt::Dynamic(LuaSys::stamp()); })))
        .shared("IO", rt::Dynamic(io()))
        .own("Net")
        .own("SSL")
        .shared("Xml", rt::Dynamic(xml()))
        .shared("Zip", rt::Dynamic(zip()))
        .shared("throw",
                rt::Dynamic(api::function(1, "(message: String)",
                                          [](const Params& p) -> rt::Dynamic { api::fail(rt::toString(p.text(0))); })))
        .own("trace")
        .shared("getTime", rt::Dynamic(api::function(0, "(): Int",
                                                     [](const Params&) { return rt::Dynamic(LuaSys::timeMillis()); })))
        .shared("Date", rt::Dynamic(api::constructing("Date", 6)))
        .shared("EReg", rt::Dynamic(api::constructing("EReg", 2)))
        .shared("Json", rt::Dynamic(classOnly("Json")))
        .shared("List", rt::Dynamic(api::constructing("List", 0)))
        .shared("Utf8", rt::Dynamic(api::constructing("Utf8", 1)))
        .shared("same", rt::Dynamic(api::function(
                            2, "(a: Dynamic, b: Dynamic): Bool",
                            [](const Params& p) { return rt::Dynamic(rt::equals(p.value(0), p.value(1))); })))
        .shared("version", rt::Dynamic(LuaSys::kVersion));
    // A page's VM table is there without Thread, so VM.Thread reads nil.
    if (withVm) t.own("VM");
    else t.shared("VM", rt::Dynamic(api::record()));
    // The argument is read as a number of seconds, fractions included.
    t.shared("sleep", rt::Dynamic(api::function(1, "(seconds: Float)", [](const Params& p) {
                 rt::sleep(p.number(0));
                 return rt::Dynamic();
             })));
}

rt::Ref<rt::Anon> vm(LuaManager& manager, LuaSession& session) {
    auto vm = api::record();
    auto thread = classOnly("sys.thread.Thread");
    rt::WeakRef<LuaManager> weakManager(&manager);
    rt::WeakRef<LuaSession> parent(&session);
    thread->set("create", api::function(1, "(path: String): sys.thread.Thread",
                                        [weakManager, parent](const Params& p) -> rt::Dynamic {
                                            rt::Ref<LuaManager> m = weakManager.lock();
                                            // With the manager gone, create returns nil instead of
                                            // a thread.
                                            if (!m) return rt::Dynamic();
                                            // A parent session that is already gone is passed on
                                            // as null.
                                            return rt::Dynamic(m->startScriptThread(parent.lock(), p.value(0)));
                                        }));
    vm->set("Thread", thread);
    return vm;
}

// The namespaces of Sys that read the session (its sockets, its threads), made when read.
class SessionNamespaces final : public rt::LazyRecord::Source {
public:
    enum Place : size_t { kNet, kSSL, kVM };
    SessionNamespaces(LuaManager& manager, LuaSession& session) : manager_(&manager), session_(&session) {}
    // Returns null once either the manager or the session is gone.
    rt::Ref<rt::Anon> make(size_t place) const override {
        rt::Ref<LuaManager> m = manager_.lock();
        rt::Ref<LuaSession> s = session_.lock();
        if (!m || !s) return nullptr;
        switch (place) {
            case kNet:
                return net(*s);
            case kSSL:
                return ssl(*s);
            // Any place other than Net and SSL builds VM.
            default:
                return vm(*m, *s);
        }
    }

private:
    rt::WeakRef<LuaManager> manager_;
    rt::WeakRef<LuaSession> session_;
};

// A page's session starts no threads.
const api::TableTemplate& sysTemplate(const LuaSession& session) {
    // Each template is built once and shared by every session of its kind.
    static const api::TableTemplate withVm([](api::TableTemplate& t) { describeSys(t, true); });
    static const api::TableTemplate withoutVm([](api::TableTemplate& t) { describeSys(t, false); });
    // Web sessions get the template without VM.Thread; all other sessions get the one with it.
    return session.isWebSession() ? withoutVm : withVm;
}

// The session's own field `name`: trace, or a namespace of `namespaces` (made on the first).
rt::Dynamic ownField(LuaManager& manager, LuaSession& session, std::string_view name,
                     rt::Ref<const SessionNamespaces>& namespaces) {
    if (name == "trace") {
        rt::WeakRef<LuaSession> owner(&session);
        return rt::Dynamic(api::function(1, "(value: Dynamic)", [owner](const Params& p) {
            // The traced value is taken as text before it is written.
            trace(owner, p.text(0));
            return rt::Dynamic();
        }));
    }
    // The source is made on the first Net, SSL or VM field of one table build and shared by the
    // lazy records made after it.
    if (!namespaces) namespaces = rt::make<SessionNamespaces>(manager, session);
    // Any name besides trace, Net and SSL is taken as VM, the only other own field.
    const auto place = name == "Net"   ? SessionNamespaces::kNet
                       : name == "SSL" ? SessionNamespaces::kSSL
                                       : SessionNamespaces::kVM;
    return rt::Dynamic(rt::make<rt::LazyRecord>(namespaces, place));
}

}  // namespace

rt::Ref<rt::Anon> LuaSys::getDeclaration(LuaManager& manager, LuaSession& session) {
    // One namespaces source for this table, filled by the first own field that needs it.
    rt::Ref<const SessionNamespaces> namespaces;
    return sysTemplate(session).make(
        [&](std::string_view name) { return ownField(manager, session, name, namespaces); });
}

namespace {
[[maybe_unused]] const bool registered =
    (registerApiTable(
         "Sys",
         [](LuaManager& manager, LuaSession& session) { return rt::Dynamic(LuaSys::getDeclaration(manager, session)); },
         ApiTableFields{
             [](LuaSession& session) -> const rt::Ref<rt::AnonShape>& { return sysTemplate(session).shape(); },
             [](LuaManager& manager, LuaSession& session, size_t index) {
                 // Each field read by index gets its own namespaces source, not shared with the
                 // other fields.
                 rt::Ref<const SessionNamespaces> namespaces;
                 return sysTemplate(session).field(
                     index, [&](std::string_view name) { return ownField(manager, session, name, namespaces); });
             }}),
     true);
}  // namespace

}  // namespace kestrin::lua
