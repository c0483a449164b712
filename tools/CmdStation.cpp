/*
 * Implements `ze50321 station`. It checks a command line with many mutually exclusive options and
 * fills a TStationSetup. It then hands that setup to MakeStation with the chosen output: JSON
 * lines, a redrawn terminal table or plain lines. A detached thread feeds standard input into a
 * shared label queue. With a plant, the plant connection supplies the record store and, for
 * --plan, the plan rows before the station is made. The ports are the positionals plus, with
 * --all, the listed local and remote ports, reduced to distinct devices; the station either runs
 * them once or watches for more. Refusals before any port is opened go to standard error and, with
 * --json, into one document from PrintRefusalJson.
 */
#include "common/JsonWriter.h"
#include "tools/Arguments.h"
#include "tools/Commands.h"

#include "common/JsonWriter.h"
#include "common/Terminal.h"
#include "common/UpdaterRequest.h"
#include "plant/PlantConninfo.h"
#include "plant/PlantPlans.h"
#include "plant/PlantStart.h"
#include "record/RecordPlace.h"
#include "serial/ComPortProbe.h"
#include "serial/RemotePorts.h"
#include "station/DistinctDevices.h"
#include "station/StationJson.h"
#include "station/StationLines.h"
#include "station/StationSetup.h"
#include "station/StationTable.h"
#include "updater/CloseSignals.h"
#include "updater/Tarm_SER.h"
#include "updater/UpdateExitCode.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Built at each call because the default option words come from DefaultStationOptions.
std::string Help() {
    return std::string(
               "Usage: ze50321 station [--options FW,FR,PW,PR] [--all] [--watch] [--json] [--give-up "
               "SECONDS]\n"
               "                       [--label TEXT | --labels -] [--plan PLAN.csv | --ip-range "
               "FIRST-LAST]\n"
               "                       [--records FILE | --no-record] [--plant CONNINFO] [--dev DIR]\n"
               "                       [--user-ports DIR] FIRMWARE-FILE PROJECT-FOLDER/ [PORT...]\n"
               "\n"
               "Commissions a bench of converters: the update of `ze50321 update` on every PORT at "
               "once, in one\n"
               "process, each port with its own worker, and the outcome of each.\n"
               "\n"
               "  FIRMWARE-FILE   the firmware file, such as MASTER/vod50321.sim\n"
               "  PROJECT-FOLDER/ the folder holding bank.bin, with its final \"/\"\n"
               "  PORT            a serial device path, such as /dev/ttyUSB0, or a port behind a network\n"
               "                  server, rfc2217://HOST:PORT or socket://HOST:PORT\n"
               "\n"
               "Options:\n"
               "  --options W,W,W,W  the four option words of the update (default ") +
           DefaultStationOptions +
           "; NO for one not\n"
           "                  wanted): firmware write and read-back, project write and read-back, in\n"
           "                  any order; an unknown or repeated word, or FR without FW, is refused\n"
           "  --all           every port the port list shows (ze50321 ports), besides those given\n"
           "  --watch         then wait for ports to appear and update each new one; a port is taken\n"
           "                  again only when a new device is behind its name (the next converter).\n"
           "                  Ports there when the watch starts are left alone (unless given or\n"
           "                  --all). A remote port (rfc2217://, socket://) never appears: it is\n"
           "                  taken when given or with --all, never by the watch. Ctrl-C ends the\n"
           "                  watch; running updates are given up\n"
           "  --json          one JSON document a line on standard output: each event, each finished\n"
           "                  port (its lines, transfers and exit code), then the summary\n"
           "  --give-up SECONDS\n"
           "                  give a transfer up when no block was written or read for this long\n"
           "                  (default 60; 0 waits without end). Below the acknowledge wait (11 s) a\n"
           "                  single lost acknowledge ends the transfer instead of being sent again\n"
           "  --label TEXT    kept in every port's record line (a batch or an order, say)\n"
           "  --labels -      labels from standard input, one a line (a barcode scanner types a line\n"
           "                  and Enter), each for the next converter taken: in its record line, and\n"
           "                  where the plan has labels it picks the converter's row (a port then\n"
           "                  waits for its label, \"waiting for a label\"; Ctrl-C ends the wait)\n"
           "  --plan PLAN.csv each converter its own image: the project's parameters with the values of\n"
           "                  the next free row of the plan in place (a CSV file with a header row:\n"
           "                  label and the parameters' names: ip, mask, gateway, port, ... as\n"
           "                  ze50321 params sets them). Every row is checked before\n"
           "                  any port is opened. Needs PW and PR, and the record: the plan's memory\n"
           "                  (ze50321 plan status shows it, ze50321 plan release frees a row)\n"
           "  --ip-range FIRST-LAST\n"
           "                  a plan of one ip column, an address a row (192.168.10.77-192.168.10.99)\n"
           "  --records FILE  append each port's record line to FILE (default: $ZE50321_RECORDS, else\n"
           "                  $XDG_DATA_HOME/ze50321/records.jsonl); --no-record: write none\n"
           "  --plant CONNINFO  a plant shared by several benches (PostgreSQL; a libpq URI or key=value\n"
           "                  string; default: $ZE50321_PLANT): each record line also goes to the plant\n"
           "                  (while it cannot be reached, lines wait in the record file and are sent at\n"
           "                  the next start or by ze50321 plant sync), and --plan NAME takes the rows\n"
           "                  of the plant's plan NAME (ze50321 plan import); without the plant no row\n"
           "                  is claimed: such a run refuses to start, and a running one stops taking\n"
           "                  converters\n"
           "  --dev DIR       the device folder to list and watch instead of /dev\n"
           "  --user-ports DIR  take DIR as your port folder of virtual ports (as ze50321 ports does)\n"
           "  -h, --help      this text\n"
           "\n"
           "On a terminal the running ports' rows are redrawn in place (port, adapter, the line now\n"
           "running, percent, bytes per second, elapsed, result) with a summary line and the latest\n"
           "warnings under them; a port that ended is printed once above. Otherwise one line per event.\n"
           "A device named twice (a link and its device) is updated once.\n"
           "\n"
           "Exit codes:\n"
           "  0    every port ended \"OK\"\n"
           "  1-3  the update's code of the worst port: 2 a firmware phase failed, before 3 a project\n"
           "       phase failed, before 1 a device not found; 2 or 3 also when FIRMWARE-FILE or bank.bin\n"
           "       is refused before any port is opened (missing, empty, too large, no image)\n"
           "       3 also for a plan with problems (each named) and a converter the plan gives no row\n"
           "       (used up, a label not in the plan or done): that converter is not written\n"
           "  4    nothing to do (neither FW nor PW; a plan without PW and PR)\n"
           "  64   a command line that cannot be used\n"
           "  130  interrupted by Ctrl-C (129 SIGHUP, 143 SIGTERM)\n";
}

// The document of a station refused before any port was opened.
void PrintRefusalJson(const std::string& why, int code, const std::vector<std::string>& problems = {}) {
    // Holds error, problems only when there are any, and exit_code; standard output is flushed so
    // the document is complete before the caller returns.
    TJsonWriter json;
    json.BeginObject().Member("error", why);
    if (!problems.empty()) {
        json.Key("problems").BeginArray();
        for (const std::string& problem : problems)
            json.String(problem);
        json.EndArray();
    }
    json.Member("exit_code", code).EndObject();
    std::fputs(json.Text().c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int RunStation(const std::vector<std::string>& args) {
    // Each option is listed with whether it takes a value; repeats are accepted by the parser and
    // refused below for the listed options.
    TArguments parsed(args,
                      {{"--options", true},
                       {"--all"},
                       {"--watch"},
                       {"--json"},
                       {"--give-up", true},
                       {"--label", true},
                       {"--labels", true},
                       {"--plan", true},
                       {"--ip-range", true},
                       {"--records", true},
                       {"--no-record"},
                       {"--plant", true},
                       {"--dev", true},
                       {"--user-ports", true}},
                      args.size());
    if (parsed.Help) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    TStationSetup setup;
    TakeGiveUpSeconds(parsed, setup.GiveUpSeconds);
    setup.Options = parsed.Value("--options").value_or(DefaultStationOptions);
    TUpdaterRequest words;
    std::string optionsWhy;
    // The option words are checked here so that a bad --options becomes a usage error; the setup
    // keeps the text exactly as given.
    if (!ParseStationOptions(setup.Options, words, optionsWhy))
        parsed.Refuse(optionsWhy);
    if (parsed.Has("--records") && parsed.Has("--no-record"))
        parsed.Refuse("--records and --no-record exclude each other");
    // planned is true for either kind of plan, a CSV file or an address range.
    const bool planned = parsed.Has("--plan") || parsed.Has("--ip-range");
    if (parsed.Has("--plan") && parsed.Has("--ip-range"))
        parsed.Refuse("--plan and --ip-range exclude each other");
    // With --no-record there is no plant at all; otherwise ChosenPlant decides from the --plant
    // value, which may be empty.
    const std::string plant =
        parsed.Has("--no-record") ? "" : ChosenPlant(parsed.Value("--plant").value_or(""));
    if (parsed.Has("--plant") && parsed.Has("--no-record"))
        parsed.Refuse("--plant and --no-record exclude each other (the plant keeps the record)");
    // A plant's plan is named with --plan, so an address range cannot be used with a plant.
    if (!plant.empty() && parsed.Has("--ip-range"))
        parsed.Refuse("with a plant the plan is one it holds (--plan NAME; ze50321 plan import makes one)");
    // A plan relies on the record to remember its used rows, so a plan without the record is
    // refused.
    if (planned && parsed.Has("--no-record"))
        parsed.Refuse(std::string(parsed.Has("--plan") ? "--plan" : "--ip-range") +
                      " and --no-record exclude each other (the record is the plan's memory)");
    // Only "-" is accepted, so for example --labels file.txt is refused.
    if (parsed.Has("--labels") && parsed.Value("--labels").value_or("") != "-")
        parsed.Refuse("--labels " + parsed.Value("--labels").value_or("") +
                      ": labels are read from standard input only (--labels -)");
    if (parsed.Has("--labels") && parsed.Has("--label"))
        parsed.Refuse("--label and --labels exclude each other");
    // Each option in this list is refused when given more than once.
    for (const char* once : {"--options", "--give-up", "--label", "--labels", "--plan", "--ip-range",
                             "--records", "--dev", "--user-ports"})
        if (parsed.Count(once) > 1)
            parsed.Refuse(std::string(once) + " is given more than once");
    parsed.NeedPositional(2, "FIRMWARE-FILE and PROJECT-FOLDER/ are needed");
    const bool all = parsed.Has("--all"), watch = parsed.Has("--watch");
    // Exactly two positionals means no PORT was named, which is accepted only with --all or
    // --watch.
    if (parsed.Error.empty() && parsed.Positional.size() == 2 && !all && !watch)
        parsed.Refuse("no PORT given (nor --all or --watch)");
    // Read before the error check so that UsageError knows whether to answer in JSON.
    const bool json = parsed.Has("--json");
    if (!parsed.Error.empty())
        return UsageError("station", parsed.Error, Help(), json);

    const auto givenDevDir = parsed.Value("--dev");
    // A given --dev has its trailing separators stripped; without it the default port folder is
    // used.
    const std::string devDir = givenDevDir ? WithoutTrailingSeparators(*givenDevDir) : DefaultPortFolder;
    const std::string userDir = parsed.Value("--user-ports").value_or(UserPortFolder());
    // The lister covers both the device folder and the user's folder of virtual ports; --all below
    // uses it and the setup keeps it for the station.
    setup.ListPorts = StationPortLister(devDir, userDir);
    setup.FirmwareFile = parsed.Positional[0];
    setup.ProjectFolder = parsed.Positional[1];
    setup.Record = !parsed.Has("--no-record");
    setup.RecordsFile = parsed.Value("--records").value_or("");
    setup.Label = parsed.Value("--label").value_or("");
    setup.PlanFile = parsed.Value("--plan").value_or("");
    setup.IpRange = parsed.Value("--ip-range").value_or("");
    // One queue is shared by the reader thread and the station; the thread captures its own shared
    // pointer, so the queue stays alive for as long as the thread needs it.
    if (parsed.Has("--labels")) {
        setup.Labels = std::make_shared<TLabelQueue>();
        // Blocked in its read until a line comes: left to end with the process.
        std::thread([labels = setup.Labels] {
            // Each line read, such as one scanned label, is pushed in order; at end of input the
            // queue is closed.
            for (std::string line; std::getline(std::cin, line);)
                labels->Push(line);
            labels->Close();
        }).detach();
    }

    // Before the files are taken: a close signal leaves no scratch copy behind.
    TCloseSignals closeSignals;
    std::unique_ptr<TStationOutput> output;
    // JSON takes precedence. The terminal table is used only when EnableTerminalSequences succeeds
    // on standard output; otherwise plain lines.
    if (json)
        output = std::make_unique<TStationJson>(stdout);
    else if (EnableTerminalSequences(stdout))
        output = std::make_unique<TStationTable>(stdout, TStationTable::TSize(),
                                                 setup.Labels || !setup.PlanFile.empty() || setup.GivenPlan ||
                                                     !setup.IpRange.empty());
    else
        output = std::make_unique<TStationLines>(stdout);
    // Where the table keeps it visible, not under its next drawing.
    setup.Warn = [out = output.get()](const std::string& warning) {
        // Captures the output by raw pointer; the unique_ptr keeps the output alive until
        // RunStation returns.
        out->Warning("ze50321 station: warning: " + warning);
    };
    if (!plant.empty()) {
        // The plant start is given the same record file the record lines go to, so lines that
        // could not be sent to the plant wait in that file.
        const std::string file = ChosenRecordFile(setup.RecordsFile);
        const TPlantStart plantStart = StartPlant(plant, file);
        // Every text that may carry the connection string passes through WithoutPassword before it
        // is shown.
        if (!plantStart.SyncNote.empty())
            std::fprintf(stderr, "ze50321 station: %s\n",
                         WithoutPassword(plantStart.SyncNote, plant).c_str());
        // Without a reachable plant no plan row can be claimed, so a plan run is refused before
        // any port is opened.
        if (!plantStart.Reachable && !setup.PlanFile.empty()) {
            const std::string why = "no row can be claimed: " + WithoutPassword(plantStart.Why, plant);
            std::fprintf(stderr, "ze50321 station: %s\n", why.c_str());
            if (json)
                PrintRefusalJson(why, ExitProjectFailed);
            return ExitProjectFailed;
        }
        // Without a plan the run goes on and only warns, with the record lines kept in the file.
        if (!plantStart.Reachable)
            setup.Warn("the plant cannot be reached, the record lines wait in " + file + ": " +
                       WithoutPassword(plantStart.Why, plant));
        if (!setup.PlanFile.empty()) {
            auto reading = std::make_shared<TPlanReading>();
            std::string why;
            // The plan is loaded over a plant connection into the shared reading; a failed load
            // refuses the run with the project exit code.
            if (!plantStart.Plant->With([&](TPgConnection& connection) {
                    return LoadPlantPlan(connection, setup.PlanFile, reading->Plan, why);
                })) {
                std::fprintf(stderr, "ze50321 station: %s\n", WithoutPassword(why, plant).c_str());
                if (json)
                    PrintRefusalJson(WithoutPassword(why, plant), ExitProjectFailed);
                return ExitProjectFailed;
            }
            // From here the plant's plan is carried by GivenPlan and its rows by GivenRows, and
            // PlanFile is emptied.
            setup.GivenPlan = reading;
            setup.GivenRows = std::make_shared<TPlantPlanRows>(plantStart.Plant);
            setup.PlanFile.clear();
        }
        // Record lines go through a store built from the plant start and the record file; its
        // warnings are shown without the password.
        setup.Store = PlantStore(plantStart, file, [warn = setup.Warn, plant](const std::string& text) {
            warn(WithoutPassword(text, plant));
        });
    }
    // TCloseSignals::Asked() passes on the close request; the signal handling is installed above,
    // before any file is taken.
    TStationStart start = MakeStation(setup, *output, TCloseSignals::Asked());
    if (!start.Station) {
        for (const std::string& problem : start.Problems)
            std::fprintf(stderr, "ze50321 station: %s\n", problem.c_str());
        // Each problem is listed first; a nothing-to-do refusal is then printed as it is, any
        // other refusal with the command's prefix.
        if (start.Code == ExitNothingToDo)
            std::fprintf(stderr, "%s\n", start.Refusal.c_str());
        else
            std::fprintf(stderr, "ze50321 station: %s\n", start.Refusal.c_str());
        if (json)
            PrintRefusalJson(start.Refusal, start.Code, start.Problems);
        return start.Code;
    }
    TBootLinkTimings link;
    // Compared in milliseconds. With --give-up 5, 5000 is below the acknowledge wait of
    // AckIdlePolls times PollMs (11 s by the help), so the warning is printed; 0 means no limit
    // and is skipped.
    if (setup.GiveUpSeconds > 0 && setup.GiveUpSeconds * 1000.0 < link.AckIdlePolls * link.PollMs)
        std::fprintf(stderr,
                     "ze50321 station: warning: --give-up %g is below the acknowledge wait (%d s): one lost "
                     "acknowledge ends the transfer\n",
                     setup.GiveUpSeconds, link.AckIdlePolls * link.PollMs / 1000);

    // The ports named after FIRMWARE-FILE and PROJECT-FOLDER/.
    std::vector<std::string> named(parsed.Positional.begin() + 2, parsed.Positional.end());
    if (all) {
        // With --all the listed local ports are appended after the given ones.
        for (const auto& port : setup.ListPorts())
            named.push_back(port);
        // The remote ports last, as the port list shows them.
        std::vector<std::string> problems;
        // Problems reading the remote ports file only become warnings; any remote ports that were
        // read are still used.
        for (const auto& remote : ReadRemotePorts(RemotePortsFile(), &problems))
            named.push_back(remote.Url);
        for (const auto& problem : problems)
            std::fprintf(stderr, "ze50321 station: warning: %s\n", problem.c_str());
    }
    std::vector<std::pair<std::string, std::string>> same;
    // A link and its device collapse to one entry; each pair in same names the dropped path and
    // the one kept.
    const std::vector<std::string> ports = DistinctDevices(named, &same);
    for (const auto& [path, kept] : same)
        std::fprintf(stderr, "ze50321 station: %s is the same device as %s: updated once, as %s\n",
                     path.c_str(), kept.c_str(), kept.c_str());
    // With --watch an empty list is accepted because ports may appear later; otherwise it ends as
    // device not found.
    if (ports.empty() && !watch) {
        const std::string why = "no serial ports found in " + devDir + " nor in " + userDir;
        std::fprintf(stderr, "ze50321 station: %s\n", why.c_str());
        if (json)
            PrintRefusalJson(why, ExitDeviceNotFound);
        return ExitDeviceNotFound;
    }
    // Watch starts from these ports and keeps taking new ones; Run updates only these.
    return watch ? start.Station->Watch(ports) : start.Station->Run(ports);
}
