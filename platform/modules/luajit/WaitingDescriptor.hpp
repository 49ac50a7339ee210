#pragma once
// Reads and writes of a non-blocking descriptor under a stream of the bridge's (a pipe to a child,
// a FIFO): each waits for the descriptor outside the VMs the thread holds. A stop reads as the
// end and fails a write (ECANCELED); it is noted in pipeWaitStopped(), for the io function that
// made the call to raise.
#include <sys/types.h>

#include <cstddef>

namespace luajit {

ssize_t readWaiting(int fd, char* into, size_t size);
ssize_t writeWaiting(int fd, const char* from, size_t size);

}  // namespace luajit
