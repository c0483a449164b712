/*
 * Runs one TStationPort per port and hands their events to the output from the station's own
 * thread. Port threads call Post, which queues each event and tallies finished ports under Lock.
 * WaitTurn sleeps on Wake, delivering the queue as it fills, until a port finishes, Stop is called
 * or the turn runs out. Run starts its ports and goes straight to End, while Watch also polls the
 * port list and starts what TPortWatch returns; End waits out every port and writes the summary.
 */
#include "station/Station.h"

#include "station/PortOutcome.h"
#include "station/PortWatch.h"
#include "updater/UpdateExitCode.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

TStation::TStation(TStationJob job, TStationOutput& output, const std::atomic<int>& interrupted,
                   TWatchSettings watch)
    : Job(std::move(job)), Output(output), Interrupted(interrupted), Settings(std::move(watch)) {
    // A job without Turns gets a fresh one here, so the ports of this station draw their tickets
    // from one TTakeTurns.
    if (!Job.Turns)
        Job.Turns = std::make_shared<TTakeTurns>();
}

TStation::~TStation() {
    Running.clear(); // each waits for its sequence
}

void TStation::Post(const TStationEvent& event) {
    std::lock_guard<std::mutex> lock(Lock);
    Queue.push_back(event);
    // A port that ended also ends the turn, so that the station joins it.
    if (event.Kind == TStationEventKind::Finished) {
        Tally.Add(event.Row);
        if (KeepRows)
            Done.push_back(event.Row);
        Changed = true;
    }
    Wake.notify_all();
}

void TStation::Deliver() {
    std::vector<TStationEvent> events;
    {
        std::lock_guard<std::mutex> lock(Lock);
        // Swapping empties the queue in one step, so the output runs without the lock and events
        // posted meanwhile wait for the next delivery.
        events.swap(Queue);
    }
    for (const TStationEvent& event : events)
        Output.Event(event);
}

void TStation::Start(const std::string& port) {
    Running.push_back(std::make_unique<TStationPort>(
        port, Job, [this](const TStationEvent& e) { Post(e); }, Interrupted));
}

std::set<std::string> TStation::Reap() {
    std::set<std::string> busy;
    for (auto it = Running.begin(); it != Running.end();) {
        // Erasing destroys the port and joins its thread; the names of those still running go back
        // to the watch as busy.
        if ((*it)->Finished()) {
            it = Running.erase(it);
        } else {
            busy.insert((*it)->Port());
            ++it;
        }
    }
    return busy;
}

void TStation::WaitTurn(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (bool turnOver = false; !turnOver;) {
        {
            std::unique_lock<std::mutex> lock(Lock);
            // Queued events alone wake the wait, get delivered, and the loop goes on; only a
            // finished port or Stop ends the turn early. For example, a 200 ms turn with progress
            // coming in delivers it as it comes and returns after 200 ms.
            Wake.wait_until(lock, until, [this] { return Changed || !Queue.empty(); });
            turnOver = Changed || std::chrono::steady_clock::now() >= until;
            Changed = false;
        }
        Deliver();
    }
    Output.Tick(std::chrono::steady_clock::now());
}

int TStation::End() {
    while (!Running.empty()) {
        Reap();
        if (!Running.empty())
            WaitTurn(Settings.RedrawMs);
    }
    Deliver();
    Output.Tick(std::chrono::steady_clock::now());
    const std::vector<TPortRow> done = Finished();
    TStationTally tally;
    {
        std::lock_guard<std::mutex> lock(Lock);
        tally = Tally;
    }
    // A watch ended by a close signal ends with its code, though no update was running.
    const int signal = Interrupted.load();
    // For example, close signal 2 with every port OK gives ExitSignalBase + 2, since WorseExitCode
    // ranks signals above any update's code.
    const int code = WorseExitCode(tally.ExitCode(), signal != 0 ? ExitSignalBase + signal : 0);
    std::string text = tally.Text();
    if (Job.SummaryNote)
        text += ", " + Job.SummaryNote();
    Output.Summary(done, text, code);
    return code;
}

int TStation::Run(const std::vector<std::string>& ports) {
    for (const std::string& port : ports)
        Start(port);
    return End();
}

int TStation::Watch(const std::vector<std::string>& ports) {
    const std::vector<std::string> present =
        Settings.ListPorts ? Settings.ListPorts() : std::vector<std::string>();
    // The ports given are passed as taken, so the watch does not take them a second time while
    // they stay listed.
    TPortWatch watch(present, ports);
    KeepRows = false; // a bench day of converters: only the summary's counts and failures are kept
    for (const std::string& port : ports)
        Start(port);
    auto nextPoll = std::chrono::steady_clock::now() + std::chrono::milliseconds(Settings.PollMs);
    while (Interrupted.load() == 0 && !StopAsked) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= nextPoll) {
            const std::set<std::string> busy = Reap();
            if (Settings.ListPorts)
                for (const std::string& port : watch.Take(Settings.ListPorts(), busy))
                    Start(port);
            nextPoll = now + std::chrono::milliseconds(Settings.PollMs);
        }
        const auto untilPoll = std::chrono::duration_cast<std::chrono::milliseconds>(
            nextPoll - std::chrono::steady_clock::now());
        // With nothing running there is nothing to redraw, so the wait lasts until the next poll;
        // the floor of 1 ms keeps an overdue poll from giving a zero or negative wait.
        const int turn = Running.empty()
                             ? static_cast<int>(untilPoll.count())
                             : std::min<int>(Settings.RedrawMs, static_cast<int>(untilPoll.count()));
        WaitTurn(std::max(turn, 1));
    }
    return End();
}

void TStation::Stop() {
    // Set before the lock is taken and the turn woken, so the watch loop sees it as soon as
    // WaitTurn returns.
    StopAsked = true;
    std::lock_guard<std::mutex> lock(Lock);
    Changed = true;
    Wake.notify_all();
}

std::vector<TPortRow> TStation::Finished() const {
    std::lock_guard<std::mutex> lock(Lock);
    return Done;
}
