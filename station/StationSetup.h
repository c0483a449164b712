#pragma once

#include "common/UpdaterRequest.h"
#include "plan/PlanReader.h"
#include "plan/PlanRows.h"
#include "record/RecordStore.h"
#include "station/LabelQueue.h"
#include "station/Station.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The option words of a station when none are given.
constexpr const char* DefaultStationOptions = "FW,FR,PW,PR";
// How often a station's sequence looks at its worker, in milliseconds.
constexpr int StationTurnMs = 50;

// A station's sequence delays: the update's, but the init wait ends at once on a port that did not
// open, and the sequence looks at its worker every StationTurnMs.
TUpdateTimings StationTimings();

// Everything a station is started from, the same from the tool and from a window.
struct TStationSetup {
    std::string Options = DefaultStationOptions; // the option words, joined by commas
    std::string FirmwareFile;
    std::string ProjectFolder; // "bank.bin" is appended to it as it is
    double GiveUpSeconds = 60;
    // The sequence's delays; GiveUpMs is taken from GiveUpSeconds. Tests shorten them.
    TUpdateTimings Timings = StationTimings();
    // Worker settings of the caller's own (tests shorten the reply waits); may be empty.
    std::function<void(Tarm_SER&)> SetUpWorker;
    // The ports a watch lists (and --all takes); empty: none.
    std::function<std::vector<std::string>()> ListPorts;
    bool Record = true;
    std::string RecordsFile; // empty: $ZE50321_RECORDS or the default
    // Where the record lines go in place of the file (a plant's database); may be empty.
    std::shared_ptr<TRecordStore> Store;
    std::string Label;
    // A plan gives each converter its own image from its row (PW and PR needed, and the record):
    // a CSV file, or an address range "FIRST-LAST"; at most one of them.
    std::string PlanFile;
    std::string IpRange;
    // A plan read elsewhere (a plant's) and where its rows are claimed, in place of PlanFile and
    // IpRange; both set or neither. The plan is checked against the project as a file is.
    std::shared_ptr<const TPlanReading> GivenPlan;
    std::shared_ptr<TPlanRows> GivenRows;
    // Labels scanned, each for the next converter taken; may be empty. Where the plan has labels, a
    // port waits for its label; the label picks its row.
    std::shared_ptr<TLabelQueue> Labels;
    // A warning for the user (a record line that could not be written); any thread, may be empty.
    std::function<void(const std::string&)> Warn;
};

// The station's option words: FW, FR, PW and PR in any order, NO for one not wanted, letters in any
// case. An unknown word, a word given twice, an empty word or a read-back without its write is
// refused: false with why naming it. The request's other fields are left as they are.
bool ParseStationOptions(const std::string& text, TUpdaterRequest& request, std::string& why);

// The ports of a device folder and of a user's port folder, each device once.
std::function<std::vector<std::string>()> StationPortLister(const std::string& devDir,
                                                            const std::string& userDir);

// A station made from its set-up, or why it was refused before any port was opened: the exit code
// the update gives the same refusal (4 option words that ask for nothing or cannot be used, 2 a
// firmware file, 3 an image it cannot write).
struct TStationStart {
    std::unique_ptr<TStation> Station;
    std::string Refusal;
    // A plan refused: each thing wrong in it, with its row, column and value (Refusal says how many).
    std::vector<std::string> Problems;
    int Code = 0;
};

// The project's parameters a plan's rows start from: the parameter file of the project folder, or
// where it has none, of the folder above it (PROJECT-FOLDER is the project's bin/ holding bank.bin).
std::string PlanProjectFolder(const std::string& projectFolder);

// Checks the options, takes the files once for every port (refusing files that cannot be written
// whole) and makes the station: each port is updated from the files taken, and its record line is
// written when it ends unless setup says not.
TStationStart MakeStation(const TStationSetup& setup, TStationOutput& output,
                          const std::atomic<int>& interrupted);
