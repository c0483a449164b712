/*
 * Serializes turns by ticket under one mutex: Draw numbers callers, and Wait blocks until Next
 * equals the ticket or interrupted is set.
 */
#include "station/TakeTurns.h"

#include <chrono>

namespace {
// How often a waiter looks at the close signals.
constexpr int SignalLookMs = 50;
} // namespace

std::uint64_t TTakeTurns::Draw() {
    std::lock_guard<std::mutex> lock(Lock);
    return Drawn++;
}

void TTakeTurns::Wait(std::uint64_t ticket, const std::atomic<int>& interrupted) {
    std::unique_lock<std::mutex> lock(Lock);
    while (Next != ticket && interrupted.load() == 0)
        Wake.wait_for(lock, std::chrono::milliseconds(SignalLookMs));
}

void TTakeTurns::Done(std::uint64_t ticket) {
    std::lock_guard<std::mutex> lock(Lock);
    Ended.insert(ticket);
    // With Next 2 and Ended {3}, Done(2) erases 2, then 3, so Next becomes 4.
    while (Ended.erase(Next) != 0)
        ++Next;
    Wake.notify_all();
}
