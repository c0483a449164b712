/*
 * Builds the record of a finished update sequence and appends it as one line to a record store.
 * SequenceRecord copies the arguments and context, takes file bytes through RecordedFile only for
 * the phases asked to write, turns each line's code into its status text and converts every
 * transfer. The three RecordSequence overloads all end in the store version: a path is wrapped in
 * a file store, and the overload without either asks ChosenRecordStore.
 */
#include "updater/SequenceRecord.h"

#include "common/FileContract.h"
#include "record/RecordFile.h"
#include "record/RecordPlace.h"
#include "updater/StatusTable.h"
#include "updater/UpdateExitCode.h"

namespace {

// An empty text when the status table has no entry for this line and code.
std::string LineText(TStatusLine line, int code) {
    const TStatusEntry* entry = StatusEntry(line, code);
    return entry ? entry->Text : "";
}

// The bytes a record names: the snapshot's, else those the sequence took as the write began, else the
// file now (a phase that was not reached).
TTakenFile RecordedFile(bool snapshot, const TTakenFile& taken, const TTakenFile& atWrite,
                        const std::string& path) {
    if (snapshot)
        return taken;
    // A take that failed but left a reason is kept as it is, so the record names why instead of
    // reading the file again.
    if (atWrite.Taken || !atWrite.Why.empty())
        return atWrite;
    TTakenFile now;
    // Taken is false, with Why filled, when the file cannot be read now.
    now.Taken = ReadWholeFile(path, now.Bytes, now.Why);
    return now;
}

} // namespace

int SequenceExitCode(const TUpdateSequence& sequence) {
    return UpdateExitCode(sequence, 0);
}

TUpdateRecord SequenceRecord(const TUpdateSequence& sequence, const TRecordContext& context) {
    const TUpdateArguments& a = sequence.Arguments();
    TUpdateRecord r;
    r.Start = context.Start;
    r.End = context.End;
    r.Host = HostName();
    r.User = UserName();
    r.Program = context.Program;
    r.Port = a.PortName;
    r.Adapter = context.Adapter;
    r.PortReason = context.PortReason;
    r.FirmwareFile = a.FirmwareFile;
    r.ProjectFolder = a.ProjectFolder;
    r.FirmwareWrite = a.FirmwareWrite;
    r.FirmwareRead = a.FirmwareRead;
    r.ProjectWrite = a.ProjectWrite;
    r.ProjectRead = a.ProjectRead;
    // Only write phases name file bytes; a read-only run leaves Firmware and Image at their
    // defaults.
    if (r.FirmwareWrite)
        r.Firmware = RecordedFile(context.Snapshot, context.Firmware, sequence.FirmwareTaken, a.FirmwareFile);
    if (r.ProjectWrite)
        r.Image = RecordedFile(context.Snapshot, context.Image, sequence.ImageTaken,
                               a.ProjectFolder + ImageFileName);
    r.InitLine = LineText(TStatusLine::Init, sequence.Init);
    r.FirmwareLine = LineText(TStatusLine::Firmware, sequence.Firmware);
    r.ProjectLine = LineText(TStatusLine::Project, sequence.Project);
    for (const TTransferRecord& t : sequence.Transfers) {
        TRecordTransfer out;
        out.Region = t.Region == FirmwareRegion ? "firmware" : "project";
        out.Direction = t.Read ? "read" : "write";
        out.Blocks = t.Blocks;
        out.Retries = t.Retries;
        out.Bytes = t.Bytes;
        out.Seconds = t.Seconds;
        out.Failed = t.Failed;
        out.GivenUp = t.GivenUp;
        // Only a failed transfer gets its port failure text; others keep an empty Error.
        out.Error = t.Failed ? PortFailureText(t) : "";
        r.Transfers.push_back(out);
    }
    // The exit code is the caller's, so a signal's code can differ from SequenceExitCode.
    r.ExitCode = context.ExitCode;
    r.Label = context.Label;
    r.Plan = context.Plan;
    return r;
}

bool RecordSequence(const TUpdateSequence& sequence, const TRecordContext& context, const std::string& file,
                    std::string& why) {
    TRecordFileStore store(file);
    return RecordSequence(sequence, context, store, why);
}

bool RecordSequence(const TUpdateSequence& sequence, const TRecordContext& context, TRecordStore& store,
                    std::string& why) {
    return store.Append(UpdateRecordLine(SequenceRecord(sequence, context)), why);
}

bool RecordSequence(const TUpdateSequence& sequence, const TRecordContext& context, std::string& why) {
    const std::unique_ptr<TRecordStore> store = ChosenRecordStore("");
    // A null store means neither the environment nor a default gave a place for records.
    if (!store) {
        why = "no folder for it is known (set ZE50321_RECORDS)";
        return false;
    }
    return RecordSequence(sequence, context, *store, why);
}
