/*
 * Holds one descriptor open on /dev/null so that, when the process runs out, closing it frees one
 * slot for accept4; the refused peer is closed at once and the reserve is opened again to take
 * that slot back.
 */
#include "net/DescriptorReserve.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kestrin::net {

namespace {
int openReserve() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }
}  // namespace

DescriptorReserve::DescriptorReserve() : fd_(openReserve()) {}

DescriptorReserve::~DescriptorReserve() {
    if (fd_ >= 0) ::close(fd_);
}

bool DescriptorReserve::exhausted() {
    // Duplicating the reserve asks for a fresh slot without touching the file system; with no
    // reserve held, opening one is the probe instead.
    const int probe = fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : openReserve();
    if (probe >= 0) {
        ::close(probe);
        return false;
    }
    return errno == EMFILE || errno == ENFILE;
}

bool DescriptorReserve::refuseOne(int listening, std::string_view refusal) {
    if (fd_ < 0) fd_ = openReserve();
    if (fd_ < 0) return false;
    ::close(fd_);
    const int peer = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer >= 0) {
        if (!refusal.empty()) (void)::send(peer, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(peer);
    }
    fd_ = openReserve();
    return peer >= 0;
}

}  // namespace kestrin::net
