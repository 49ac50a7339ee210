#pragma once
// The HTTP/1.1 client ("Http"). One exchange at a time per object, on the calling thread: it opens
// one connection ("Connection: close"), writes the whole request, reads the whole response and
// closes the connection; every callback runs inside the call. `cancel` is for another thread.
#include <chrono>
#include <mutex>
#include <optional>

#include "net/ChunkDecoder.hpp"
#include "runtime/core/Containers.hpp"
#include "runtime/io/BytesOutput.hpp"
#include "runtime/io/Stream.hpp"
#include "runtime/net/Socket.hpp"
#include "runtime/text/List.hpp"

namespace kestrin::net {

struct HttpUrl;
struct HttpResponseHead;

class Http : public rt::Object {
    RT_CLASS(Http)
public:
    static constexpr size_t kMaxHeadBytes = 64 * 1024;

    explicit Http(rt::String url, rt::String method = rt::String());

    rt::String method;
    rt::String url;
    rt::String responseData;
    bool noShutdown = false;
    double cnxTimeout = 10;
    // Bounds against a server that trickles or never stops; zero or negative: no bound.
    double headTimeout = 30;  // seconds the response head may take from its first byte
    double transferTimeout = 3600;  // seconds the whole exchange may take, from connecting on
    int maxResponseBytes = 256 << 20;  // body bytes `request` keeps in memory
    rt::Ref<rt::StringMap> responseHeaders;
    rt::Dynamic file;  // {param, filename, io, size, mimeType}
    rt::String postData;
    rt::Ref<rt::List> headers = rt::make<rt::List>();  // {header, value}, written front to back
    rt::Ref<rt::List> params = rt::make<rt::List>();  // {param, value}

    // Callbacks (function values; null keeps the default: nothing, or true for progress).
    rt::Dynamic onData;  // (text)
    rt::Dynamic onBytesData;  // (bytes)
    rt::Dynamic onError;  // (message)
    rt::Dynamic onStatus;  // (status)
    rt::Dynamic onResponseProgress;  // (total or null, loaded) -> Bool

    // {host, port} or null: every connection goes through this proxy.
    static rt::Dynamic PROXY;

    rt::Ref<Http> setHeader(const rt::String& header, const rt::String& value);
    rt::Ref<Http> addHeader(const rt::String& header, const rt::String& value);
    rt::Ref<Http> setParameter(const rt::String& param, const rt::String& value);
    rt::Ref<Http> addParameter(const rt::String& param, const rt::String& value);
    rt::Ref<Http> setPostData(const rt::String& data);
    void fileTransfer(const rt::String& param, const rt::String& filename, const rt::Ref<rt::Input>& io, int size,
                      const rt::String& mimeType);

    // One exchange whose body is collected in memory; ends with onData and onBytesData, or onError.
    void request(const rt::Dynamic& post);
    // One exchange whose body goes to `output`; failures go to onError.
    void customRequest(bool post, const rt::Ref<rt::Output>& output, const rt::Ref<rt::Socket>& sock,
                       const rt::String& method);
    // Its steps, for a caller that holds the connection itself: one response read from `sock`
    // into `output` (failures are thrown), and `len` bytes of a chunked body fed to the decoder
    // (false once the body has ended, or with onError("Invalid chunk")). The decoder is the
    // object's own, started afresh at each response head; `pattern` is not read.
    void readHttpResponse(const rt::Ref<rt::Output>& output, const rt::Ref<rt::Socket>& sock);
    bool readChunk(const rt::Dynamic& pattern, const rt::Ref<rt::Output>& output, const rt::Ref<rt::Bytes>& buf,
                   int len);
    // The decoder's place (see ChunkDecoder): data still due in the chunk, or null between chunks,
    // and the bytes of a size line not yet whole (null when none).
    rt::Dynamic get_chunk_size() const;
    void set_chunk_size(const rt::Dynamic& size);
    rt::Ref<rt::Bytes> get_chunk_buf() const;
    void set_chunk_buf(const rt::Ref<rt::Bytes>& bytes);
    // Gives the running exchange's connection up (a connect or name look-up under way too); does
    // nothing between exchanges.
    void cancel();
    // For an owner done with this client (a loader's close): cancels the running exchange, and
    // every later one as it starts.
    void abandon();
    rt::Ref<rt::Socket> get_socket();
    // A socket of the caller's, for cancel() to reach; null or a Socket.
    void set_socket(const rt::Dynamic& socket);

    // Fetches `url` with a GET and returns the body's text; a failure is thrown as its message.
    static rt::String requestUrl(const rt::String& url);

private:
    struct Exchange;
    struct RequestBody;
    class BodyReader;
    void report(const rt::String& message);
    void exchange(Exchange& x, const HttpUrl& target);
    RequestBody requestBody() const;
    std::string requestText(const Exchange& x, const HttpUrl& target, const RequestBody& body, bool throughProxy) const;
    void sendUpload(rt::Socket& sock, const std::string& boundary);
    void readResponse(Exchange& x);
    HttpResponseHead readResponseHead(Exchange& x);

    std::mutex socketLock_;  // `socket` is read by cancel() on another thread
    bool abandoned_ = false;  // under socketLock_
    bool socketIsOurs_ = false;  // under socketLock_: made for the running exchange
    rt::Ref<rt::Socket> socket_;
    bool exchangeRunning_ = false;
    ChunkDecoder chunks_;
    // During request(): the bytes received so far and whether a failure was reported.
    rt::Ref<rt::BytesOutput> collecting_;
    bool failed_ = false;
};

}  // namespace kestrin::net
