/*
 * Holds the shared machinery of every command that reads a converter: the option rules, the help
 * text, parsing, a scratch file for the worker to write into, and TDeviceReader. TDeviceReader
 * wraps a TReadSequence that draws on a TTerminalDisplay. Each time the sequence creates a worker,
 * the constructor wires the worker's trace, port-note and retry callbacks to the display. Callers
 * go through Open, Read, ShowOutcome and Finish. After that, FailureText, SignalExitCode and
 * WriteJsonMembers read the sequence's End and Transfers to explain the outcome.
 */
#include "tools/DeviceRead.h"

#include "common/Utf8Path.h"
#include "tools/Commands.h"
#include "tools/DiagnosisJson.h"
#include "updater/SequenceJson.h"

#include "common/SafeFile.h"
#include "common/Terminal.h"
#include "serial/PortDiagnosis.h"
#include "updater/ReadBackNames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Added to a signal's number to make the exit code. For example, SIGTERM (15) gives 143.
constexpr int ExitSignalBase = 128;
// Bounds the file names tried, suffixes 0 to 999, before the constructor gives up.
constexpr int MaxScratchAttempts = 1000;

// Calls fclose when the owning pointer dies, so Contents closes its file on every return. A null
// pointer is never passed to fclose.
struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Any region other than the firmware one is named "project" in summaries and JSON.
const char* RegionWord(TRegionId region) {
    return region == FirmwareRegion ? "firmware" : "project";
}

} // namespace

std::string DeviceReadOptionsHelp(bool json) {
    std::string text =
        "  --trace         print every frame sent (>) and every reply read (<), and the port's\n"
        "                  notes (a network server that did not confirm a setting, say)\n";
    if (json)
        text += "  --json          one JSON document on standard output at the end; the text goes to\n"
                "                  standard error\n";
    text += "  --give-up SECONDS\n"
            "                  give a read up when no block was read for this long (default 60; 0\n"
            "                  waits without end): its line shows \"Error\"\n"
            "  --reset         end with the reset request, as an update does\n"
            "  -h, --help      this text\n";
    return text;
}

// The true on --give-up marks it as taking a value, as with --device elsewhere. The other three
// options are plain flags.
std::vector<TOptionRule> DeviceReadOptionRules() {
    return {{"--trace"}, {"--json"}, {"--reset"}, {"--give-up", true}};
}

TDeviceReadOptions DeviceReadOptionsOf(TArguments& parsed) {
    TDeviceReadOptions options;
    options.Trace = parsed.Has("--trace");
    options.Json = parsed.Has("--json");
    options.Reset = parsed.Has("--reset");
    TakeGiveUpSeconds(parsed, options.GiveUpSeconds);
    return options;
}

// Tries the names ze50321-read-STAMP-N.b79 for N from 0 upward, creating each one exclusively. A
// name that already exists (EEXIST) moves on to the next N. Any other error stops at once. On
// failure Name stays empty and Why gives the last name tried with strerror's text.
TScratchFile::TScratchFile() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) {
        Why = "cannot create scratch file: no temporary folder: " + ec.message();
        return;
    }
    const std::string stamp = CurrentReadBackStamp();
    // Claimed by creating it exclusively: several reads at once never share one.
    std::string name;
    for (int n = 0; n < MaxScratchAttempts; ++n) {
        name = PathUtf8(folder / Utf8Path("ze50321-read-" + stamp + "-" + std::to_string(n) + ".b79"));
        // Cleared so the check below sees only what this attempt set, not a leftover errno.
        errno = 0;
        if (CreateNewFile(name)) {
            Name = name;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    // After all 1000 names are taken, errno is still EEXIST and the message names the last one,
    // suffix 999.
    Why = "cannot create scratch file " + name + ": " + std::strerror(errno);
}

// Uses the error_code overload, so a file that cannot be removed never throws out of the
// destructor.
TScratchFile::~TScratchFile() {
    std::error_code ec;
    if (!Name.empty())
        std::filesystem::remove(Utf8Path(Name), ec);
}

// Reads in 4096-byte chunks until fread returns nothing. The bytes are cleared only after the open
// succeeds, so a failed open leaves the caller's string as it was. A read error makes the result
// false even though part of the data was appended.
bool TScratchFile::Contents(std::string& bytes) const {
    const TFile file(OpenUtf8File(Name, "rb"));
    if (!file)
        return false;
    bytes.clear();
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.append(chunk, got);
    return !std::ferror(file.get());
}

// Pads to at least six hex digits, so 0x24000 prints as "0x024000". Wider addresses simply grow.
std::string AddressText(std::uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", static_cast<unsigned>(address));
    return text;
}

// Members are built in declaration order: Device, Options, CloseSignals, Display, then Sequence.
// Display therefore exists before Sequence takes it by reference.
TDeviceReader::TDeviceReader(const std::string& device, const TDeviceReadOptions& options, std::FILE* text)
    : Device(device), Options(options),
      Display(text, IsTerminal(text), TCloseSignals::Received(), TUpdateTimings{}.TickMs),
      Sequence(device, Display, [&options] {
          TUpdateTimings t;
          // Rounds seconds to milliseconds: 60 gives 60000 and 0.5 gives 500. Zero disables the
          // give-up, because AwaitTransfer checks for GiveUpMs > 0.
          t.GiveUpMs = static_cast<int>(std::lround(options.GiveUpSeconds * 1000.0));
          return t;
      }()) {
    // Runs for each worker the sequence's Open creates. The frame and port-note hooks are set only
    // with --trace, while retries are always shown. The lambdas capture this, which stays valid
    // because the reader cannot be copied.
    Sequence.OnWorkerCreated = [this](Tarm_SER& worker) {
        if (Options.Trace) {
            worker.OnFrame = [this](bool sent, const std::string& bytes) { Display.Trace(sent, bytes); };
            worker.OnPortNote = [this](const std::string& note) { Display.Print("port: " + note); };
        }
        worker.OnRetry = [this](bool read, std::uint32_t address, std::int32_t retries) {
            Display.ShowRetry(read, address, retries);
        };
    };
}

TDeviceReader::~TDeviceReader() = default;

// When the worker recorded an open error, that error is diagnosed. Otherwise the port is probed
// afresh.
TPortDiagnosis TDeviceReader::Diagnosis() const {
    const int openError = Sequence.OpenErrorCode();
    return openError != 0 ? DiagnoseFailedOpen(Device, openError, Sequence.OpenErrorReason())
                          : DiagnosePort(Device);
}

// On failure it prints either the interruption or the port diagnosis, never both.
bool TDeviceReader::Open(const std::vector<TRegionId>& regions) {
    if (Sequence.Open(regions))
        return true;
    if (Sequence.End == TSequenceEnd::Abandoned)
        Display.Print("Interrupted: the worker was stopped before any read.");
    else
        Display.Print(FormatPortDiagnosis(Diagnosis()));
    return false;
}

bool TDeviceReader::Read(TRegionId region, std::uint32_t length, const TScratchFile& file) {
    const bool read = Sequence.Read(region, length, file.Path());
    if (Sequence.End == TSequenceEnd::Abandoned)
        Display.Print("Interrupted: the read was given up and the worker stopped.");
    return read;
}

// Prints one summary line per transfer. For example, 4 blocks in 0.50 s gives "125.0 ms a block".
// Zero blocks gives 0.0 instead of dividing by zero. With no transfers, nothing is printed.
void TDeviceReader::Finish() {
    Sequence.Finish(Options.Reset);
    if (Sequence.Transfers.empty())
        return;
    Display.Print("Summary:");
    for (const auto& t : Sequence.Transfers) {
        char line[200];
        std::snprintf(
            line, sizeof line, "  %s read: %d blocks, %d retries, %u bytes in %.2f s, %.1f ms a block",
            RegionWord(t.Region), static_cast<int>(t.Blocks), static_cast<int>(t.Retries),
            static_cast<unsigned>(t.Bytes), t.Seconds, t.Blocks > 0 ? t.Seconds * 1000.0 / t.Blocks : 0.0);
        std::string text = line;
        // For a given-up read, PortError already holds the "given up: ..." text, so it is appended
        // as it stands.
        if (t.GivenUp)
            text += ", " + t.PortError;
        else if (t.Failed)
            text += ", ended by a port error: " + PortFailureText(t);
        Display.Print(text);
    }
}

// Checks in order: interruption, then device not found, then the first failed transfer. Each later
// cause is reported only when the earlier ones do not apply.
std::string TDeviceReader::FailureText() const {
    if (Sequence.End == TSequenceEnd::Abandoned || SignalExitCode())
        return "interrupted";
    if (DeviceNotFound())
        return "device not found: " + Device + " " + PortReason(Diagnosis());
    for (const auto& t : Sequence.Transfers)
        if (t.Failed)
            return t.GivenUp ? t.PortError : PortFailureText(t);
    return std::string();
}

// A received close signal wins. A user abandonment with no signal is reported as SIGINT, which
// gives 130.
int TDeviceReader::SignalExitCode() const {
    if (const int signal = TCloseSignals::Received())
        return ExitSignalBase + signal;
    if (Sequence.End == TSequenceEnd::Abandoned)
        return ExitSignalBase + SIGINT;
    return 0;
}

// Writes members into an object the caller has begun and must end. "port" holds a diagnosis only
// when the device was not found; otherwise it is null.
void TDeviceReader::WriteJsonMembers(TJsonWriter& json) const {
    json.Member("device", Device);
    WriteLineTexts(json, Sequence.Init, Sequence.Firmware, Sequence.Project);
    json.Key("transfers").BeginArray();
    for (const auto& t : Sequence.Transfers)
        json.BeginObject()
            .Member("region", RegionWord(t.Region))
            .Member("direction", "read")
            .Member("blocks", t.Blocks)
            .Member("retries", t.Retries)
            .Member("bytes", t.Bytes)
            .Member("seconds", t.Seconds)
            .Member("failed", t.Failed)
            .Member("given_up", t.GivenUp)
            .Member("error", t.PortError)
            .Member("reason", t.PortErrorReason)
            .EndObject();
    json.EndArray().Member("reset_requested", Sequence.ResetRequested).Key("port");
    if (DeviceNotFound())
        WriteDiagnosisJson(json, Diagnosis());
    else
        json.Null();
}
