/*
 * Adds TLS through mbed TLS on top of the plain socket: the base class makes the TCP connection,
 * then a session is set up whose bio callbacks move bytes through the socket descriptor with the
 * socket's blocking mode and time limit. The settings (CA, own identity, SNI identities, hostname,
 * verifyCert) are read under configLock_ and copied into a TlsConfig, one per client session or
 * one shared server config that accept reuses until a setter drops it. Session state and lastIo_
 * are kept under ioLock_. Every handshake, read and write first finishes the handshake, and each
 * library call records the last transport result in lastIo_, so that failures map to Eof, Blocked,
 * socket closed or a text error.
 */
#include "runtime/net/SslSocket.hpp"

#include <mbedtls/net_sockets.h>
#include <mbedtls/version.h>

#include "runtime/core/ClassBuilder.hpp"
#include "runtime/core/Error.hpp"
#include "runtime/net/CertificateAddress.hpp"
#include "runtime/net/Host.hpp"
#include "runtime/net/NetErrors.hpp"
#include "runtime/net/TlsErrors.hpp"

namespace rt {

namespace {
// The library asks to be called again; whether to retry at once or fail is decided at each call
// site from lastIo_.
bool isRetry(int rc) { return rc == MBEDTLS_ERR_SSL_WANT_READ || rc == MBEDTLS_ERR_SSL_WANT_WRITE; }
}  // namespace

SslSocket::SslSocket() { mbedtls_ssl_init(&ssl_); }

// Sets up the server session at once, with no server name; the handshake itself runs on the first
// handshake, read or write call.
SslSocket::SslSocket(AcceptedTag tag, int acceptedFd, std::shared_ptr<net::TlsConfig> config)
    : Socket(tag, acceptedFd) {
    mbedtls_ssl_init(&ssl_);
    std::lock_guard<std::mutex> g(ioLock_);
    startSessionLocked(std::move(config), String());
}

SslSocket::~SslSocket() { mbedtls_ssl_free(&ssl_); }

net::TlsSettings SslSocket::settingsLocked(bool server) const {
    net::TlsSettings s;
    s.server = server;
    // With verifyCert null a client verifies and a server does not; verifying needs a chain from
    // the CA set by setCA, or else the shared defaults.
    bool verify = verifyCert.isNull() ? !server : verifyCert.asBool();
    s.authMode = verify ? MBEDTLS_SSL_VERIFY_REQUIRED : MBEDTLS_SSL_VERIFY_NONE;
    if (verify) s.ca = ca_ ? ca_ : Certificate::sharedDefaults();
    s.own = own_;
    s.sni = sni_;
    return s;
}

void SslSocket::startSessionLocked(std::shared_ptr<net::TlsConfig> config, const String& serverName) {
    // A second session on the same object, as on a reconnect, first frees and re-initialises the
    // old context, since setup needs a fresh one.
    if (sessionReady_) {
        mbedtls_ssl_free(&ssl_);
        mbedtls_ssl_init(&ssl_);
        sessionReady_ = false;
    }
    handshakeDone_ = false;
    session_ = std::move(config);
    expectedAddress_.clear();
    int rc = mbedtls_ssl_setup(&ssl_, session_->get());
    // A name that ipLiteral reads as an address is not handed to the library as a hostname;
    // verifyPeer matches it against the leaf certificate instead.
    const auto address = serverName.isNull() ? std::nullopt : net::ipLiteral(serverName.view());
    if (address) {
        // The library checks names only: the address is checked while the chain is verified.
        expectedAddress_ = *address;
        mbedtls_ssl_set_verify(&ssl_, &SslSocket::verifyPeer, this);
    } else if (rc == 0 && !serverName.isNull()) {
        rc = mbedtls_ssl_set_hostname(&ssl_, serverName.c_str());
    }
    if (rc != 0) throwError(String("TLS session failed: ") + net::tlsErrorText(rc));
    // The bio callbacks get this object as their context and read its blocking mode, time limit
    // and noWait_ on each call.
    mbedtls_ssl_set_bio(&ssl_, this, &SslSocket::bioSend, &SslSocket::bioReceive, nullptr);
    sessionReady_ = true;
}

void SslSocket::connect(const Dynamic& host, int port) {
    connectStream(host, port);
    // A Host gives its host text and anything else is turned into a string; that name is checked
    // against the certificate unless setHostname chose another.
    secureStream(host.as<Host>() ? host.as<Host>()->host : rt::toString(host));
}

void SslSocket::secureStream(const String& peerName) {
    try {
        // The settings are copied under configLock_, and that lock is released before ioLock_ is
        // taken, so the two are never held together here.
        std::unique_lock<std::mutex> settingsGuard(configLock_);
        String serverName = hostname_.isNull() ? peerName : hostname_;
        auto config = std::make_shared<net::TlsConfig>(settingsLocked(false));
        settingsGuard.unlock();
        std::lock_guard<std::mutex> g(ioLock_);
        startSessionLocked(std::move(config), serverName);
        // In non-blocking mode the handshake is left to a later handshake, read or write call,
        // which throws Blocked until the exchange can go on.
        if (isBlocking()) handshakeLocked();
    } catch (...) {
        // A connection that cannot be secured is of no use; do not leave it open.
        releaseConnection();
        throw;
    }
}

Ref<Socket> SslSocket::accept() {
    requireOpen();
    std::shared_ptr<net::TlsConfig> config;
    {
        std::lock_guard<std::mutex> g(configLock_);
        // Built once and shared by the sockets accepted after it, until setCA, setCertificate or
        // addSNICertificate drops it.
        if (!serverConfig_) serverConfig_ = std::make_shared<net::TlsConfig>(settingsLocked(true));
        config = serverConfig_;
    }
    // The config was taken before the wait, so settings changed during a long accept do not reach
    // this connection.
    int fd = acceptDescriptor();
    return make<SslSocket>(AcceptedTag{}, fd, std::move(config));
}

void SslSocket::close() {
    if (!isClosed()) {
        // Say goodbye when no other thread is inside the session; never wait for it.
        std::unique_lock<std::mutex> g(ioLock_, std::try_to_lock);
        if (g.owns_lock() && handshakeDone_) {
            // Makes the bio calls non-blocking, so a peer that does not read cannot hold up
            // close_notify.
            noWait_ = true;
            mbedtls_ssl_close_notify(&ssl_);
            noWait_ = false;
        }
    }
    Socket::close();
}

void SslSocket::handshake() {
    requireOpen();
    std::lock_guard<std::mutex> g(ioLock_);
    handshakeLocked();
}

void SslSocket::handshakeLocked() {
    if (!sessionReady_) throwError(String("TLS socket is not connected"));
    // A retry code with Done in lastIo_ means bytes moved and the library wants another call; any
    // other outcome ends the loop with an error.
    while (!handshakeDone_) {
        lastIo_ = {};
        int rc = mbedtls_ssl_handshake(&ssl_);
        if (rc == 0) {
            handshakeDone_ = true;
            break;
        }
        if (isRetry(rc) && lastIo_.status == net::IoStatus::Done) continue;
        // Checked before the library code: whatever code came back for a closed descriptor, the
        // caller gets the socket-closed error.
        if (lastIo_.status == net::IoStatus::Closed) net::throwSocketClosed();
        if (isRetry(rc) || rc == MBEDTLS_ERR_SSL_TIMEOUT) io::throwBlocked();
        if (rc == MBEDTLS_ERR_X509_CERT_VERIFY_FAILED) {
            // The verification details come as newline-separated lines; trailing blanks are
            // trimmed and inner newlines become semicolons to keep the message on one line.
            char info[512] = {};
            mbedtls_x509_crt_verify_info(info, sizeof info, "", mbedtls_ssl_get_verify_result(&ssl_));
            std::string text(info);
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
            for (char& c : text)
                if (c == '\n') c = ';';
            throwError(String("TLS handshake failed: certificate verification failed: ") + text);
        }
        if (lastIo_.status == net::IoStatus::Eof || rc == MBEDTLS_ERR_SSL_CONN_EOF)
            throwError(String("TLS handshake failed: connection closed by the peer"));
        if (lastIo_.status == net::IoStatus::Failed)
            throwError(String("TLS handshake failed: ") + net::systemErrorText(lastIo_.error));
        throwError(String("TLS handshake failed: ") + net::tlsErrorText(rc));
    }
}

bool SslSocket::insideRecord() const {
#if MBEDTLS_VERSION_MAJOR < 3
    // Older library versions expose the bytes still expected of the current record; with newer
    // ones this is always false, so the two record messages are not produced.
    return ssl_.in_left > 0;
#else
    return false;
#endif
}

// Turns a failed read or write into a stream error: first the two record cases, then the transport
// status saved in lastIo_, then the library code.
void SslSocket::throwTransportFailure(int rc) const {
    // The peer's close at a record's end is an end of input; inside one, the data was cut short.
    if (lastIo_.status == net::IoStatus::Eof && insideRecord())
        io::throwCustom(Dynamic(String("TLS record cut short: the peer closed the connection inside it")));
    // What the library says of a head announcing more than its buffer holds blames the caller.
    if (rc == MBEDTLS_ERR_SSL_BAD_INPUT_DATA && insideRecord())
        io::throwCustom(Dynamic(String("TLS record too large: the peer announced more than a record may hold")));
    // The transport's own status wins over the library code, since a closed descriptor or a
    // time-out reaches the library only as a generic code.
    switch (lastIo_.status) {
        case net::IoStatus::Closed:
            net::throwSocketClosed();
        case net::IoStatus::WouldBlock:
        case net::IoStatus::TimedOut:
            io::throwBlocked();
        case net::IoStatus::Eof:
            io::throwEof();
        case net::IoStatus::Failed:
            io::throwCustom(Dynamic(net::systemErrorText(lastIo_.error)));
        case net::IoStatus::Done:
            break;
    }
    // A read returning 0, a close_notify from the peer and a bare end of connection all mean the
    // end of input.
    if (rc == 0 || rc == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY || rc == MBEDTLS_ERR_SSL_CONN_EOF) io::throwEof();
    if (isRetry(rc) || rc == MBEDTLS_ERR_SSL_TIMEOUT) io::throwBlocked();
    io::throwCustom(Dynamic(net::tlsErrorText(rc)));
}

int SslSocket::receive(uint8_t* buffer, int length) {
    requireOpen();
    std::lock_guard<std::mutex> g(ioLock_);
    handshakeLocked();
    for (;;) {
        lastIo_ = {};
        int rc = mbedtls_ssl_read(&ssl_, buffer, size_t(length));
        // Any positive result is a count of plaintext bytes, possibly fewer than length.
        if (rc > 0) return rc;
        // A record that carried no application data: read on.
        if (isRetry(rc) && lastIo_.status == net::IoStatus::Done) continue;
        throwTransportFailure(rc);
    }
}

int SslSocket::send(const uint8_t* buffer, int length) {
    requireOpen();
    std::lock_guard<std::mutex> g(ioLock_);
    handshakeLocked();
    for (;;) {
        lastIo_ = {};
        int rc = mbedtls_ssl_write(&ssl_, buffer, size_t(length));
        if (rc > 0) return rc;
        if (isRetry(rc) && lastIo_.status == net::IoStatus::Done) continue;
        throwTransportFailure(rc);
    }
}

bool SslSocket::hasBufferedInput() {
    // Called from poll sets on other threads: a session busy in another thread counts as having
    // nothing buffered, rather than blocking the poll.
    std::unique_lock<std::mutex> g(ioLock_, std::try_to_lock);
    return g.owns_lock() && sessionReady_ && mbedtls_ssl_get_bytes_avail(&ssl_) > 0;
}

int SslSocket::bioSend(void* self, const unsigned char* buffer, size_t length) {
    auto* s = static_cast<SslSocket*>(self);
    // Blocks only when the socket is blocking and close is not sending its goodbye; each wait is
    // bounded by timeoutMillis, which is already cut to the deadline.
    s->lastIo_ = s->descriptor().send(buffer, length, s->isBlocking() && !s->noWait_, s->timeoutMillis());
    switch (s->lastIo_.status) {
        case net::IoStatus::Done:
            return int(s->lastIo_.count);
        case net::IoStatus::WouldBlock:
            return MBEDTLS_ERR_SSL_WANT_WRITE;
        case net::IoStatus::TimedOut:
            return MBEDTLS_ERR_SSL_TIMEOUT;
        case net::IoStatus::Closed:
            // A closed descriptor reaches the library as a reset; lastIo_ still tells the callers
            // above that it was a close.
            return MBEDTLS_ERR_NET_CONN_RESET;
        case net::IoStatus::Eof:
        case net::IoStatus::Failed:
            break;
    }
    return MBEDTLS_ERR_NET_SEND_FAILED;
}

int SslSocket::bioReceive(void* self, unsigned char* buffer, size_t length) {
    auto* s = static_cast<SslSocket*>(self);
    s->lastIo_ = s->descriptor().receive(buffer, length, s->isBlocking() && !s->noWait_, s->timeoutMillis());
    switch (s->lastIo_.status) {
        case net::IoStatus::Done:
            return int(s->lastIo_.count);
        // Returning 0 tells the library the peer ended the stream.
        case net::IoStatus::Eof:
            return 0;
        case net::IoStatus::WouldBlock:
            return MBEDTLS_ERR_SSL_WANT_READ;
        case net::IoStatus::TimedOut:
            return MBEDTLS_ERR_SSL_TIMEOUT;
        case net::IoStatus::Closed:
            return MBEDTLS_ERR_NET_CONN_RESET;
        case net::IoStatus::Failed:
            break;
    }
    return MBEDTLS_ERR_NET_RECV_FAILED;
}

int SslSocket::verifyPeer(void* self, mbedtls_x509_crt* cert, int depth, uint32_t* flags) {
    auto* s = static_cast<SslSocket*>(self);
    // Only the leaf certificate, at depth 0, is matched against the address; the flag makes
    // verification fail, and returning 0 lets the library report it.
    if (depth == 0 && !net::certificateNamesAddress(*cert, s->expectedAddress_))
        *flags |= MBEDTLS_X509_BADCERT_CN_MISMATCH;
    return 0;
}

void SslSocket::setCA(const Ref<Certificate>& ca) {
    std::lock_guard<std::mutex> g(configLock_);
    ca_ = ca;
    // Dropping the shared server config makes the next accept build one with the new CA; sockets
    // accepted earlier keep theirs.
    serverConfig_ = nullptr;
}

void SslSocket::setHostname(const String& name) {
    std::lock_guard<std::mutex> g(configLock_);
    // The server config is kept: the hostname is read only when a client session is secured.
    hostname_ = name;
}

void SslSocket::setCertificate(const Ref<Certificate>& cert, const Ref<Key>& key) {
    if (!cert || !key) throwError(String("Invalid argument: certificate and key expected"));
    std::lock_guard<std::mutex> g(configLock_);
    own_ = net::TlsIdentity{cert, key, Dynamic()};
    serverConfig_ = nullptr;
}

void SslSocket::addSNICertificate(const Dynamic& match, const Ref<Certificate>& cert, const Ref<Key>& key) {
    if (!match.as<Function>() || !cert || !key)
        throwError(String("Invalid argument: name matcher, certificate and key expected"));
    std::lock_guard<std::mutex> g(configLock_);
    sni_.push_back(net::TlsIdentity{cert, key, match});
    serverConfig_ = nullptr;
}

Ref<Certificate> SslSocket::peerCertificate() {
    std::lock_guard<std::mutex> g(ioLock_);
    // Null until a handshake has completed, and also when the peer sent no certificate or it
    // cannot be parsed.
    if (!handshakeDone_) return nullptr;
    const mbedtls_x509_crt* peer = mbedtls_ssl_get_peer_cert(&ssl_);
    if (!peer || !peer->raw.p) return nullptr;
    Ref<Certificate> c = make<Certificate>();
    // The peer's raw certificate is parsed into a new Certificate object rather than handed out
    // from the session.
    if (mbedtls_x509_crt_parse_der(c->chain(), peer->raw.p, peer->raw.len) != 0) return nullptr;
    return c;
}

RT_REGISTER(SslSocket, "sys.ssl.Socket", [](ClassBuilder<SslSocket>& b) {
    // Its session and settings are used under its locks, as its socket's.
    b.threadUse(rt::ThreadUse::AnyThread);
    b.extends<Socket>()
        .constructor<>()
        .field<&SslSocket::verifyCert>("verifyCert", rt::guardedBy<&SslSocket::holdSettings>)
        .method<&SslSocket::handshake>("handshake")
        .method<&SslSocket::setCA>("setCA(ca)")
        .method<&SslSocket::setHostname>("setHostname(name)")
        .method<&SslSocket::setCertificate>("setCertificate(cert, key)")
        .method<&SslSocket::addSNICertificate>("addSNICertificate(match, cert, key)")
        .method<&SslSocket::peerCertificate>("peerCertificate");
});

}  // namespace rt
