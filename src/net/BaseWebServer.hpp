#pragma once
// HTTP on the threaded socket server: each connection's bytes are cut into whole requests (the
// header block up to its empty line, then a body of Content-Length bytes), parsed on the socket
// thread and handed, on the worker, to the connection's BaseWebServerClient. Bytes after one
// request stay buffered for the next (pipelining). A request that cannot be read is answered
// with an error status and its connection closed.
#include <optional>

#include "net/BaseWebServerClient.hpp"
#include "net/ThreadSocketServer.hpp"

namespace kestrin::net {

// The message for a request refused before it reached the client: the status that answers it.
class RequestRefusal : public rt::Object {
public:
    RequestRefusal(int code, const char* text) : code(code), text(text) {}
    int code;
    const char* text;
};

class BaseWebServer : public ThreadSocketServer {
    RT_CLASS(BaseWebServer)
public:
    BaseWebServer(rt::String host, int port);

    int maxHeaderCount = 100;  // header lines a request may have; more answer 431 (0: no bound)

    // The framing: nothing until a whole request is buffered.
    std::optional<ClientMessageResult> cutRequest(const rt::Dynamic& client, rt::Bytes& buf, int pos, int len);
    void dispatch(const rt::Dynamic& client, const rt::Dynamic& msg);
    // On the socket thread: what the connection's client can answer without the worker.
    bool answerAtOnce(const rt::Dynamic& client, const rt::Dynamic& msg);
};

}  // namespace kestrin::net
