#pragma once
// A name service for this test binary (its getaddrinfo takes the C library's place): names under
// ".held" wait while the service holds them, then read as 127.0.0.1; other names go to the C
// library.
#include <chrono>

namespace held_names {

void hold();  // look-ups of held names from now on wait
void answer();  // the waiting ones answer, and later ones at once
// Waits until `count` look-ups wait in the service; false when `within` passed first.
bool waitForWaiting(int count, std::chrono::milliseconds within);
int waiting();
int asked();  // look-ups of held names that reached the service

}  // namespace held_names
