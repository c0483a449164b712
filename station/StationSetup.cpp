/*
 * Turns a station set-up into a running station, or into a refusal and exit code before any port
 * is opened. MakeStation checks the option words, then, when a plan is asked for, reads it and
 * checks it against the project's parameters. It then takes the files once as a shared snapshot
 * and builds the TStationJob that every port runs. A port's update comes either from SameUpdate or
 * from PlanUpdates, which, on the port's own thread, takes a scanned label, claims a plan row and
 * builds that row's image. With recording on, each port that ends is appended to the record store
 * through RecordPort.
 */
#include "station/StationSetup.h"

#include "common/Text.h"
#include "common/Utf8Path.h"
#include "params/ParamFile.h"
#include "plan/PlanChecks.h"
#include "plan/PlanClaims.h"
#include "plan/PlanImage.h"
#include "plan/PlanReader.h"
#include "record/RecordPlace.h"
#include "serial/ComPortProbe.h"
#include "serial/PortAdapter.h"
#include "station/DistinctDevices.h"
#include "updater/SequenceRecord.h"
#include "updater/UpdateExitCode.h"

#include <cmath>
#include <filesystem>
#include <sstream>
#include <utility>

namespace {

// The refusal given, with ExitNothingToDo, when the option words write neither the firmware nor
// the project.
const char* const NothingToDoText = "Error!!! No update must do into device.";

// The record line of a port that ended, appended to the store.
void RecordPort(const std::shared_ptr<TRecordStore>& store, std::string label,
                const std::function<void(const std::string&)>& warn, const TUpdateSequence& sequence,
                const TPortResult& result, const TPortUpdate& update) {
    // label arrives as the set-up's label, and a label scanned for this converter replaces it, so
    // the record names the converter actually written.
    TRecordContext context;
    context.Program = "ze50321 station";
    if (!update.Label.empty())
        label = update.Label;
    context.Label = label;
    context.Plan = update.Plan;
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
    // The row's own image is what was written to this converter, so it replaces the shared
    // snapshot's image.
    if (update.OwnImage) {
        context.Snapshot = true;
        context.Image = update.OwnImage->Image();
    }
    // why starts as the reason for having no store; RecordSequence can replace it with the reason
    // its write failed.
    std::string why = "no folder for it is known (set ZE50321_RECORDS or give --records FILE)";
    // A missing store or a failed write only reaches the user through warn; without warn it is
    // dropped and the port's result is unchanged.
    if ((!store || !RecordSequence(sequence, context, *store, why)) && warn)
        warn("the record of " + result.Row.Port + " was not written: " + why);
}

// What every port of a plan shares: the plan, the project's parameters and where the claims go.
struct TPlanJob {
    TPlan Plan;
    TParamValues Project;
    // Shared by every port's maker, so a row claimed by one port is not handed to another.
    std::shared_ptr<TPlanRows> Rows;
};

// A row's address as the converter gets it: the row's own, else the project's.
std::string RowAddress(const TPlanJob& job, const TPlanRow& row) {
    const std::string cell = job.Plan.Cell(row, PlanAddressColumn);
    if (!cell.empty())
        return PlainAddress(cell);
    const TAddressTexts& ip = job.Project.AddIp;
    return PlainAddress(ip[0] + "." + ip[1] + "." + ip[2] + "." + ip[3]);
}

// Makes each port's update: its label (scanned), its plan row claimed and its row's image.
TPortUpdateMaker PlanUpdates(const TUpdaterRequest& request, std::shared_ptr<const TUpdateSnapshot> files,
                             std::shared_ptr<const TPlanJob> plan, std::shared_ptr<TLabelQueue> labels,
                             const std::atomic<int>& interrupted) {
    // interrupted is captured by reference, so it must outlive the station's ports; the lambda
    // runs on each port's thread.
    return [request, files = std::move(files), plan = std::move(plan), labels = std::move(labels),
            &interrupted](const std::string& port, const TPortWaitShow& show) {
        TPortUpdate update;
        update.Request = request;
        update.Files = files;
        std::optional<std::string> label;
        // A label is required only when the plan has a label column; without that, or without a
        // plan, a scanned label is taken but may be missing.
        const bool labelNeeded = plan && plan->Plan.HasLabels();
        if (labels) {
            // Take may block until a label is scanned, showing the wait on the port's row through
            // show.
            label = labels->Take(labelNeeded, interrupted, show);
            if (!label && labelNeeded) {
                update.Refusal = interrupted.load() != 0 ? "interrupted while waiting for a label"
                                                         : "no label: the labels' input ended";
                return update;
            }
            // A label not needed and not given leaves Label empty.
            update.Label = label.value_or("");
        }
        // Without a plan the update carries only the request, the shared files and the label.
        if (!plan)
            return update;
        // Given up before its turn: no row is claimed for a converter that is not written.
        if (interrupted.load() != 0) {
            update.Refusal = "interrupted";
            return update;
        }
        TClaimant claimant;
        claimant.Program = "ze50321 station";
        claimant.Port = port;
        claimant.ConverterLabel = update.Label;
        // The label, possibly none, is passed so that it can pick the row; the claimant is stored
        // with the claim to say which port and program holds it.
        const TTaken taken = plan->Rows->Take(plan->Plan, label, claimant);
        if (!taken.Row) {
            update.Refusal = taken.Why;
            return update;
        }
        const TPlanRow& row = *taken.Row;
        update.Plan = PlanRecordOf(plan->Plan, row);
        update.Address = RowAddress(*plan, row);
        // A converter with no scanned label takes the label from its row's label cell.
        if (update.Label.empty())
            update.Label = plan->Plan.Cell(row, PlanLabelColumn);
        // Names the row for messages as the plan's source followed by "line" and the row's line
        // number.
        const std::string what = plan->Plan.Source + " line " + std::to_string(row.Line);
        try {
            // RowImage may throw; its exception becomes this port's refusal, so one bad row
            // refuses one converter and the station goes on. The row stays claimed either way.
            const TImage image = RowImage(plan->Plan, row, plan->Project);
            update.OwnImage = std::make_shared<const TUpdateSnapshot>(
                "the image of " + what, std::string(image.begin(), image.end()));
            // A snapshot that cannot be written whole also refuses the port, with the snapshot's
            // own reason.
            if (!update.OwnImage->Refusal().empty())
                update.Refusal = update.OwnImage->Refusal();
        } catch (const std::exception& e) {
            update.Refusal = "the image of " + what + ": " + e.what();
        }
        return update;
    };
}

} // namespace

// A folder with its own parameter file is used as it is.
std::string PlanProjectFolder(const std::string& projectFolder) {
    if (!FindParamFile(projectFolder).empty())
        return projectFolder;
    std::filesystem::path folder = Utf8Path(projectFolder);
    // A trailing separator leaves no file name: "proj/bin/" is cut to "proj/bin" first, so both
    // spellings end at "proj".
    if (!folder.has_filename())
        folder = folder.parent_path();
    return PathUtf8(folder.parent_path());
}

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
    // Works on a copy, so a refused text leaves request as it was.
    TUpdaterRequest r = request;
    // Every flag starts cleared; only the words listed turn one on, so "FW" alone means no
    // read-back and no project.
    r.FirmwareWrite = r.FirmwareRead = r.ProjectWrite = r.ProjectRead = false;
    std::stringstream in(text);
    std::string word;
    std::vector<std::string> list;
    // getline yields the empty word between two commas but drops a trailing one, and yields
    // nothing for an empty text.
    while (std::getline(in, word, ','))
        list.push_back(word);
    // An empty text or a trailing comma adds an empty word, which is then refused: "FW,PW," gives
    // FW, PW and "".
    if (text.empty() || text.back() == ',')
        list.push_back(std::string());
    for (const std::string& given : list) {
        // Comparison is on upper-cased letters, so "fw" and "Fw" both match FW.
        const std::string upper = UpperAsciiLetters(given);
        if (upper.empty()) {
            why = "--options " + text + ": an empty word (the words are FW, FR, PW, PR and NO)";
            return false;
        }
        // NO sets nothing; "NO" alone leaves all four flags off, which MakeStation then refuses as
        // nothing to do.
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
    // A read-back is only allowed together with its own write.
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
    // Ports of the device folder are turned into paths, the user's folder gives paths as they are,
    // and DistinctDevices keeps each device once when both name it.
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
    // Unusable option words give ExitNothingToDo, the same code as options that ask for nothing.
    if (!ParseStationOptions(setup.Options, request, start.Refusal)) {
        start.Code = ExitNothingToDo;
        return start;
    }
    if (!request.FirmwareWrite && !request.ProjectWrite) {
        start.Refusal = NothingToDoText;
        start.Code = ExitNothingToDo;
        return start;
    }
    // Any one of a plan file, an address range or a given plan makes a planned station.
    const bool planned = !setup.PlanFile.empty() || !setup.IpRange.empty() || setup.GivenPlan;
    std::shared_ptr<TPlanJob> plan;
    if (planned) {
        // The record is the plan's memory, and a row is done only with its image read back.
        if (!request.ProjectWrite || !request.ProjectRead) {
            start.Refusal = "--options " + setup.Options +
                            ": a plan needs PW and PR (a row is done only when its image was written "
                            "and read back)";
            start.Code = ExitNothingToDo;
            return start;
        }
        plan = std::make_shared<TPlanJob>();
        // The records file is chosen only when recording; GivenRows, when set, take the place of a
        // file's rows.
        const std::string recordsFile = setup.Record ? ChosenRecordFile(setup.RecordsFile) : std::string();
        if (setup.GivenRows)
            plan->Rows = setup.GivenRows;
        else if (!recordsFile.empty())
            plan->Rows = std::make_shared<TRecordPlanRows>(recordsFile);
        // Rows without recording are also refused: a row's being done is known only from the
        // record.
        if (!plan->Rows || !setup.Record) {
            start.Refusal = "a plan needs the record, its memory: no folder for it is known (set "
                            "ZE50321_RECORDS or give --records FILE)";
            start.Code = ExitProjectFailed;
            return start;
        }
        // A given plan wins over a plan file, and a plan file over an address range.
        TPlanReading reading = setup.GivenPlan           ? *setup.GivenPlan
                               : !setup.PlanFile.empty() ? ReadPlanFile(setup.PlanFile)
                                                         : PlanFromIpRange(setup.IpRange);
        // CheckPlan runs only when the reading itself found no problems, so a badly read plan is
        // not checked a second time.
        std::vector<TPlanProblem> problems = reading.Problems;
        try {
            // A project whose parameters cannot be read throws EPlanError; it becomes one more
            // problem, not a failure of the call.
            plan->Project = ProjectParamValues(PlanProjectFolder(setup.ProjectFolder));
            if (problems.empty())
                problems = CheckPlan(reading.Plan, plan->Project);
        } catch (const EPlanError& e) {
            start.Problems.push_back(e.what());
        }
        for (const TPlanProblem& problem : problems)
            start.Problems.push_back(problem.Text());
        if (!start.Problems.empty()) {
            // A plan that could not be read may have no source name; the plan file given is named
            // instead.
            const std::string source = reading.Plan.Source.empty() ? setup.PlanFile : reading.Plan.Source;
            start.Refusal = "the plan " + source +
                            " cannot be used: " + std::to_string(start.Problems.size()) +
                            (start.Problems.size() == 1 ? " problem" : " problems");
            start.Code = ExitProjectFailed;
            return start;
        }
        // The plan is moved in only after every check passed.
        plan->Plan = std::move(reading.Plan);
    }
    // One snapshot for every port: all get the same bytes, and the record names them. With a plan
    // each port's image is its row's, made when the port is taken.
    TUpdaterRequest taken = request;
    // With a plan the shared snapshot leaves the project out, since each port's image is built
    // from its row; the request given to PlanUpdates keeps PW and PR on.
    if (planned)
        taken.ProjectWrite = taken.ProjectRead = false;
    auto files = std::make_shared<const TUpdateSnapshot>(taken);
    if (!files->Refusal().empty()) {
        start.Refusal = files->Refusal();
        // The snapshot's own code tells a firmware file (2) from an image it cannot write (3).
        start.Code = files->RefusalCode();
        return start;
    }

    TStationJob job;
    // Kept apart because plan is moved into PlanUpdates below, while the summary note still needs
    // it.
    std::shared_ptr<const TPlanJob> shownPlan = plan;
    // Labels alone, with no plan, also go through PlanUpdates, so each port waits for its label.
    if (planned || setup.Labels)
        job.UpdateFor = PlanUpdates(request, std::move(files), std::move(plan), setup.Labels, interrupted);
    else
        job.UpdateFor = SameUpdate(request, std::move(files));
    if (shownPlan)
        job.SummaryNote = [plan = shownPlan] { return plan->Rows->CountsText(plan->Plan); };
    job.DescribeAdapter = [](const std::string& path) { return DescribePortAdapter(path); };
    if (setup.Record) {
        std::shared_ptr<TRecordStore> store = setup.Store;
        // With no store given, the records file chosen from the set-up is used.
        if (!store)
            store = ChosenRecordStore(setup.RecordsFile);
        // The label and warn are copied into the callback, which outlives setup.
        job.OnPortFinished = [store, label = setup.Label, warn = setup.Warn](const TUpdateSequence& sequence,
                                                                             const TPortResult& result,
                                                                             const TPortUpdate& update) {
            RecordPort(store, label, warn, sequence, result, update);
        };
    }
    job.Timings = setup.Timings;
    // Seconds are rounded to whole milliseconds: 60 gives 60000 and 2.5 gives 2500.
    job.Timings.GiveUpMs = static_cast<int>(std::lround(setup.GiveUpSeconds * 1000.0));
    job.SetUpWorker = setup.SetUpWorker;
    TWatchSettings watch;
    watch.ListPorts = setup.ListPorts;
    start.Station = std::make_unique<TStation>(std::move(job), output, interrupted, std::move(watch));
    return start;
}
