#include "station/StationSetup.h"

#include "common/Text.h"
#include "record/RecordPlace.h"
#include "serial/ComPortProbe.h"
#include "serial/PortAdapter.h"
#include "station/DistinctDevices.h"
#include "updater/SequenceRecord.h"
#include "updater/UpdateExitCode.h"

#include <cmath>
#include <sstream>
#include <utility>

namespace {

const char* const NothingToDoText = "Error!!! No update must do into device.";

// The record line of a port that ended, appended to file.
void RecordPort(const std::string& file, const std::string& label,
                const std::function<void(const std::string&)>& warn, const TUpdateSequence& sequence,
                const TPortResult& result, const TPortUpdate& update) {
    TRecordContext context;
    context.Program = "ze50321 station";
    context.Label = label;
    context.Start = result.Started;
    context.End = result.Ended;
    context.ExitCode = result.Row.ExitCode;
    context.Adapter = result.Adapter;
    context.PortReason = result.PortReason;
    if (update.Files) {
        context.Snapshot = true;
        context.Firmware = update.Files->Firmware();
        context.Image = update.Files->Image();
    }
    std::string why = "no folder for it is known (set ZE50321_RECORDS or give --records FILE)";
    if ((file.empty() || !RecordSequence(sequence, context, file, why)) && warn)
        warn("the record of " + result.Row.Port + " was not written: " + why);
}

} // namespace

TUpdateTimings StationTimings() {
    TUpdateTimings timings;
    timings.InitEndsOnFailedOpen = true;
    // Sixteen sequences turning every 10 ms wake the station 1600 times a second for nothing: a
    // station's sequence looks at its worker every StationTurnMs, and notices the end of a transfer
    // that much later at most.
    timings.TurnMs = StationTurnMs;
    return timings;
}

bool ParseStationOptions(const std::string& text, TUpdaterRequest& request, std::string& why) {
    const struct {
        const char* Word;
        bool TUpdaterRequest::*Flag;
    } words[] = {{FirmwareWriteWord, &TUpdaterRequest::FirmwareWrite},
                 {FirmwareReadWord, &TUpdaterRequest::FirmwareRead},
                 {ProjectWriteWord, &TUpdaterRequest::ProjectWrite},
                 {ProjectReadWord, &TUpdaterRequest::ProjectRead}};
    TUpdaterRequest r = request;
    r.FirmwareWrite = r.FirmwareRead = r.ProjectWrite = r.ProjectRead = false;
    std::stringstream in(text);
    std::string word;
    std::vector<std::string> list;
    while (std::getline(in, word, ','))
        list.push_back(word);
    if (text.empty() || text.back() == ',')
        list.push_back(std::string());
    for (const std::string& given : list) {
        const std::string upper = UpperAsciiLetters(given);
        if (upper.empty()) {
            why = "--options " + text + ": an empty word (the words are FW, FR, PW, PR and NO)";
            return false;
        }
        if (upper == NoWord)
            continue;
        bool known = false;
        for (const auto& w : words) {
            if (upper != w.Word)
                continue;
            known = true;
            if (r.*w.Flag) {
                why = "--options " + text + ": '" + given + "' is given twice";
                return false;
            }
            r.*w.Flag = true;
        }
        if (!known) {
            why =
                "--options " + text + ": unknown word '" + given + "' (the words are FW, FR, PW, PR and NO)";
            return false;
        }
    }
    if (r.FirmwareRead && !r.FirmwareWrite) {
        why = "--options " + text + ": FR reads the firmware back only together with FW";
        return false;
    }
    if (r.ProjectRead && !r.ProjectWrite) {
        why = "--options " + text + ": PR reads the image back only together with PW";
        return false;
    }
    request = r;
    return true;
}

std::function<std::vector<std::string>()> StationPortLister(const std::string& devDir,
                                                            const std::string& userDir) {
    return [devDir, userDir] {
        std::vector<std::string> ports;
        for (const auto& name : ListComPorts(devDir))
            ports.push_back(ComPortPath(name, devDir));
        for (const auto& path : ListUserComPorts(userDir))
            ports.push_back(path);
        return DistinctDevices(ports);
    };
}

TStationStart MakeStation(const TStationSetup& setup, TStationOutput& output,
                          const std::atomic<int>& interrupted) {
    TStationStart start;
    TUpdaterRequest request;
    request.FirmwareFile = setup.FirmwareFile;
    request.ProjectFolder = setup.ProjectFolder;
    if (!ParseStationOptions(setup.Options, request, start.Refusal)) {
        start.Code = ExitNothingToDo;
        return start;
    }
    if (!request.FirmwareWrite && !request.ProjectWrite) {
        start.Refusal = NothingToDoText;
        start.Code = ExitNothingToDo;
        return start;
    }
    // One snapshot for every port: all get the same bytes, and the record names them.
    auto files = std::make_shared<const TUpdateSnapshot>(request);
    if (!files->Refusal().empty()) {
        start.Refusal = files->Refusal();
        start.Code = files->RefusalCode();
        return start;
    }

    TStationJob job;
    job.UpdateFor = SameUpdate(request, std::move(files));
    job.DescribeAdapter = [](const std::string& path) { return DescribePortAdapter(path); };
    if (setup.Record) {
        const std::string file = ChosenRecordFile(setup.RecordsFile);
        job.OnPortFinished = [file, label = setup.Label, warn = setup.Warn](const TUpdateSequence& sequence,
                                                                            const TPortResult& result,
                                                                            const TPortUpdate& update) {
            RecordPort(file, label, warn, sequence, result, update);
        };
    }
    job.Timings = setup.Timings;
    job.Timings.GiveUpMs = static_cast<int>(std::lround(setup.GiveUpSeconds * 1000.0));
    job.SetUpWorker = setup.SetUpWorker;
    TWatchSettings watch;
    watch.ListPorts = setup.ListPorts;
    start.Station = std::make_unique<TStation>(std::move(job), output, interrupted, std::move(watch));
    return start;
}
