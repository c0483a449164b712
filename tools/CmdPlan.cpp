/*
 * Implements the plan command, which shows each plan row's commissioning state, releases a claimed
 * row or imports a plan CSV into a plant database. RunPlan checks the action and options, then
 * routes the work either to the plant functions, when ChosenPlant yields a connection string, or
 * to the record-file functions. A named CSV is read and checked through ReadUsablePlan. Status
 * produces one TRowStatus per plan row, and PrintStatus prints them as an aligned table, as the
 * CSV with a state column, or as JSON. Plant errors pass through PlantRefused, which strips the
 * connection's password from the message.
 */
#include "tools/Arguments.h"
#include "tools/Commands.h"

#include "common/JsonWriter.h"
#include "common/TerminalText.h"
#include "plan/CsvTable.h"
#include "plan/PlanChecks.h"
#include "plan/PlanClaims.h"
#include "plan/PlanReader.h"
#include "plant/Plant.h"
#include "plant/PlantConninfo.h"
#include "plant/PlantPlans.h"
#include "plant/PlantSchema.h"
#include "record/RecordFile.h"
#include "record/RecordPlace.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitRefused = 1; // the plan has problems, the record cannot be read or written, or the
                               // row cannot be released

std::string Help() {
    return "Usage: ze50321 plan status PLAN.csv [--records FILE] [--json | --csv]\n"
           "       ze50321 plan release PLAN.csv LINE [--records FILE]\n"
           "       ze50321 plan import PLAN.csv --name NAME [--plant CONNINFO]\n"
           "       ze50321 plan status NAME [--plant CONNINFO] [--json | --csv]\n"
           "       ze50321 plan release NAME LINE [--plant CONNINFO]\n"
           "\n"
           "A plan gives each converter its own parameters: a CSV file (comma or semicolon, as a\n"
           "spreadsheet saves it) with a header row naming its columns, an optional label column\n"
           "(a converter's serial number or tag) and any of the names 'params --set' takes (ip,\n"
           "mask, gateway, ...), one row per converter. The commissioning record is its memory:\n"
           "a row is free, claimed (a converter took it), done (its converter ended OK with the\n"
           "image read back), or its address is used (another row's converter holds it).\n"
           "\n"
           "  status    each row with its state; for a claimed or done row the port, the time and\n"
           "            the converter's label; the counts at the end\n"
           "  release   frees the claimed row at LINE of the file, once a person has checked its\n"
           "            converter (a claim left by a station that died stays until released)\n"
           "  import    stores the plan in a plant under NAME, checked as a station checks it, every\n"
           "            row free; with a plant (--plant or $ZE50321_PLANT) status and release take the\n"
           "            plan's NAME, and the plant keeps its rows' states\n"
           "\n"
           "  --plant CONNINFO  the plant (a libpq URI or key=value string; default: $ZE50321_PLANT)\n"
           "  --name NAME       the plan's name in the plant\n"
           "  --json          one JSON document: the rows, their states, the counts\n"
           "  --csv           the plan given back with a state column, for its spreadsheet\n"
           "  --records FILE  the record file (default: $ZE50321_RECORDS, else\n"
           "                  $XDG_DATA_HOME/ze50321/records.jsonl)\n"
           "  -h, --help      this text\n"
           "\n"
           "Exit codes: 0 shown or released; 1 the plan has problems, the record cannot be read or\n"
           "written, or the row is not claimed; 64 usage\n";
}

// The plan read and its rows' own values checked as the window checks them; its problems on
// standard error, and false, when it cannot be used.
bool ReadUsablePlan(const std::string& path, TPlanReading& reading) {
    reading = ReadPlanFile(path);
    // Content checks run only on a plan that read without problems, and reading and content
    // problems alike are printed and refuse the plan.
    if (reading.Problems.empty())
        for (auto& problem : CheckPlan(reading.Plan, TParamValues{}))
            if (problem.Line > 0) // without the project, only what the rows set is known
                reading.Problems.push_back(std::move(problem));
    for (const auto& problem : reading.Problems)
        std::fprintf(stderr, "ze50321 plan: %s\n", problem.Text().c_str());
    return reading.Problems.empty();
}

std::string UpperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return text;
}

std::string StateText(const TRowStatus& status) {
    std::string text = RowStateName(status.State);
    // A row that is held shows as its state name, then " by " and HeldBy; when HeldBy is empty
    // only the state name is shown.
    return status.HeldBy.empty() ? text : text + " by " + status.HeldBy;
}

void PrintTable(const TPlan& plan, const std::vector<TRowStatus>& statuses) {
    // The header row is LINE, then the plan's columns upper-cased, then the four status titles,
    // and each data row below follows the same order.
    std::vector<std::vector<std::string>> rows(1, {"LINE"});
    for (const auto& column : plan.Columns)
        rows[0].push_back(UpperCase(column));
    for (const char* title : {"STATE", "SERIAL PORT", "TIME", "CONVERTER LABEL"})
        rows[0].push_back(title);
    // statuses is indexed in step with plan.Rows, so the caller must supply exactly one status per
    // row.
    for (std::size_t i = 0; i < plan.Rows.size(); ++i) {
        const TRowStatus& s = statuses[i];
        std::vector<std::string> row{std::to_string(plan.Rows[i].Line)};
        row.insert(row.end(), plan.Rows[i].Cells.begin(), plan.Rows[i].Cells.end());
        row.insert(row.end(), {StateText(s), s.Port, s.Time, s.ConverterLabel});
        // Every cell goes through VisibleText before AlignedRows measures the columns.
        for (auto& cell : row)
            cell = VisibleText(cell);
        rows.push_back(row);
    }
    const std::string out = AlignedRows(rows, true);
    std::fputs(out.c_str(), stdout);
}

void PrintCsv(const TPlan& plan, const std::vector<TRowStatus>& statuses) {
    // The plan's own separator is reused, so the file goes back to the spreadsheet in the form it
    // came from.
    const char sep = plan.Separator;
    std::string out;
    // Each original header and cell is followed by the separator, which makes state the last
    // column. Lines end in CRLF.
    for (const auto& header : plan.Headers)
        out += CsvCell(header, sep) + sep;
    out += "state\r\n";
    for (std::size_t i = 0; i < plan.Rows.size(); ++i) {
        for (const auto& cell : plan.Rows[i].Cells)
            out += CsvCell(cell, sep) + sep;
        // The state text is quoted through CsvCell too, since HeldBy can contain the separator.
        out += CsvCell(StateText(statuses[i]), sep) + "\r\n";
    }
    std::fputs(out.c_str(), stdout);
}

void PrintJson(const TPlan& plan, const std::string& records, const std::vector<TRowStatus>& statuses,
               const std::vector<std::string>& warnings) {
    TJsonWriter json;
    json.BeginObject().Member("plan", plan.Name).Member("records", records).Key("rows").BeginArray();
    for (std::size_t i = 0; i < plan.Rows.size(); ++i) {
        const TRowStatus& s = statuses[i];
        // label is the row's cell in PlanLabelColumn. The values object holds the columns
        // PlanRecordOf takes from the row.
        json.BeginObject().Member("line", s.Line).Member("label", plan.Cell(plan.Rows[i], PlanLabelColumn));
        json.Key("values").BeginObject();
        for (const auto& [column, value] : PlanRecordOf(plan, plan.Rows[i]).Values)
            json.Member(column, value);
        json.EndObject().Member("state", RowStateName(s.State)).Member("port", s.Port).Member("time", s.Time);
        json.Member("host", s.Host).Member("converter_label", s.ConverterLabel).Member("held_by", s.HeldBy);
        json.EndObject();
    }
    // The counts are derived from the same statuses as the rows above, so they always agree with
    // them.
    const TPlanCounts c = CountRows(statuses);
    json.EndArray().Key("counts").BeginObject().Member("rows", c.Rows).Member("done", c.Done);
    json.Member("claimed", c.Claimed)
        .Member("free", c.Free)
        .Member("address_used", c.AddressUsed)
        .EndObject();
    // warnings are the record file's warnings. The plant route passes an empty TRecordLines, so
    // its array is empty.
    json.Key("warnings").BeginArray();
    for (const auto& warning : warnings)
        json.String(warning);
    json.EndArray().EndObject();
    std::fputs(json.Text().c_str(), stdout);
}

void PrintStatus(TArguments& parsed, const TPlanReading& reading, const std::string& records,
                 const std::vector<TRowStatus>& statuses, const TRecordLines& lines) {
    // RunPlan refuses --json together with --csv, so at most one of the first two branches can
    // apply.
    if (parsed.Has("--json")) {
        PrintJson(reading.Plan, records, statuses, lines.Warnings);
    } else if (parsed.Has("--csv")) {
        PrintCsv(reading.Plan, statuses);
    } else {
        PrintTable(reading.Plan, statuses);
        // The count summary is appended only to the table; the CSV and JSON forms carry no
        // trailing text.
        std::fputs((PlanCountsText(CountRows(statuses)) + "\n").c_str(), stdout);
    }
}

int RunStatus(TArguments& parsed, const std::string& records) {
    TPlanReading reading;
    // Positional[0] is the action, so Positional[1] is the plan file.
    if (!ReadUsablePlan(parsed.Positional[1], reading))
        return ExitRefused;
    TRecordLines lines;
    std::string why;
    // A record that cannot be read refuses the whole status, because no row's state can be known
    // without it.
    if (!ReadRecordLines(records, lines, why)) {
        std::fprintf(stderr, "ze50321 plan: cannot read the record: %s\n", why.c_str());
        return ExitRefused;
    }
    // Warnings go to standard error here and, with --json, into the document as well.
    for (const auto& warning : lines.Warnings)
        std::fprintf(stderr, "ze50321 plan: warning: %s\n", warning.c_str());
    PrintStatus(parsed, reading, records, PlanStatus(reading.Plan, lines.Lines), lines);
    return ExitDone;
}

int PlantRefused(const std::string& why, const std::string& conninfo) {
    // The conninfo is passed in so that its password is removed from the message before printing.
    std::fprintf(stderr, "ze50321 plan: %s\n", WithoutPassword(why, conninfo).c_str());
    return ExitRefused;
}

// The plant's plan named by the command line, with its schema checked.
bool LoadNamedPlan(TPgConnection& connection, const std::string& name, TPlanReading& reading,
                   std::string& why) {
    // The schema is checked first; if that fails, the plan is never looked up and why holds the
    // schema's reason.
    return CheckPlantSchema(connection, why) && LoadPlantPlan(connection, name, reading.Plan, why);
}

int RunPlantImport(TArguments& parsed, const std::string& conninfo) {
    TPlanReading reading;
    if (!ReadUsablePlan(parsed.Positional[1], reading))
        return ExitRefused;
    // RunPlan has already refused a missing or empty --name, so the fallback to an empty string is
    // never used here.
    const std::string name = parsed.Value("--name").value_or("");
    TPgConnection connection(conninfo);
    std::string why;
    // The CSV is checked before the plant is contacted, so a plan with problems never reaches the
    // database.
    if (!CheckPlantSchema(connection, why) || !ImportPlantPlan(connection, name, reading.Plan, why))
        return PlantRefused("cannot import the plan " + parsed.Positional[1] + " as " + name + ": " + why,
                            conninfo);
    std::printf("plan %s imported from %s: %zu rows, all free\n", name.c_str(), parsed.Positional[1].c_str(),
                reading.Plan.Rows.size());
    return ExitDone;
}

int RunPlantStatus(TArguments& parsed, const std::string& conninfo) {
    TPgConnection connection(conninfo);
    TPlanReading reading;
    std::vector<TRowStatus> statuses;
    std::string why;
    if (!LoadNamedPlan(connection, parsed.Positional[1], reading, why) ||
        !PlantPlanStatus(connection, reading.Plan, statuses, why))
        return PlantRefused(why, conninfo);
    // Where a file route shows the record file's path, this shows the connection as
    // connection.Shown() gives it. The empty TRecordLines adds no warnings.
    PrintStatus(parsed, reading, connection.Shown(), statuses, TRecordLines());
    return ExitDone;
}

int RunPlantRelease(TArguments& parsed, const std::string& conninfo) {
    TPgConnection connection(conninfo);
    TPlanReading reading;
    std::string why;
    if (!LoadNamedPlan(connection, parsed.Positional[1], reading, why))
        return PlantRefused(why, conninfo);
    // PlainNumber has already limited LINE to at most nine digits, so the largest value,
    // 999999999, fits in an int and stoi does not throw.
    const int line = std::stoi(parsed.Positional[2]);
    const TReleased released = ReleasePlantRow(connection, reading.Plan, line);
    if (!released.Released)
        return PlantRefused(released.Why, conninfo);
    const TRowStatus& was = released.Before;
    // The row's key is looked up only after a successful release, for the confirmation line.
    const std::string key = reading.Plan.Key(*reading.Plan.RowAt(line));
    std::printf("line %d (%s) released: it was claimed by %s on %s, port %s, at %s\n", line, key.c_str(),
                was.Program.c_str(), was.Host.c_str(), was.Port.c_str(), was.Time.c_str());
    return ExitDone;
}

int RunRelease(TArguments& parsed, const std::string& records) {
    TPlanReading reading;
    if (!ReadUsablePlan(parsed.Positional[1], reading))
        return ExitRefused;
    const int line = std::stoi(parsed.Positional[2]);
    // Only Program is set on the claimant handed to ReleaseRow, naming this command.
    TClaimant claimant;
    claimant.Program = "ze50321 plan release";
    const TReleased released = ReleaseRow(reading.Plan, records, line, claimant);
    if (!released.Released) {
        std::fprintf(stderr, "ze50321 plan: %s\n", released.Why.c_str());
        return ExitRefused;
    }
    const TRowStatus& was = released.Before;
    const std::string key = reading.Plan.Key(*reading.Plan.RowAt(line));
    std::printf("line %d (%s) released: it was claimed by %s on %s, port %s, at %s\n", line, key.c_str(),
                was.Program.c_str(), was.Host.c_str(), was.Port.c_str(), was.Time.c_str());
    return ExitDone;
}

bool PlainNumber(const std::string& text) {
    // One to nine ASCII digits are accepted, "0" included; a sign, a space or an empty text is
    // refused.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int RunPlan(const std::vector<std::string>& args) {
    TArguments parsed(args, {{"--records", true}, {"--json"}, {"--csv"}, {"--plant", true}, {"--name", true}},
                      3);
    if (parsed.Help) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    parsed.NeedPositional(1, "status, release or import is needed");
    // Positional can be empty after NeedPositional records its error, hence the guard before
    // indexing.
    const std::string action = parsed.Positional.empty() ? std::string() : parsed.Positional[0];
    if (!action.empty() && action != "status" && action != "release" && action != "import")
        parsed.Refuse("unknown action '" + action + "' (status, release or import)");
    // An absent or empty --plant leaves the choice to ChosenPlant, which the help describes as
    // falling back to $ZE50321_PLANT.
    const std::string plant = ChosenPlant(parsed.Value("--plant").value_or(""));
    // With a plant the row states live in the database, so a record file cannot also be named.
    if (!plant.empty() && parsed.Has("--records"))
        parsed.Refuse("a plant keeps its plan's states itself: --records is for a plan file");
    if (action == "import") {
        if (plant.empty())
            parsed.Refuse(
                "import stores the plan in a plant: --plant CONNINFO (or $ZE50321_PLANT) is needed");
        if (!parsed.Has("--name") || parsed.Value("--name")->empty())
            parsed.Refuse("import needs the plan's --name NAME");
        // import takes only the action and one CSV; a third positional is refused.
        if (parsed.Positional.size() > 2)
            parsed.Refuse("import takes one PLAN.csv, not also '" + parsed.Positional[2] + "'");
    } else if (parsed.Has("--name")) {
        parsed.Refuse("--name is for import");
    }
    // The second positional is a CSV path when there is no plant or when importing, and a stored
    // plan's NAME otherwise, so the message names whichever is missing.
    parsed.NeedPositional(2, plant.empty() || action == "import" ? "PLAN.csv is needed"
                                                                 : "the plan's NAME is needed");
    if (action == "status" && parsed.Positional.size() > 2)
        parsed.Refuse("status takes one PLAN.csv, not also '" + parsed.Positional[2] + "'");
    if (action == "release") {
        parsed.NeedPositional(3, "release needs the row's LINE in the file");
        // The size test is needed because NeedPositional only records an error and does not stop
        // the parse.
        if (parsed.Positional.size() > 2 && !PlainNumber(parsed.Positional[2]))
            parsed.Refuse("LINE is a line number of the file, not '" + parsed.Positional[2] + "'");
        if (parsed.Has("--json") || parsed.Has("--csv"))
            parsed.Refuse("release takes neither --json nor --csv");
    }
    if (parsed.Has("--json") && parsed.Has("--csv"))
        parsed.Refuse("--json and --csv exclude each other");
    // All refusals gathered above are reported together through one usage error.
    if (!parsed.Error.empty())
        return UsageError("plan", parsed.Error, Help());
    // The plant route comes first. Import always takes it, because an import without a plant was
    // refused above.
    if (!plant.empty())
        return action == "import"   ? RunPlantImport(parsed, plant)
               : action == "status" ? RunPlantStatus(parsed, plant)
                                    : RunPlantRelease(parsed, plant);
    // A record file is needed only on the file route.
    const std::string records = ChosenRecordFile(parsed.Value("--records").value_or(""));
    if (records.empty()) {
        std::fprintf(stderr,
                     "ze50321 plan: no record file is known (set ZE50321_RECORDS or give --records FILE)\n");
        return ExitRefused;
    }
    // Only status and release remain here, since an import without a plant never gets this far.
    return action == "status" ? RunStatus(parsed, records) : RunRelease(parsed, records);
}
