/*
 * Runs one port's update on its own thread and reports it through the post callback. The
 * constructor posts Taken on the caller's thread. The thread then waits its turn, asks the job for
 * the update, and either refuses it or runs a TUpdateSequence whose display posts line, progress
 * and retry events. When the sequence ends, Outcome is filled and display.Finish posts the
 * finished event before Done is set.
 */
#include "station/StationPort.h"

#include "serial/PortDiagnosis.h"
#include "station/AdapterColumn.h"
#include "station/PortOutcome.h"
#include "updater/UpdateExitCode.h"

#include <atomic>
#include <utility>

// Gives each port the same request and the same shared snapshot of files, ignoring the port name
// and the wait display.
TPortUpdateMaker SameUpdate(const TUpdaterRequest& request, std::shared_ptr<const TUpdateSnapshot> files) {
    return [request, files = std::move(files)](const std::string&, const TPortWaitShow&) {
        TPortUpdate update;
        update.Request = request;
        update.Files = files;
        return update;
    };
}

TStationPort::TStationPort(const std::string& port, const TStationJob& job, TPortDisplay::TPost post,
                           const std::atomic<int>& interrupted)
    : Path(port), Interrupted(interrupted) {
    // Taken on the caller's thread, so that the rows stand in the order the ports were taken.
    TPortRow row;
    row.Port = Path;
    row.Name = PortShortName(Path);
    row.Taken = std::chrono::steady_clock::now();
    row.Line = "INIT";
    if (job.DescribeAdapter) {
        Outcome.Adapter = job.DescribeAdapter(Path);
        row.Adapter = AdapterColumn(Outcome.Adapter);
    }
    // Drawn here on the caller's thread, so tickets are drawn in the order the ports are taken.
    const std::uint64_t ticket = job.Turns ? job.Turns->Draw() : 0;
    TStationEvent taken;
    taken.Kind = TStationEventKind::Taken;
    taken.Row = row;
    post(taken);
    // The row is copied into the thread because the constructor's local is gone once it returns.
    Thread = std::thread([this, job, ticket, row, post = std::move(post)] { Run(job, ticket, row, post); });
}

TStationPort::~TStationPort() {
    if (Thread.joinable())
        Thread.join();
}

void TStationPort::Refuse(const TPortUpdate& update, TPortRow row, const TPortDisplay::TPost& post) {
    Outcome.Started = Outcome.Ended = std::chrono::system_clock::now();
    row.Result = ResultError;
    row.Reason = "INIT " + update.Refusal;
    // Nothing was written: the project's phase is the one that could not be done.
    row.ExitCode = Interrupted.load() != 0 ? ExitSignalBase + Interrupted.load() : ExitProjectFailed;
    row.Elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - row.Taken).count();
    Outcome.Row = row;
    TStationEvent finished;
    finished.Kind = TStationEventKind::Finished;
    finished.Row = row;
    finished.Result = Outcome;
    post(finished);
    // Set last, with release order, once the finished event has been posted.
    Done.store(true, std::memory_order_release);
}

void TStationPort::Run(const TStationJob& job, std::uint64_t ticket, TPortRow row,
                       const TPortDisplay::TPost& post) {
    TPortUpdate update;
    {
        // Only the wait and UpdateFor run inside the turn; Done hands the turn to the next ticket
        // before anything is opened. The show callback posts the row with its waiting state as a
        // Line event.
        if (job.Turns)
            job.Turns->Wait(ticket, Interrupted);
        const TPortWaitShow show = [&row, &post](const std::string& state) {
            TStationEvent waiting;
            waiting.Kind = TStationEventKind::Line;
            waiting.Row = row;
            waiting.Row.State = state;
            post(waiting);
        };
        if (job.UpdateFor)
            update = job.UpdateFor(Path, show);
        if (job.Turns)
            job.Turns->Done(ticket);
    }
    update.Request.PortName = Path;
    row.Label = update.Label;
    row.Address = update.Address;
    // A refusal ends the port before the sequence is built: Refuse posts an INIT error as the
    // finished event.
    if (!update.Refusal.empty()) {
        Refuse(update, row, post);
        return;
    }
    // A Line event with an empty State, which the text output prints as the converter's label and
    // address.
    if (!row.Label.empty() || !row.Address.empty()) {
        TStationEvent given;
        given.Kind = TStationEventKind::Line;
        given.Row = row;
        post(given);
    }
    Outcome.Started = std::chrono::system_clock::now();

    TUpdateArguments arguments;
    static_cast<TUpdaterRequest&>(arguments) = update.Request;
    arguments.ArgCount = 7;
    TPortDisplay display(row, post, Interrupted, job.Timings.TickMs);
    std::atomic<unsigned long long> lineBytes{0};
    {
        TUpdateSequence sequence(arguments, display, job.Timings);
        if (update.Files) {
            sequence.FirmwareSource = update.Files->FirmwareCopy();
            sequence.ImageSource = update.Files->ImageCopy();
        }
        if (update.OwnImage)
            sequence.ImageSource = update.OwnImage->ImageCopy();
        display.Attach(&sequence);
        // The hooks are set after SetUpWorker, so they replace any it set; the locals they
        // reference outlive the sequence.
        sequence.OnWorkerCreated = [&](Tarm_SER& worker) {
            if (job.SetUpWorker)
                job.SetUpWorker(worker);
            worker.OnFrame = [&lineBytes](bool, const std::string& bytes) { lineBytes += bytes.size(); };
            worker.OnRetry = [&display](bool read, std::uint32_t address, std::int32_t retries) {
                display.ShowRetry(read, address, retries);
            };
        };
        sequence.RunAutoUpdate();
        display.Attach(nullptr);

        Outcome.Arguments = arguments;
        Outcome.Init = sequence.Init;
        Outcome.Firmware = sequence.Firmware;
        Outcome.Project = sequence.Project;
        Outcome.End = sequence.End;
        Outcome.Transfers = sequence.Transfers;
        Outcome.Row = display.Row();
        Outcome.Row.ExitCode = UpdateExitCode(sequence, Interrupted.load());
        Outcome.Ended = std::chrono::system_clock::now();
        Outcome.LineBytes = lineBytes;
        // Only a port not found is diagnosed: from the open's error when there is one, else by
        // probing the path again.
        if (Outcome.End == TSequenceEnd::DeviceNotFound)
            Outcome.PortReason =
                PortReason(sequence.OpenErrorCode() != 0 ? DiagnoseFailedOpen(Path, sequence.OpenErrorCode(),
                                                                              sequence.OpenErrorReason())
                                                         : DiagnosePort(Path));
        TPortRow& r = Outcome.Row;
        // Result and reason follow the exit code alone: ExitUpdated gives OK with no reason, and
        // any other code gives Error with FailureReason for the line that ran last.
        r.Reason = r.ExitCode == ExitUpdated ? std::string() : FailureReason(Outcome, r.Line);
        r.Result = r.ExitCode == ExitUpdated ? ResultOk : ResultError;
        double bytes = 0, seconds = 0;
        for (const TTransferRecord& t : Outcome.Transfers) {
            bytes += t.Bytes;
            seconds += t.Seconds;
        }
        // The rate is taken over all transfers together: 60000 bytes in 40 s and 20000 in 20 s
        // give 80000/60, about 1333 bytes/s. With no transfer time it is 0.
        r.BytesPerSecond = seconds > 0 ? bytes / seconds : 0;
        if (job.OnPortFinished)
            job.OnPortFinished(sequence, Outcome, update);
    } // the worker is stopped and the port closed before the outcome is shown
    display.Finish(Outcome);
    Done.store(true, std::memory_order_release);
}
