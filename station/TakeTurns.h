#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>

// Turns in the order tickets were drawn: the station's ports make their updates (claim their plan
// rows, take their labels) one at a time, in the order the station took them, each on its own
// thread. A close signal lets every waiter through.
class TTakeTurns {
public:
    // The next ticket; drawn on the station's thread as a port is taken.
    std::uint64_t Draw();
    // Waits until every earlier ticket is done, or interrupted turns non-zero.
    void Wait(std::uint64_t ticket, const std::atomic<int>& interrupted);
    // The ticket's turn is over.
    void Done(std::uint64_t ticket);

private:
    std::mutex Lock;
    std::condition_variable Wake;
    std::uint64_t Drawn = 0, Next = 0;
    std::set<std::uint64_t> Ended; // done out of turn (interrupted)
};
