/*
 * Keeps a port's row up to date as the updater reports status codes, progress and retries, and
 * posts a snapshot event for each change. Row reads State from another thread, so each change is
 * made under RowLock and the copy is posted after the lock is released. Shown remembers the last
 * code of each of the three lines, so a repeated report posts nothing. Finish replaces the row
 * with the result's row.
 */
#include "station/PortDisplay.h"

#include "updater/StatusTable.h"

#include <utility>

namespace {

// Index 0, 1 and 2 stand for the same line in both arrays and in Shown.
const char* const LineNames[3] = {"INIT", "FIRMWARE", "PROJECT"};
const TStatusLine Lines[3] = {TStatusLine::Init, TStatusLine::Firmware, TStatusLine::Project};

double SecondsSince(std::chrono::steady_clock::time_point then, std::chrono::steady_clock::time_point now) {
    return std::chrono::duration<double>(now - then).count();
}

} // namespace

TPortDisplay::TPortDisplay(TPortRow row, TPost post, const std::atomic<int>& interrupted, int tickMs)
    : Post(std::move(post)), Interrupted(interrupted), Tick(tickMs), State(std::move(row)) {}

TStationEvent TPortDisplay::Snapshot(TStationEventKind kind) {
    TStationEvent event;
    event.Kind = kind;
    // Elapsed is worked out again from Taken on every snapshot.
    State.Elapsed = SecondsSince(State.Taken, std::chrono::steady_clock::now());
    event.Row = State;
    return event;
}

void TPortDisplay::ShowStatus(int init, int firmware, int project) {
    const int codes[3] = {init, firmware, project};
    for (int i = 0; i < 3; ++i) {
        // An unchanged code is skipped. A changed code is remembered even when it posts nothing.
        if (codes[i] == Shown[i])
            continue;
        Shown[i] = codes[i];
        const TStatusEntry* entry = StatusEntry(Lines[i], codes[i]);
        // A phase that has not begun is no news: the row stays on the line that runs.
        if (!entry || (i > 0 && (codes[i] == PhaseWaiting || codes[i] == PhaseNotUsed)))
            continue;
        TStationEvent event;
        {
            std::lock_guard<std::mutex> lock(RowLock);
            State.Line = LineNames[i];
            State.State = entry->Text;
            // Starting a write or a read resets the rate clock and the progress, so the byte rate
            // counts only this transfer.
            if (i > 0 && (codes[i] == PhaseWriting || codes[i] == PhaseReading)) {
                TransferStarted = std::chrono::steady_clock::now();
                State.Percent = 0;
                State.BytesPerSecond = 0;
            }
            event = Snapshot(TStationEventKind::Line);
        }
        // The event is posted outside the lock.
        Post(event);
    }
    // Ticks are polled on every status report, even when no line changed.
    ProcessEvents();
}

void TPortDisplay::SetProgress(int percent) {
    TStationEvent event;
    {
        std::lock_guard<std::mutex> lock(RowLock);
        const auto now = std::chrono::steady_clock::now();
        if (const Tarm_SER* worker = Sequence ? Sequence->Worker() : nullptr) {
            // The subtraction is unsigned: an Address below StartAddress wraps to a large done,
            // which the test below rejects.
            const std::uint32_t done = worker->Address - worker->StartAddress;
            const std::uint32_t total = worker->EndAddress - worker->StartAddress;
            // For example, 65536 bytes done in 4 s gives 16384 bytes per second.
            const double seconds = SecondsSince(TransferStarted, now);
            // The last block takes Address one block past EndAddress; a done beyond that is a
            // transfer that has not set its addresses yet.
            if (total > 0 && done <= total + BlockSize && seconds > 0)
                State.BytesPerSecond = done / seconds;
        }
        // The rate is stored even when the percent is unchanged, but nothing is posted then.
        if (percent == State.Percent)
            return;
        State.Percent = percent;
        event = Snapshot(TStationEventKind::Progress);
    }
    Post(event);
}

void TPortDisplay::EnableProgressTick(bool enabled) {
    Tick.Enable(enabled);
}

void TPortDisplay::ProcessEvents() {
    Tick.Poll(OnProgressTick);
}

void TPortDisplay::ShowRetry(bool read, std::uint32_t address, std::int32_t retries) {
    TStationEvent event;
    {
        std::lock_guard<std::mutex> lock(RowLock);
        // The retry details go only on the event, not into the row.
        event = Snapshot(TStationEventKind::Retry);
    }
    event.Read = read;
    event.Address = address;
    event.Retries = retries;
    Post(event);
}

TPortRow TPortDisplay::Row() {
    std::lock_guard<std::mutex> lock(RowLock);
    return Snapshot(TStationEventKind::Line).Row;
}

void TPortDisplay::Finish(const TPortResult& result) {
    TStationEvent event;
    {
        std::lock_guard<std::mutex> lock(RowLock);
        // The result's row replaces State whole. Elapsed is not worked out again here, as Snapshot
        // would do.
        State = result.Row;
        event.Kind = TStationEventKind::Finished;
        event.Row = State;
    }
    event.Result = result;
    Post(event);
}
