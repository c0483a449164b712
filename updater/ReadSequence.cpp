/*
 * Drives a Tarm_SER worker that reads converter memory regions into files, and keeps the Init,
 * Firmware and Project status lines the display shows. Open resets the session, starts a worker
 * and waits for its port. Read starts one region read and polls until the display's progress tick
 * stops. Finish may then request a reset. ProgressTick runs from the display's tick and turns the
 * tick off once the worker is idle, which ends AwaitTransfer's loop. Abandon runs whenever the
 * display reports that the user gave up: it stops the worker and removes any half-written file.
 * End records how the session ended.
 */
#include "updater/ReadSequence.h"

#include "common/FileContract.h"
#include "updater/SequenceHelpers.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

TReadSequence::TReadSequence(std::string portName, TUpdateDisplay& display, const TUpdateTimings& timings)
    : PortName(std::move(portName)), Display(display), Delays(timings) {
    // The callback captures this, so the destructor clears it before the sequence goes away.
    Display.OnProgressTick = [this] { ProgressTick(); };
}

TReadSequence::~TReadSequence() {
    Display.OnProgressTick = nullptr;
    WorkerPtr.reset(); // stopped and joined: its file is closed before it is removed
    // A non-empty PendingFile means a read was under way and never recorded.
    if (!PendingFile.empty())
        RemoveSequenceFile(PendingFile);
}

void TReadSequence::Show() {
    Display.ShowStatus(Init, Firmware, Project);
}

// Resets the transfers, the reset flag and the lines, so Open can start a session again. Regions
// not asked for stay PhaseNotUsed.
bool TReadSequence::Open(const std::vector<TRegionId>& regions) {
    Transfers.clear();
    ResetRequested = false;
    Init = InitWaiting;
    Firmware = Project = PhaseNotUsed;
    for (const TRegionId region : regions)
        Line(region) = PhaseWaiting;
    Show();

    WorkerPtr = std::make_unique<Tarm_SER>();
    WorkerPtr->DeviceName = PortName;
    WorkerPtr->PortFactory = PortFactory;
    if (OnWorkerCreated)
        OnWorkerCreated(*WorkerPtr);
    WorkerPtr->Start();
    // The converter's time after the port opened and DTR rose, as before an update; only a port that
    // failed to open ends it early.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Delays.InitWaitMs);
    // Settled means the open was tried, and either the port did not open or the timings allow Init
    // to end as soon as it opens.
    const auto settled = [this] {
        return WorkerPtr->OpenTried && (WorkerPtr->PortOpened == 0 || Delays.InitEndsOnceOpen);
    };
    // An open still under way (a network port's connect and line settings, bounded by the port's
    // own time-outs) is awaited past the deadline: it decides whether the device is found.
    while (!Display.Abandoned() &&
           (!WorkerPtr->OpenTried || (!settled() && std::chrono::steady_clock::now() < deadline)))
        SleepMs(std::min(Delays.TurnMs, Delays.InitWaitMs));
    if (Display.Abandoned()) {
        Abandon();
        return false;
    }
    // Only a positive PortOpened counts as found.
    if (!(WorkerPtr->PortOpened > 0)) {
        Init = InitDeviceNotFound;
        Show();
        End = TSequenceEnd::DeviceNotFound;
        return false;
    }
    Init = InitOk;
    Show();
    return true;
}

// With no worker, the tick turns itself off. Progress is the worker's Address placed between
// StartAddress and EndAddress.
void TReadSequence::ProgressTick() {
    if (!WorkerPtr) {
        Display.EnableProgressTick(false);
        return;
    }
    Display.SetProgress(ProgressPercent(WorkerPtr->Address, WorkerPtr->StartAddress, WorkerPtr->EndAddress));
    Display.ProcessEvents();
    if (WorkerPtr->State == StateIdle)
        Display.EnableProgressTick(false);
}

// Polls until ProgressTick disables the tick. Each change in BlockCount resets the give-up clock.
// If GiveUpMs passes with no new block while the worker is busy, the transfer is abandoned once.
// For example, with 60000 ms and the last block 60 s ago, it gives up. IdleSeen keeps the first
// moment the worker was seen idle, for the duration. The result is false only when the user
// abandoned the session.
bool TReadSequence::AwaitTransfer() {
    IdleSeen.reset();
    GaveUp = false;
    std::int32_t blocks = WorkerPtr->BlockCount;
    auto progressed = std::chrono::steady_clock::now();
    do {
        const auto now = std::chrono::steady_clock::now();
        // GiveUpMs of zero waits forever, and GaveUp stops a second AbandonTransfer.
        if (Delays.GiveUpMs > 0 && !GaveUp && WorkerPtr->State != StateIdle) {
            if (WorkerPtr->BlockCount != blocks) {
                blocks = WorkerPtr->BlockCount;
                progressed = now;
            } else if (now - progressed >= std::chrono::milliseconds(Delays.GiveUpMs)) {
                GaveUp = true;
                WorkerPtr->AbandonTransfer("given up: no block read for " + SecondsText(Delays.GiveUpMs) +
                                           " s");
            }
        }
        if (!IdleSeen && WorkerPtr->State == StateIdle)
            IdleSeen = now;
        Display.ProcessEvents();
        if (Display.Abandoned()) {
            Abandon();
            return false;
        }
        SleepMs(Delays.TurnMs);
    } while (Display.ProgressTickEnabled());
    return true;
}

// Every caller reaches this with a worker in place. The worker is terminated before it is
// released, and then the partial file is removed.
void TReadSequence::Abandon() {
    Display.EnableProgressTick(false);
    WorkerPtr->Terminate();
    WorkerPtr.reset();
    if (!PendingFile.empty()) {
        RemoveSequenceFile(PendingFile);
        PendingFile.clear();
    }
    End = TSequenceEnd::Abandoned;
}

bool TReadSequence::Read(TRegionId region, std::uint32_t length, const std::string& file) {
    int& line = Line(region);
    // A length past the region would read on into whatever follows it.
    const bool fits = length <= RegionOf(region).Size();
    Display.SetProgress(0);
    const auto started = std::chrono::steady_clock::now();
    bool readStarted = false;
    // No worker before Open, nor after the user gave up; no read once the user has given up.
    if (WorkerPtr && Display.Abandoned()) {
        Abandon();
        return false;
    }
    if (fits && WorkerPtr) {
        readStarted = WorkerPtr->StartRegionRead(region, file, static_cast<std::int32_t>(length)) ==
                      TStartResult::Started;
    }
    // A read that did not start marks the line as an error and leaves no transfer record.
    line = readStarted ? PhaseReading : PhaseError;
    Show();
    if (!readStarted)
        return false;
    // Noting the file lets Abandon or the destructor delete it if the read never completes.
    PendingFile = file;
    Display.EnableProgressTick(true);
    if (!AwaitTransfer())
        return false;

    TTransferRecord t;
    t.Region = region;
    t.Read = true;
    t.Blocks = WorkerPtr->BlockCount;
    t.Retries = WorkerPtr->RetryCount;
    // Bytes are counted from the blocks actually read, not from the length asked. For example, 3
    // blocks give 3 × BlockSize.
    t.Bytes = static_cast<std::uint32_t>(t.Blocks) * BlockSize;
    // The time runs up to the first moment the worker was seen idle, or up to now if it never was.
    t.Seconds =
        std::chrono::duration<double>((IdleSeen ? *IdleSeen : std::chrono::steady_clock::now()) - started)
            .count();
    t.Failed = WorkerPtr->TransferFailed;
    t.GivenUp = t.Failed && GaveUp;
    if (t.Failed) {
        t.PortError = WorkerPtr->PortError;
        t.PortErrorReason = WorkerPtr->PortErrorReason;
    }
    Transfers.push_back(t);
    // On success the file stays for the caller. A failed read's file is deleted here.
    PendingFile.clear();
    if (t.Failed) {
        RemoveSequenceFile(file);
        line = PhaseError;
        Show();
        return false;
    }
    return true;
}

void TReadSequence::ShowOutcome(TRegionId region, int code) {
    Line(region) = code;
    Show();
}

void TReadSequence::Finish(bool reset) {
    // No reset is possible without an opened session, whether the device was not found, the
    // session was abandoned, or Open never ran.
    if (End == TSequenceEnd::DeviceNotFound || End == TSequenceEnd::Abandoned || !WorkerPtr)
        return;
    if (reset) {
        // The pause runs before the reset, the same way the update waits.
        Display.Pause(Delays.PauseMs);
        // A give-up during the pause stops here; what was read stays read.
        if (!Display.Abandoned()) {
            WorkerPtr->RequestReset();
            ResetRequested = true;
        }
    }
    // End is set to Finished even when no reset was asked for.
    End = TSequenceEnd::Finished;
}
