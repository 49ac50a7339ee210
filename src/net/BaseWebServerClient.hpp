#pragma once
// The response side of one HTTP connection: the request being answered, its status, headers and
// buffered body, and the writes that send them.
#include <ctime>

#include "net/HTTPRequest.hpp"
#include "net/ResponseBody.hpp"
#include "runtime/net/Socket.hpp"

namespace kestrin::net {

struct ResponseCode {
    int code = 0;
    rt::String text;
};

class BaseWebServerClient : public rt::Object {
    RT_CLASS(BaseWebServerClient)
public:
    // How long a write to a connection no server watches waits for room.
    static constexpr double kWriteTimeoutSeconds = 10;

    // The most body a response buffers before it is sent (0: no bound); a write past it fails.
    static constexpr double kDefaultMaxBufferedBytes = 64 << 20;

    explicit BaseWebServerClient(rt::Ref<rt::Socket> socket);

    rt::Ref<rt::StringMap> mime;
    rt::Ref<rt::Socket> socket;
    rt::Ref<rt::Output> output;
    rt::Ref<ResponseBody> bufferOutput;
    ResponseCode responseCode;
    rt::Ref<rt::StringMap> responseHeaders;
    rt::Ref<HTTPRequest> request;
    double maxBufferedBytes = kDefaultMaxBufferedBytes;
    // The framing's memory of the request still arriving at the front of the connection's
    // buffer: how much of it holds no end of head, and its whole length once the head is in.
    struct Arriving {
        size_t scanned = 0;
        size_t whole = 0;
    } arriving;

    rt::Ref<HTTPRequest> readRequest(const rt::Ref<rt::Bytes>& buf, int pos, int len);
    // Starts a new response (200 "OK", fresh headers, empty body) for the request.
    virtual void processRequest(const rt::Ref<HTTPRequest>& request, const rt::String& root);
    // On the socket thread that read the request, none of the connection's earlier ones pending:
    // answers it there and then when that needs no Lua (true), else leaves it for the worker.
    virtual bool answerAtOnce(const rt::Ref<HTTPRequest>&) { return false; }
    // {"Date": now}.
    virtual rt::Ref<rt::StringMap> createResponseHeaders();

    rt::String getFileContentType(const rt::String& path) const;
    // Names must be HTTP tokens; CR, LF and NUL are refused in names and values ("Invalid header").
    void setHeader(const rt::String& name, const rt::String& value);
    void writeString(const rt::String& text);
    void setRedirect(const rt::String& url);
    // Replaces the response with a plain-text error: "Error: <code>\r\nStatus: <text>\r\n[Message: m]".
    void setError(int code, const rt::String& text, const rt::String& message);
    rt::Ref<HTTPRequest> getRequest() const { return request; }

    // Sends the status line, the headers with "Content-Length" and the buffered body.
    void finalize();
    void sendHeaders();
    // The status line and headers followed by the first `length` bytes of the body.
    void sendHead(const uint8_t* bodyStart, size_t length);
    // The status line and headers followed by `length` bytes of the open file `fd` from
    // `offset`; the connection owns the descriptor from now on.
    void sendHeadAndFile(int fd, size_t offset, size_t length);
    // Sends the response with `text` as its whole body.
    void sendData(const rt::String& text);

    // IMF-fixdate, as in "Sun, 06 Nov 1994 08:49:37 GMT".
    static rt::String httpDate(std::time_t when);

    // Whether any byte of the current response went out.
    bool responseStarted() const { return started_; }

private:
    bool started_ = false;
    std::string head() const;
    // The body's length is the response's one framing: a page's own Content-Length in another
    // case, or Transfer-Encoding, would make the client misread it, so they go (traced).
    void frameBody(size_t length);
    void send(std::string_view head, const uint8_t* body, size_t length);
};

}  // namespace kestrin::net
