#pragma once
// A TLS socket over mbed TLS ("sys.ssl.Socket"), client or server. A client's connect sends the
// host name (or the one given to setHostname) as server name and, in blocking mode, completes
// the handshake, verifying the peer's chain against the system trust roots (or setCA's) and the
// name; an IP literal is sent as no server name and matched against the certificate's
// iPAddress names. Verification is off only when `verifyCert` is set to false. A server takes its identity
// from setCertificate and addSNICertificate; the sockets it accepts are plain sys.ssl.Socket
// objects whose handshake runs at their first read or write (or an explicit handshake()).
// One TLS operation runs at a time per socket; shutdown and close from another thread wake it.
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <mbedtls/ssl.h>

#include "runtime/net/Socket.hpp"
#include "runtime/net/TlsConfig.hpp"

namespace rt {

class SslSocket : public Socket {
    RT_CLASS(SslSocket)
public:
    SslSocket();
    ~SslSocket() override;

    Dynamic verifyCert;  // null: verify (clients) / do not ask for client certificates (servers)
    // The lock of verifyCert and the other settings, for a use by name on another thread.
    std::unique_lock<std::mutex> holdSettings() const { return std::unique_lock<std::mutex>(configLock_); }

    void connect(const Dynamic& host, int port) override;
    // Secures a stream that is already connected in the clear (through Socket::connect, say after
    // asking a proxy for a tunnel): the handshake as a client of `peerName`, which is also the name
    // the certificate must carry unless setHostname gave another.
    void secureStream(const String& peerName);
    Ref<Socket> accept() override;
    void close() override;
    void handshake();
    void setCA(const Ref<Certificate>& ca);
    void setHostname(const String& name);
    void setCertificate(const Ref<Certificate>& cert, const Ref<Key>& key);
    // For a server: the identity used when `match(serverName)` is true for the name a client asks for.
    void addSNICertificate(const Dynamic& match, const Ref<Certificate>& cert, const Ref<Key>& key);
    Ref<Certificate> peerCertificate();

    int receive(uint8_t* buffer, int length) override;
    int send(const uint8_t* buffer, int length) override;
    bool hasBufferedInput() override;

private:
    friend struct detail::Maker;
    SslSocket(AcceptedTag, int acceptedFd, std::shared_ptr<net::TlsConfig> config);
    net::TlsSettings settingsLocked(bool server) const;
    void startSessionLocked(std::shared_ptr<net::TlsConfig> config, const String& serverName);
    void handshakeLocked();
    [[noreturn]] void throwTransportFailure(int rc) const;
    // Whether part of a record has been read and the rest is still due.
    bool insideRecord() const;
    static int bioSend(void* self, const unsigned char* buffer, size_t length);
    static int bioReceive(void* self, unsigned char* buffer, size_t length);
    static int verifyPeer(void* self, mbedtls_x509_crt* cert, int depth, uint32_t* flags);

    std::mutex ioLock_;  // mbed TLS allows one operation at a time on a session
    mbedtls_ssl_context ssl_;
    bool sessionReady_ = false;
    bool handshakeDone_ = false;
    bool noWait_ = false;  // the close alert is sent without waiting
    net::IoResult lastIo_;
    std::vector<uint8_t> expectedAddress_;  // the server's address, when connected to by one
    std::shared_ptr<net::TlsConfig> session_;  // the configuration ssl_ was made from
    std::shared_ptr<net::TlsConfig> serverConfig_;  // a listener's, made at the first accept

    // Setters and accept run on any thread; the settings and the listener's configuration are
    // read and changed under this lock.
    mutable std::mutex configLock_;
    Ref<Certificate> ca_;
    String hostname_;
    std::optional<net::TlsIdentity> own_;
    std::vector<net::TlsIdentity> sni_;
};

}  // namespace rt
