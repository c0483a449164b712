/*
 * Implements the history command: picks a record store (a plant database or a record file), reads
 * its lines, keeps the records the filter built from the options accepts, and prints them as a
 * table, as CSV or as one JSON document. An unusable --since and conflicting options are gathered
 * in parsed.Error before any store is made, so a usage error never reads the record. Warnings
 * about skipped lines always go to standard error, and with --json into the document too.
 */
#include "tools/Arguments.h"
#include "tools/Commands.h"

#include "common/JsonWriter.h"
#include "plant/PlantConninfo.h"
#include "plant/PlantRecords.h"
#include "record/RecordFile.h"
#include "record/RecordHistory.h"
#include "record/RecordPlace.h"
#include "record/RecordStore.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ExitShown = 0;
constexpr int ExitUnreadable = 1;

std::string Help() {
    return "Usage: ze50321 history [--since DATE] [--port P] [--label L] [--failed] [--json | --csv]\n"
           "                       [--records FILE | --plant CONNINFO]\n"
           "\n"
           "Shows the commissioning record, one update a row: when it started (UTC), the port, the\n"
           "label, the three lines' outcomes, the exit code and how long it took.\n"
           "\n"
           "  --since DATE    updates started at or after DATE (UTC): 2026-12-10, 2026-12-10T14:30,\n"
           "                  2026-12-10T14:30:15[.123], or a start as shown (2026-12-13T04:22:54.371Z)\n"
           "  --port P        updates of port P (its path, or its last part: ttyUSB0)\n"
           "  --label L       updates labelled L\n"
           "  --failed        updates that did not end with exit code 0\n"
           "  --json          one JSON document: the records as written, and the warnings\n"
           "  --csv           comma-separated values with a header row, for a spreadsheet\n"
           "  --records FILE  the record file (default: $ZE50321_RECORDS, else\n"
           "                  $XDG_DATA_HOME/ze50321/records.jsonl)\n"
           "  --plant CONNINFO  the record of a plant (PostgreSQL; a libpq URI or key=value string;\n"
           "                  default: $ZE50321_PLANT unless --records is given)\n"
           "  -h, --help      this text\n"
           "\n"
           "A line cut short (a power loss while it was written), or one that is no record, is skipped\n"
           "with a warning. The table shows control characters as \\n, \\t, \\x1b; in --csv a text that\n"
           "begins with =, +, -, @, a tab or a carriage return gets a leading ' so that a spreadsheet\n"
           "takes it as text.\n"
           "\n"
           "Exit codes: 0 shown (also when nothing matches); 1 the record cannot be read; 64 usage\n";
}

// Writes text whole, a NUL byte in it too (a label may hold one).
void Print(const std::string& text) {
    // fputs would stop at the first NUL byte; fwrite writes text.size() bytes.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// The store the record is read from: a plant (--plant, $ZE50321_PLANT), else the record file
// (--records, $ZE50321_RECORDS, the default).
std::unique_ptr<TRecordStore> HistoryStore(const TArguments& parsed) {
    // With --records given the plant stays empty, so the record file is used whatever --plant or
    // the environment would choose.
    const std::string plant =
        parsed.Has("--records") ? "" : ChosenPlant(parsed.Value("--plant").value_or(""));
    if (plant.empty())
        return ChosenRecordStore(parsed.Value("--records").value_or(""));
    return std::make_unique<TPlantRecordStore>(std::make_shared<TPlant>(plant), "", nullptr);
}

} // namespace

int RunHistory(const std::vector<std::string>& args) {
    TArguments parsed(args,
                      {{"--since", true},
                       {"--port", true},
                       {"--label", true},
                       {"--failed"},
                       {"--json"},
                       {"--csv"},
                       {"--records", true},
                       {"--plant", true}},
                      0);
    if (parsed.Help) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    THistoryFilter filter;
    const std::string since = parsed.Value("--since").value_or("");
    filter.Port = parsed.Value("--port").value_or("");
    filter.Label = parsed.Value("--label").value_or("");
    filter.Failed = parsed.Has("--failed");
    // An empty moment means DATE was not understood, and HistorySinceRefusal supplies the words of
    // the refusal.
    if (parsed.Has("--since")) {
        filter.Since = HistorySinceMoment(since).value_or("");
        if (filter.Since.empty())
            parsed.Refuse("--since " + HistorySinceRefusal(since));
    }
    // Both conflicts are checked even after an earlier refusal; only the first message reaches
    // Error.
    if (parsed.Has("--json") && parsed.Has("--csv"))
        parsed.Refuse("--json and --csv exclude each other");
    if (parsed.Has("--records") && parsed.Has("--plant"))
        parsed.Refuse("--records and --plant exclude each other");
    if (!parsed.Error.empty())
        return UsageError("history", parsed.Error, Help());

    std::unique_ptr<TRecordStore> store = HistoryStore(parsed);
    TRecordLines lines;
    // why holds the reason shown when no store could be made; Read is handed the same string for
    // its own failure.
    std::string why = "no folder for it is known (set ZE50321_RECORDS or give --records FILE)";
    if (!store || !store->Read(lines, why)) {
        // The reason goes through WithoutPassword with the chosen plant before it is printed; the
        // plant is chosen again here from the same --plant value.
        std::fprintf(stderr, "ze50321 history: cannot read the record: %s\n",
                     WithoutPassword(why, ChosenPlant(parsed.Value("--plant").value_or(""))).c_str());
        return ExitUnreadable;
    }
    const std::string file = store->Where();
    std::vector<THistoryRecord> records;
    // Records the filter rejects are dropped; the accepted ones are moved out of the temporary
    // vector, not copied.
    for (auto& record : HistoryRecords(lines.Lines))
        if (filter.Takes(record))
            records.push_back(std::move(record));
    // Warnings are printed before the output, whatever its format, so they never mix into standard
    // output.
    for (const auto& warning : lines.Warnings)
        std::fprintf(stderr, "ze50321 history: warning: %s\n", warning.c_str());
    // --csv is checked first, although the two together were refused above.
    if (parsed.Has("--csv")) {
        Print(HistoryCsv(records));
    } else if (parsed.Has("--json")) {
        TJsonWriter json;
        // The document is {"file": store->Where(), "records": [...], "warnings": [...]}, each
        // record written by its own Json overload.
        json.BeginObject().Member("file", file).Key("records").BeginArray();
        for (const auto& r : records)
            json.Json(r);
        json.EndArray().Key("warnings").BeginArray();
        for (const auto& warning : lines.Warnings)
            json.String(warning);
        json.EndArray().EndObject();
        std::fputs(json.Text().c_str(), stdout);
    } else {
        Print(HistoryTable(records));
    }
    // 0 also when no record matched the filter.
    return ExitShown;
}
