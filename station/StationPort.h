#pragma once

#include "record/PlanRecord.h"
#include "station/PortDisplay.h"
#include "station/StationOutput.h"
#include "station/TakeTurns.h"
#include "updater/UpdateSequence.h"
#include "updater/UpdateSnapshot.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

// What one port is given: the update asked for and the files its bytes are taken from.
struct TPortUpdate {
    TUpdaterRequest Request; // options, firmware file and project folder; PortName is set to the port
    // The files taken once for the station; null: the request's files as they stand at each write.
    std::shared_ptr<const TUpdateSnapshot> Files;
    // This port's own image (its plan row's), in a scratch folder of its own that goes with it;
    // null: the image of Files.
    std::shared_ptr<const TUpdateSnapshot> OwnImage;
    std::optional<TPlanRecord> Plan; // the plan row claimed for this converter
    std::string Label;               // the converter's label, scanned; empty when none
    std::string Address;             // the address its row gives it; empty without a plan
    // Not empty: the converter is not written (no frame is sent), and this says why ("plan used up").
    std::string Refusal;
};

// Shows what a port waits for before its update starts ("waiting for a label") on its row.
using TPortWaitShow = std::function<void(const std::string& state)>;

// Makes a port's update on the port's own thread, before anything is sent, the ports' makers one
// at a time in the order the ports were taken. It may wait (for a label); show says so.
using TPortUpdateMaker = std::function<TPortUpdate(const std::string& port, const TPortWaitShow& show)>;

// The same update for every port.
TPortUpdateMaker SameUpdate(const TUpdaterRequest& request, std::shared_ptr<const TUpdateSnapshot> files);

// What every port of a station gets: how its update is made, how it runs, and what happens around it.
struct TStationJob {
    TPortUpdateMaker UpdateFor;
    TUpdateTimings Timings;
    // Worker settings of the station's own (tests shorten the reply waits); may be empty.
    std::function<void(Tarm_SER&)> SetUpWorker;
    // The adapter behind a device path, asked when the port is taken; may be empty.
    std::function<TPortAdapter(const std::string& path)> DescribeAdapter;
    // Called on the port's thread with its finished sequence, its outcome and the update it was
    // given, before the station shows it: the commissioning record's line.
    std::function<void(const TUpdateSequence&, const TPortResult&, const TPortUpdate&)> OnPortFinished;
    // Said after the summary's counts ("plan: 24 of 40 rows done"); may be empty.
    std::function<std::string()> SummaryNote;
    // The makers' turns, shared by the station's ports; set by the station.
    std::shared_ptr<TTakeTurns> Turns;
};

// One port of the station: its own thread runs its own update sequence, with its own worker and
// display, from construction until the sequence ends. Nothing of it is shared with other ports.
class TStationPort {
public:
    // post receives the port's events, from its thread and from its worker's.
    TStationPort(const std::string& port, const TStationJob& job, TPortDisplay::TPost post,
                 const std::atomic<int>& interrupted);
    // Waits for the sequence to end.
    ~TStationPort();
    TStationPort(const TStationPort&) = delete;
    TStationPort& operator=(const TStationPort&) = delete;

    const std::string& Port() const { return Path; }
    bool Finished() const { return Done.load(std::memory_order_acquire); }
    // Valid once Finished.
    const TPortResult& Result() const { return Outcome; }

private:
    void Run(const TStationJob& job, std::uint64_t ticket, TPortRow row, const TPortDisplay::TPost& post);
    void Refuse(const TPortUpdate& update, TPortRow row, const TPortDisplay::TPost& post);

    std::string Path;
    const std::atomic<int>& Interrupted;
    TPortResult Outcome;
    std::atomic<bool> Done{false};
    std::thread Thread;
};
