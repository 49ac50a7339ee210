/*
 * Networking test helpers built on the openssl command line and POSIX sockets. TestPki::get makes
 * a temporary CA and a set of leaf certificates once per process, and removes the directory at
 * exit; tlsListener serves the localhost leaf from it. freePort and canConnect pick a loopback
 * port and probe it, and OpensslServer uses them to start an openssl s_server child and wait until
 * that child accepts. If the child cannot be spawned, pid_ stays -1 and ready_ stays false.
 */
#include "support/NetTestSupport.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/net/Certificate.hpp"
#include "runtime/net/Key.hpp"

// The spawned openssl child gets the test process's own environment.
extern char** environ;

namespace nettest {

namespace {

sockaddr_in loopback(int port) {
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(uint16_t(port));
    return sa;
}

// A fresh socket is used for each probe; a refused connect gives false.
bool canConnect(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = loopback(port);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

void run(const std::string& command) {
    // The command's output is discarded, and a nonzero status throws an exception naming the
    // command, so a failed PKI step stops the tests.
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// Makes a P-256 key and CSR, writes the SAN and CA:FALSE extension file, and signs a two-day
// certificate with the CA. The -CAcreateserial option writes ca.srl, the serial file that
// makeExpiredLeaf's config then names, so leaves must come first.
void makeLeaf(const std::string& dir, const std::string& name, const std::string& cn, const std::string& altNames) {
    const std::string base = dir + "/" + name;
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + base + ".key -out " + base +
        ".csr -subj /CN=" + cn);
    std::ofstream(base + ".ext") << "subjectAltName=" << altNames << "\nbasicConstraints=CA:FALSE\n";
    run("openssl x509 -req -in " + base + ".csr -CA " + dir + "/ca.pem -CAkey " + dir +
        "/ca.key -CAcreateserial -out " + base + ".pem -days 2 -extfile " + base + ".ext");
}

// A leaf for "localhost" signed by the CA whose validity ended years ago.
void makeExpiredLeaf(const std::string& dir) {
    const std::string base = dir + "/expired";
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + base + ".key -out " + base +
        ".csr -subj /CN=localhost");
    std::ofstream(base + ".ext") << "subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n";
    // openssl ca needs an existing database file, so an empty index.txt is created.
    std::ofstream(dir + "/index.txt");
    std::ofstream(dir + "/ca.cnf") << "[ca]\ndefault_ca = test\n[test]\ndatabase = " << dir
                                   << "/index.txt\nnew_certs_dir = " << dir << "\nserial = " << dir
                                   << "/ca.srl\ndefault_md = sha256\npolicy = any\n[any]\ncommonName = supplied\n";
    // openssl ca is used here because it takes explicit start and end dates, placing the whole
    // validity window in the past.
    run("openssl ca -batch -config " + dir + "/ca.cnf -cert " + dir + "/ca.pem -keyfile " + dir + "/ca.key -in " +
        base + ".csr -out " + base + ".pem -startdate 20200101000000Z -enddate 20200102000000Z -notext -extfile " +
        base + ".ext");
}

TestPki makePki() {
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the new directory's path.
    char tmpl[] = "/tmp/kestrin-net-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp");
    TestPki p;
    p.dir = tmpl;
    // The CA is self-signed, with CA:TRUE and keyCertSign marked critical, so that it can sign the
    // leaves.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + p.dir + "/ca.key -out " +
        p.dir + "/ca.pem -days 2 -subj '/CN=Kestrin Test CA'" +
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
    makeLeaf(p.dir, "server", "localhost", "DNS:localhost");
    makeLeaf(p.dir, "other", "other.test", "DNS:other.test");
    makeLeaf(p.dir, "ip", "Kestrin-IP-server", "IP:127.0.0.1");
    makeLeaf(p.dir, "otherip", "127.0.0.1", "IP:127.0.0.2,DNS:127.0.0.1");
    makeExpiredLeaf(p.dir);
    // A self-signed localhost certificate that does not chain to the test CA.
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + p.dir +
        "/self.key -out " + p.dir + "/self.pem -days 2 -subj /CN=localhost -addext subjectAltName=DNS:localhost");
    p.caPem = p.dir + "/ca.pem";
    p.serverPem = p.dir + "/server.pem";
    p.serverKey = p.dir + "/server.key";
    p.otherPem = p.dir + "/other.pem";
    p.otherKey = p.dir + "/other.key";
    p.ipPem = p.dir + "/ip.pem";
    p.ipKey = p.dir + "/ip.key";
    p.otherIpPem = p.dir + "/otherip.pem";
    p.otherIpKey = p.dir + "/otherip.key";
    p.expiredPem = p.dir + "/expired.pem";
    p.expiredKey = p.dir + "/expired.key";
    p.selfSignedPem = p.dir + "/self.pem";
    p.selfSignedKey = p.dir + "/self.key";
    return p;
}

}  // namespace

int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding to port 0 lets the kernel choose a port, which is read back before the socket is
    // closed; it can in principle be taken again before the caller uses it.
    sockaddr_in sa = loopback(0);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

rt::Dynamic thrownValue(const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        // The thrown value is returned; a null Dynamic means fn returned without throwing.
        return rt::currentExceptionValue();
    }
    return rt::Dynamic();
}

const TestPki& TestPki::get() {
    struct RemovedAtExit {
        std::string dir;
        ~RemovedAtExit() { std::filesystem::remove_all(dir); }
    };
    // Function-local statics build the PKI on the first call only. The cleanup object is built
    // after it, so it is destroyed first at exit and removes the directory.
    static const TestPki pki = makePki();
    static const RemovedAtExit cleanup{pki.dir};
    return pki;
}

std::string readFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

rt::Ref<rt::SslSocket> tlsListener() {
    const TestPki& pki = TestPki::get();
    auto listener = rt::make<rt::SslSocket>();
    listener->setCertificate(rt::Certificate::loadFile(rt::String(pki.serverPem)),
                             rt::Key::loadFile(rt::String(pki.serverKey), false, rt::String()));
    listener->bind(rt::Dynamic(rt::String("127.0.0.1")), 0);
    // The listener is bound to an ephemeral loopback port with a backlog of 4; callers read the
    // port from it.
    listener->listen(4);
    listener->setTimeout(5);
    return listener;
}

OpensslServer::OpensslServer(const std::string& certFile, const std::string& keyFile,
                             const std::vector<std::string>& more, const std::string& mode)
    : port_(freePort()) {
    std::string accept = "127.0.0.1:" + std::to_string(port_);
    std::vector<std::string> args = {"openssl", "s_server", "-quiet", mode,   "-accept",
                                     accept,    "-cert",    certFile, "-key", keyFile};
    args.insert(args.end(), more.begin(), more.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to /dev/null, so s_server output does not mix with the test
    // log.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The port is polled every 50 ms for up to 10 seconds. If it never accepts, ready_ stays false
    // while the child may still be running.
    while (pid_ > 0 && !ready_ && std::chrono::steady_clock::now() < deadline) {
        ready_ = canConnect(port_);
        if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

OpensslServer::~OpensslServer() {
    // The child is sent SIGTERM and then reaped, so no openssl process outlives the server object.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

}  // namespace nettest
