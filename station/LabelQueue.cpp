/*
 * A queue of labels shared between threads. Push and Close change it under Lock and wake waiters
 * on Wake, and Take pops the oldest label, waiting first if asked.
 */
#include "station/LabelQueue.h"

#include <chrono>

namespace {
// How often a waiting port looks at the close signals.
constexpr int SignalLookMs = 50;
} // namespace

void TLabelQueue::Push(const std::string& line) {
    // "  A17\r\n" becomes "A17", and a line of blanks only is dropped.
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return;
    const auto last = line.find_last_not_of(" \t\r\n");
    std::lock_guard<std::mutex> lock(Lock);
    Labels.push_back(line.substr(first, last - first + 1));
    Wake.notify_all();
}

void TLabelQueue::Close() {
    std::lock_guard<std::mutex> lock(Lock);
    Ended = true;
    Wake.notify_all();
}

std::optional<std::string> TLabelQueue::Take(bool wait, const std::atomic<int>& interrupted,
                                             const std::function<void(const std::string&)>& show) {
    std::unique_lock<std::mutex> lock(Lock);
    bool shown = false;
    // The wait wakes at least every SignalLookMs, since interrupted can turn non-zero without Wake
    // being notified.
    while (wait && Labels.empty() && !Ended && interrupted.load() == 0) {
        if (!shown && show) {
            shown = true;
            // The lock is dropped while show runs, so Push and Close on other threads are not held
            // up. The loop then checks the conditions again.
            lock.unlock();
            show(WaitingForLabelText);
            lock.lock();
            continue;
        }
        Wake.wait_for(lock, std::chrono::milliseconds(SignalLookMs));
    }
    // When waiting, an interrupt wins even over a label already queued. Without wait, interrupted
    // is not looked at.
    if (Labels.empty() || (wait && interrupted.load() != 0))
        return std::nullopt;
    std::string label = std::move(Labels.front());
    Labels.pop_front();
    return label;
}

std::vector<std::string> TLabelQueue::Waiting() const {
    std::lock_guard<std::mutex> lock(Lock);
    return std::vector<std::string>(Labels.begin(), Labels.end());
}
