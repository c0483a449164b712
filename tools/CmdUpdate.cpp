/*
 * Runs the update command: it parses the command line, refuses what cannot be used, takes the
 * files once, runs the update sequence and then reports what happened on the terminal, in the
 * commissioning record and optionally as one JSON document. Control passes through
 * ParseUpdateCommandLine, the checks in RunUpdate and Refuse, then TUpdateSequence::RunAutoUpdate,
 * whose worker callbacks count every frame's bytes into lineBytes, trace frames and show retries.
 * After the run the port diagnosis and PrintSummary print, ExitCodeOf folds in any close signal,
 * and the record is written before PrintJson. The exit code must be known before the record, which
 * stores it.
 */
#include "tools/Arguments.h"
#include "tools/Commands.h"
#include "tools/DiagnosisJson.h"
#include "tools/UpdateCommandLine.h"
#include "tools/UpdateTerminal.h"

#include "common/JsonWriter.h"
#include "common/Terminal.h"
#include "common/UpdaterRequest.h"
#include "plant/PlantConninfo.h"
#include "plant/PlantStart.h"
#include "record/RecordPlace.h"
#include "serial/PortAdapter.h"
#include "serial/PortDiagnosis.h"
#include "serial/PortName.h"
#include "updater/CloseSignals.h"
#include "updater/SequenceJson.h"
#include "updater/SequenceRecord.h"
#include "updater/StatusTable.h"
#include "updater/UpdateArguments.h"
#include "updater/UpdateExitCode.h"
#include "updater/UpdateSequence.h"
#include "updater/UpdateSnapshot.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The updater's arguments: DEVICE FW FR PW PR FIRMWARE-FILE PROJECT-FOLDER/.
constexpr std::size_t UpdaterArgumentCount = 7;

// Used both as the JSON document's error and, with a newline added, as the text on standard error.
const char* const NothingToDoText = "Error!!! No update must do into device.";

// With BitsPerCharacter this turns line bytes into a share of the line's capacity: 11520 bytes in
// 1 s are 115200 bits, which is 100%.
constexpr double LineBitsPerSecond = 115200.0;
constexpr double BitsPerCharacter = 10.0; // start bit, 8 data bits, stop bit

// The option words in a line of the help: the word, padded to the column, then its meaning.
std::string OptionLine(const char* word, const std::string& meaning) {
    // The word is padded with spaces to 16 columns and then repeated in quotes before its meaning;
    // "FW" gives two spaces, FW, 14 spaces, then "FW" in quotes.
    return "  " + std::string(word) + std::string(16 - std::string(word).size(), ' ') + "\"" + word + "\" " +
           meaning + "\n";
}

// The first literal is made a std::string so that the following + can join the keyword constants
// and OptionLine results.
std::string Help() {
    return std::string("Usage: ze50321 update [--trace] [--json] [--give-up SECONDS] [--label TEXT]\n"
                       "                      [--records FILE | --no-record] [--plant CONNINFO] ") +
           UpdaterArgumentNames +
           "\n"
           "\n"
           "Updates a converter in its boot mode over a serial line, like Ser_50321_Update with the same\n"
           "seven arguments, and shows the INIT, FIRMWARE and PROJECT lines on the terminal.\n"
           "\n"
           "  DEVICE          serial device path, such as /dev/ttyUSB0\n" +
           OptionLine(FirmwareWriteWord,
                      "writes FIRMWARE-FILE into the firmware region (any other word: no)") +
           OptionLine(FirmwareReadWord, "reads the firmware back and compares it (only with FW)") +
           OptionLine(ProjectWriteWord, "writes PROJECT-FOLDER/bank.bin into the configuration region") +
           OptionLine(ProjectReadWord, "reads the image back and compares it (only with PW)") +
           "  FIRMWARE-FILE   the firmware file, such as MASTER/vod50321.sim\n"
           "  PROJECT-FOLDER/ the folder holding bank.bin, with its final \"/\" (\"bank.bin\" is appended as "
           "is)\n"
           "\n"
           "Keywords are compared without regard to the case of a to z; write " +
           NoWord +
           " for an option not wanted.\n"
           "\n"
           "Options (anywhere before a \"--\"):\n"
           "  --trace         print every frame sent (>) and every reply read (<), and the port's\n"
           "                  notes (a network server that did not confirm a setting, say)\n"
           "  --json          one JSON document on standard output at the end: the three lines' final\n"
           "                  texts, per transfer its blocks, retries, bytes and seconds, the port's\n"
           "                  diagnosis when it did not open, why a command line was refused (exit 4),\n"
           "                  and the exit code; the text goes to stderr\n"
           "  --give-up SECONDS\n"
           "                  give a transfer up when no block was written or read for this long\n"
           "                  (default 60; 0 waits without end): its line shows \"Error\", nothing more\n"
           "                  is sent, and the exit code is that of the failed phase\n"
           "  --label TEXT    the converter's serial number (typed or scanned), kept in the record\n"
           "  --records FILE  append the record's line to FILE (default: $ZE50321_RECORDS, else\n"
           "                  $XDG_DATA_HOME/ze50321/records.jsonl); --no-record: write none\n"
           "  --plant CONNINFO  also send the record's line to a plant (PostgreSQL; default:\n"
           "                  $ZE50321_PLANT); while it cannot be reached the line waits in the file\n"
           "  -h, --help      this text\n"
           "\n"
           "Every update appends one JSON line to the commissioning record (see ze50321 history); a\n"
           "record that cannot be written is a warning and leaves the exit code as it is.\n"
           "Every block the converter did not take, or whose read failed, is shown as it is repeated.\n"
           "Ctrl-C, SIGTERM and SIGHUP give the update up at once: the transfer stops, the read-back file\n"
           "is removed, and the exit code is 128 plus the signal's number.\n"
           "\n"
           "Exit codes:\n"
           "  0    every requested line ended \"OK\"\n"
           "  1    device not found (the serial device did not open)\n"
           "  2    the firmware phase failed (Error, Error After Read or File Firmware not found), or\n"
           "       FIRMWARE-FILE was refused before any frame (missing, empty, larger than the region)\n"
           "  3    the project phase failed (Error, Error After Read or File Project not found), or\n"
           "       bank.bin was refused before any frame (missing, empty, no configuration image)\n"
           "  4    nothing to do (neither FW nor PW) or a command line that cannot be used\n"
           "  130  interrupted by Ctrl-C (129 SIGHUP, 143 SIGTERM)\n";
}

// Always passes three doubles, so a format that uses fewer simply ignores the rest; snprintf cuts
// the text at 159 characters.
std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[160];
    // The formats are this file's own, each using the first one to three numbers.
    // cppcheck-suppress wrongPrintfScanfArgNum
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

// Prints one line per transfer and a total line, summing blocks, retries, bytes and seconds over
// every transfer.
void PrintSummary(TTerminalDisplay& display, const std::vector<TTransferRecord>& transfers,
                  unsigned long long lineBytes) {
    display.Print("Summary:");
    std::int64_t blocks = 0, retries = 0;
    std::uint64_t bytes = 0;
    double seconds = 0;
    for (const auto& t : transfers) {
        const std::string what =
            std::string(t.Region == FirmwareRegion ? "firmware" : "project") + (t.Read ? " read" : " write");
        // The name is padded to 16 columns, the width of "total" plus its spaces in the total
        // line, so that every colon lines up.
        std::string line = "  " + what + std::string(16 - what.size(), ' ') + ": " +
                           std::to_string(t.Blocks) + " blocks, " + std::to_string(t.Retries) + " retries, " +
                           std::to_string(t.Bytes) + " bytes in " + Format("%.2f s", t.Seconds);
        // A rate is printed only for a positive duration, which avoids dividing by zero for a
        // transfer that took no measurable time.
        if (t.Seconds > 0)
            line += Format(", %.0f bytes/s", t.Bytes / t.Seconds);
        // A transfer given up or interrupted carries its own text in PortError; any other failure
        // is described by PortFailureText.
        if (t.GivenUp || t.Interrupted)
            line += ", " + t.PortError;
        else if (t.Failed)
            line += ", ended by a port error: " + PortFailureText(t);
        display.Print(line);
        blocks += t.Blocks;
        retries += t.Retries;
        bytes += t.Bytes;
        seconds += t.Seconds;
    }
    std::string total = "  total           : " + std::to_string(blocks) + " blocks, " +
                        std::to_string(retries) + " retries, " + std::to_string(bytes) + " bytes in " +
                        Format("%.2f s", seconds);
    // For example, 2000 line bytes over 2 s give 2000 × 10 / 2 / 115200 × 100 ≈ 8.7%; lineBytes
    // counts frames in both directions, so it can exceed the transferred bytes.
    if (seconds > 0)
        total +=
            Format(", %.0f bytes/s; line traffic %.0f bytes, %.1f%% of 115200 bit/s", bytes / seconds,
                   static_cast<double>(lineBytes),
                   static_cast<double>(lineBytes) * BitsPerCharacter / seconds / LineBitsPerSecond * 100.0);
    display.Print(total);
}

// The document's lines, transfers and port for a run of the sequence; for a command line that was
// refused (exit 4), the lines as they stood before any run, no transfer, and error saying why.
struct TJsonRun {
    std::string Device;
    // The defaults are the lines as they stand before any run, which is what Refuse writes.
    int Init = InitWaiting;
    int Firmware = PhaseNotUsed;
    int Project = PhaseNotUsed;
    // Null writes an empty transfers array, as for a refused command line.
    const std::vector<TTransferRecord>* Transfers = nullptr;
    unsigned long long LineBytes = 0;
    bool DeviceNotFound = false;
    // Chooses the diagnosis in PrintJson: nonzero uses DiagnoseFailedOpen with OpenReason, zero
    // probes the port with DiagnosePort.
    int OpenError = 0; // the worker's error of the failed open; 0: not known
    std::string OpenReason;
    std::string Error; // empty: null
};

// Writes the members in a fixed order: device, the three line texts, transfers, line_bytes, port,
// error and exit_code. The document goes to standard output and is flushed; with --json the text
// goes to stderr, so standard output holds nothing else.
void PrintJson(const TJsonRun& run, int code) {
    TJsonWriter json;
    json.BeginObject().Member("device", run.Device);
    WriteLineTexts(json, run.Init, run.Firmware, run.Project);
    // A temporary empty vector stands in for a null pointer.
    WriteTransfers(json, run.Transfers ? *run.Transfers : std::vector<TTransferRecord>(), true);
    json.Member("line_bytes", run.LineBytes).Key("port");
    // The port diagnosis is written only when the device was not found; otherwise port is null.
    if (run.DeviceNotFound)
        WriteDiagnosisJson(json, run.OpenError != 0
                                     ? DiagnoseFailedOpen(run.Device, run.OpenError, run.OpenReason)
                                     : DiagnosePort(run.Device));
    else
        json.Null();
    json.Key("error");
    // An empty Error is written as null rather than as an empty string.
    if (run.Error.empty())
        json.Null();
    else
        json.String(run.Error);
    json.Member("exit_code", code).EndObject();
    std::fputs(json.Text().c_str(), stdout);
    std::fflush(stdout);
}

// A command line that cannot be used, or files that must not be written: said on standard error, and
// the document with error saying why when --json was asked for.
int Refuse(bool json, const std::string& device, const std::string& error, const std::string& errorText,
           int code = ExitNothingToDo) {
    // The text always goes to standard error; the JSON document, if asked for, comes from a
    // default TJsonRun, so it shows no transfers and a null port.
    std::fputs(errorText.c_str(), stderr);
    if (json) {
        TJsonRun run;
        run.Device = device;
        run.Error = error;
        PrintJson(run, code);
    }
    return code;
}

int ExitCodeOf(const TUpdateSequence& sequence) {
    // Combines the sequence's own outcome with any received close signal, which yields the
    // 128-plus-signal codes described in the help.
    return UpdateExitCode(sequence, TCloseSignals::Received());
}

} // namespace

// Options marked true take a value; at most seven positional arguments are taken. Conflicts are
// reported through parsed.Refuse and collected into line.Error rather than stopping the parse.
TUpdateCommandLine ParseUpdateCommandLine(const std::vector<std::string>& args) {
    TUpdateCommandLine line;
    TArguments parsed(args,
                      {{"--trace"},
                       {"--json"},
                       {"--give-up", true},
                       {"--records", true},
                       {"--no-record"},
                       {"--plant", true},
                       {"--label", true}},
                      UpdaterArgumentCount);
    line.Help = parsed.Help;
    line.Trace = parsed.Has("--trace");
    line.Json = parsed.Has("--json");
    line.NoRecord = parsed.Has("--no-record");
    line.RecordsFile = parsed.Value("--records").value_or("");
    line.Plant = parsed.Value("--plant").value_or("");
    if (parsed.Has("--plant") && parsed.Has("--no-record"))
        parsed.Refuse("--plant and --no-record exclude each other (the plant keeps the record)");
    line.Label = parsed.Value("--label").value_or("");
    TakeGiveUpSeconds(parsed, line.GiveUpSeconds);
    if (parsed.Has("--records") && parsed.Has("--no-record"))
        parsed.Refuse("--records and --no-record exclude each other");
    // Each of these takes a single value, so a repeat is refused rather than one of the values
    // being picked silently.
    for (const char* once : {"--give-up", "--label", "--records"})
        if (parsed.Count(once) > 1)
            parsed.Refuse(std::string(once) + " is given more than once");
    // The updater's window reads a missing argument as empty text; here a missing project folder
    // would take bank.bin from the current folder. None at all is the help.
    if (!parsed.Positional.empty())
        parsed.NeedPositional(UpdaterArgumentCount, std::string("the seven arguments ") +
                                                        UpdaterArgumentNames + " are needed, " +
                                                        std::to_string(parsed.Positional.size()) + " given");
    // The arguments are parsed even when there is an error, so that a refusal can still name the
    // device in its JSON.
    line.Error = parsed.Error;
    line.Arguments = ParseUpdateArguments(parsed.Positional);
    return line;
}

int RunUpdate(const std::vector<std::string>& args) {
    const TUpdateCommandLine line = ParseUpdateCommandLine(args);
    // Help is answered first, with exit 0, even when the rest of the line has errors.
    if (line.Help) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    const bool json = line.Json;
    const bool trace = line.Trace;
    const double giveUpSeconds = line.GiveUpSeconds;
    const TUpdateArguments& arguments = line.Arguments;
    // The order matters: a usage error is reported before the empty case, and the empty case (no
    // positional arguments) shows the help but still exits 4, like the nothing-to-do case.
    if (!line.Error.empty())
        return Refuse(json, arguments.PortName, line.Error, UsageText("update", line.Error, Help()));
    if (arguments.Mode() == TUpdateMode::Empty)
        return Refuse(json, arguments.PortName, "no arguments", Help());
    if (arguments.Mode() == TUpdateMode::NothingToDo)
        return Refuse(json, arguments.PortName, NothingToDoText, NothingToDoText + std::string("\n"));

    // Lives until RunUpdate returns, for the whole run and report; TCloseSignals::Received() is
    // read by the display and by ExitCodeOf.
    TCloseSignals closeSignals;
    // The files are taken once, before the port is opened: the converter gets these bytes, the
    // read-backs are compared with them and the record names them, whatever happens to the files
    // meanwhile. Files that cannot be written whole are refused before any frame.
    const TUpdateSnapshot snapshot(arguments);
    // The refusal code comes from the snapshot, so a refused firmware file and a refused bank.bin
    // can end with different codes, as the help's codes 2 and 3 describe.
    if (!snapshot.Refusal().empty())
        return Refuse(json, arguments.PortName, snapshot.Refusal(),
                      "ze50321 update: " + snapshot.Refusal() + "\n", snapshot.RefusalCode());
    TRecordContext record;
    record.Snapshot = true;
    record.Firmware = snapshot.Firmware();
    record.Image = snapshot.Image();
    record.Program = "ze50321 update";
    record.Label = line.Label;
    record.Start = std::chrono::system_clock::now();
    // Taken before the sequence opens the port, so that an adapter that drops out during the
    // update is still described.
    record.Adapter = DescribePortAdapter(arguments.PortName); // before the update, while it is there
    TUpdateTimings timings;
    timings.InitEndsOnFailedOpen = true; // a script learns at once that the port did not open
    // Seconds become whole milliseconds: 60 gives 60000 and 2.5 gives 2500, while 0 gives 0, which
    // the help describes as waiting without end.
    timings.GiveUpMs = static_cast<int>(std::lround(giveUpSeconds * 1000.0));
    std::FILE* const text = json ? stderr : stdout;
    TTerminalDisplay display(text, IsTerminal(text), TCloseSignals::Received(), timings.TickMs);
    // Atomic because it is added to from the worker's OnFrame callback and read here after the
    // run.
    std::atomic<unsigned long long> lineBytes{0};
    TUpdateSequence sequence(arguments, display, timings);
    // The sequence sends the snapshot's copies, not the files on disk, so later changes to the
    // files cannot reach the converter.
    sequence.FirmwareSource = snapshot.FirmwareCopy();
    sequence.ImageSource = snapshot.ImageCopy();
    // The callbacks capture display and lineBytes by reference; both live in this function and
    // outlast the sequence's run.
    sequence.OnWorkerCreated = [&](Tarm_SER& worker) {
        worker.OnFrame = [&display, &lineBytes, trace](bool sent, const std::string& bytes) {
            // Counted whether or not --trace is given, so the summary and the JSON always have the
            // line traffic.
            lineBytes += bytes.size();
            if (trace)
                display.Trace(sent, bytes);
        };
        worker.OnRetry = [&display](bool read, std::uint32_t address, std::int32_t retries) {
            display.ShowRetry(read, address, retries);
        };
        if (trace)
            worker.OnPortNote = [&display](const std::string& note) { display.Print("port: " + note); };
    };
    sequence.RunAutoUpdate();
    if (sequence.End == TSequenceEnd::Abandoned)
        display.Print("Interrupted: the transfer was given up and the worker stopped.");
    // A known error code from the failed open gives a diagnosis of that failure; otherwise the
    // port is probed by name. The reason is also kept in the record.
    if (sequence.End == TSequenceEnd::DeviceNotFound) {
        const TPortDiagnosis d =
            sequence.OpenErrorCode() != 0
                ? DiagnoseFailedOpen(arguments.PortName, sequence.OpenErrorCode(), sequence.OpenErrorReason())
                : DiagnosePort(arguments.PortName);
        display.Print(FormatPortDiagnosis(d));
        record.PortReason = PortReason(d);
    }
    // With no transfer, for example when the port never opened, there is nothing to summarize.
    if (!sequence.Transfers.empty())
        PrintSummary(display, sequence.Transfers, lineBytes);
    // A port that failed mid-transfer and has gone since: an adapter pulled out, as a rule.
    const bool portFailed = std::any_of(sequence.Transfers.begin(), sequence.Transfers.end(),
                                        [](const TTransferRecord& t) { return t.Failed && !t.GivenUp; });
    // (A network port says itself that the connection closed.)
    if (portFailed && !IsNetworkPortName(arguments.PortName)) {
        // Only the Missing verdict is reported; a port still present says nothing here.
        const TPortDiagnosis d = DiagnosePort(arguments.PortName);
        if (d.Verdict == TPortVerdict::Missing)
            display.Print("The port " + arguments.PortName + " " + PortReason(d) +
                          " any more: the adapter was unplugged or its driver let it go.");
    }
    // Computed before the record is written, because the record stores it; a failed record leaves
    // it unchanged.
    const int code = ExitCodeOf(sequence);
    if (!line.NoRecord) {
        record.End = std::chrono::system_clock::now();
        record.ExitCode = code;
        // A store already set on the parsed line is used as it is; only without one is a plant or
        // record file chosen.
        std::shared_ptr<TRecordStore> store = line.Store;
        const std::string plant = ChosenPlant(line.Plant);
        if (!store && !plant.empty()) {
            const std::string file = ChosenRecordFile(line.RecordsFile);
            // Every warning passes through WithoutPassword, so the password in the plant's
            // connection string is not printed.
            const auto warn = [plant](const std::string& text) {
                std::fprintf(stderr, "ze50321 update: warning: %s\n", WithoutPassword(text, plant).c_str());
            };
            const TPlantStart plantStart = StartPlant(plant, file);
            if (!plantStart.SyncNote.empty())
                std::fprintf(stderr, "ze50321 update: %s\n",
                             WithoutPassword(plantStart.SyncNote, plant).c_str());
            // The plant store is given the chosen file, where lines wait while the plant cannot be
            // reached.
            store = PlantStore(plantStart, file, warn);
        }
        if (!store)
            store = ChosenRecordStore(line.RecordsFile);
        // This text is printed only when no store was found; RecordSequence can replace it with
        // its own reason.
        std::string why = "no folder for it is known (set ZE50321_RECORDS or give --records FILE)";
        if (!store || !RecordSequence(sequence, record, *store, why))
            std::fprintf(stderr, "ze50321 update: warning: the record was not written: %s\n", why.c_str());
    }
    if (json) {
        TJsonRun run;
        run.Device = arguments.PortName;
        run.Init = sequence.Init;
        run.Firmware = sequence.Firmware;
        run.Project = sequence.Project;
        // Points into the sequence, which lives until this function returns, after PrintJson has
        // used it.
        run.Transfers = &sequence.Transfers;
        run.LineBytes = lineBytes;
        run.DeviceNotFound = sequence.End == TSequenceEnd::DeviceNotFound;
        run.OpenError = sequence.OpenErrorCode();
        run.OpenReason = sequence.OpenErrorReason();
        PrintJson(run, code);
    }
    return code;
}
