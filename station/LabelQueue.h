#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Labels typed or scanned one a line (a barcode scanner types a line and Enter), each for the next
// converter the station takes. A reader thread pushes them; the ports take them in turn.
class TLabelQueue {
public:
    // A label read; blanks around it are taken off and an empty line is passed over. Any thread.
    void Push(const std::string& line);
    // The input has ended: no label comes any more. Any thread.
    void Close();
    // The next label. With wait, while none is there: shows "waiting for a label" once and waits
    // without a time-out until one comes, the input ends or interrupted turns non-zero (none).
    // Without wait: the label there, else none.
    std::optional<std::string> Take(bool wait, const std::atomic<int>& interrupted,
                                    const std::function<void(const std::string&)>& show);
    // The labels not taken yet, in the order they will be taken. Any thread.
    std::vector<std::string> Waiting() const;

private:
    mutable std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::string> Labels;
    bool Ended = false;
};

// What a port shows while it waits for its label.
constexpr const char* WaitingForLabelText = "waiting for a label";
