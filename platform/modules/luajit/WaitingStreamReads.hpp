#pragma once
// The io library's read formats, read here from a stream whose reads may wait for a writer (a
// pipe, a terminal, standard input, or a stream of the bridge's own): each refill of the stream
// is waited for first, in poll for a descriptor, so a read that gets part of what it asked for
// and then nothing ends with the stop as a read of nothing does. What they read lands in C++
// strings, never in a buffer of the VM's, which another thread may use while this one waits.
// A stop throws from a descriptor's wait, and reads as the end in a stream of the bridge's own
// (noted in pipeWaitStopped()).
#include <cstddef>
#include <cstdio>
#include <string>

namespace luajit {

// One line onto `line`, its newline kept when `keep`; false at the end with nothing read.
bool readLineWaiting(std::FILE* f, std::string& line, bool keep);
// Up to `count` bytes onto `into` (fewer at the end); false when none came.
bool readCountWaiting(std::FILE* f, std::string& into, size_t count);
// Everything up to the end onto `into`.
void readAllWaiting(std::FILE* f, std::string& into);
// False at the end; the byte looked at stays for the next read.
bool moreToReadWaiting(std::FILE* f);
// A number as the library reads it (fscanf's "%lf"); false when none.
bool readNumberWaiting(std::FILE* f, double& number);

}  // namespace luajit
