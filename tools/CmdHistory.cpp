#include "tools/Arguments.h"
#include "tools/Commands.h"

#include "common/JsonWriter.h"
#include "common/TerminalText.h"
#include "plant/PlantConninfo.h"
#include "plant/PlantRecords.h"
#include "record/RecordFile.h"
#include "record/RecordLine.h"
#include "record/RecordPlace.h"
#include "record/RecordStore.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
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

using TJson = nlohmann::ordered_json;

bool Digits(const std::string& text, std::size_t at, std::size_t count) {
    if (text.size() < at + count)
        return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

int Field(const std::string& text, std::size_t at, std::size_t count) {
    return std::stoi(text.substr(at, count));
}

int DaysOfMonth(int year, int month) {
    static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

// A moment in the record's own form (UTC): 2026-12-10, 2026-12-10T14:30, 2026-12-10T14:30:15 or
// 2026-12-10T14:30:15.123, with or without the Z; a date and time that exist. Answers the text that
// the record's starts are compared with, so that texts compare as moments do (the Z left out: it
// follows the milliseconds there); none when s is no such moment.
std::optional<std::string> SinceMoment(std::string s) {
    if (s.size() > 16 && s.back() == 'Z')
        s.pop_back();
    if (s.size() < 10 || !Digits(s, 0, 4) || s[4] != '-' || !Digits(s, 5, 2) || s[7] != '-' ||
        !Digits(s, 8, 2))
        return std::nullopt;
    const int year = Field(s, 0, 4), month = Field(s, 5, 2), day = Field(s, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > DaysOfMonth(year, month))
        return std::nullopt;
    if (s.size() == 10)
        return s;
    if (s.size() < 16 || s[10] != 'T' || !Digits(s, 11, 2) || s[13] != ':' || !Digits(s, 14, 2) ||
        Field(s, 11, 2) > 23 || Field(s, 14, 2) > 59)
        return std::nullopt;
    if (s.size() == 16)
        return s;
    if (s.size() < 19 || s[16] != ':' || !Digits(s, 17, 2) || Field(s, 17, 2) > 59)
        return std::nullopt;
    if (s.size() == 19 || (s.size() > 20 && s.size() <= 23 && s[19] == '.' && Digits(s, 20, s.size() - 20)))
        return s;
    return std::nullopt;
}

// The member of that name; none when v is no object or has none.
const TJson* Member(const TJson* v, const char* name) {
    if (!v || !v->is_object())
        return nullptr;
    const auto found = v->find(name);
    return found == v->end() ? nullptr : &*found;
}

std::string Text(const TJson* v) {
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A leaf as a cell: a string's text, a number as the record writes it, true/false, an array's
// items between blanks, empty for null and objects.
std::string Cell(const TJson* v) {
    if (!v)
        return std::string();
    if (v->is_string())
        return v->get<std::string>();
    if (v->is_number() || v->is_boolean())
        return v->dump();
    std::string joined;
    if (v->is_array())
        for (const auto& item : *v)
            joined += (joined.empty() ? "" : " ") + Cell(&item);
    return joined;
}

struct TFilter {
    std::string Since, Port, Label;
    bool Failed = false;

    bool Takes(const TJson& r) const {
        if (!Since.empty() && Text(Member(&r, "start")) < Since)
            return false;
        const std::string port = Text(Member(&r, "port"));
        if (!Port.empty() && port != Port && port.substr(port.find_last_of("/\\") + 1) != Port)
            return false;
        if (!Label.empty() && Text(Member(&r, "label")) != Label)
            return false;
        const TJson* exitCode = Member(&r, "exit_code");
        return !Failed || !(exitCode && exitCode->is_number() && exitCode->get<double>() == 0);
    }
};

// The CSV's columns: the header's name and the path of the record's leaf.
const std::pair<const char*, std::vector<const char*>> CsvColumns[] = {
    {"start", {"start"}},
    {"end", {"end"}},
    {"host", {"host"}},
    {"user", {"user"}},
    {"program", {"program"}},
    {"version", {"version"}},
    {"port", {"port"}},
    {"vendor_id", {"adapter", "vendor_id"}},
    {"product_id", {"adapter", "product_id"}},
    {"adapter_serial", {"adapter", "serial"}},
    {"adapter_product", {"adapter", "product"}},
    {"adapter_maker", {"adapter", "maker"}},
    {"firmware_name", {"firmware", "name"}},
    {"firmware_size", {"firmware", "size"}},
    {"firmware_sha256", {"firmware", "sha256"}},
    {"image_hex", {"image", "hex"}},
    {"options", {"options"}},
    {"init", {"lines", "init"}},
    {"firmware", {"lines", "firmware"}},
    {"project", {"lines", "project"}},
    {"blocks", {"blocks"}},
    {"retries", {"retries"}},
    {"duration", {"duration"}},
    {"exit_code", {"exit_code"}},
    {"label", {"label"}},
};

// A cell as CSV writes it. A text a spreadsheet would take for a formula (it begins with =, +, -,
// @, a tab or a carriage return) gets a leading apostrophe, so that it is read as text.
std::string CsvField(std::string text) {
    if (!text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos)
        text.insert(0, "'");
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void PrintCsv(const std::vector<TJson>& records) {
    std::string out;
    for (const auto& [name, path] : CsvColumns)
        out += std::string(out.empty() ? "" : ",") + name;
    out += "\n";
    for (const auto& r : records) {
        std::string row;
        for (const auto& [name, path] : CsvColumns) {
            const TJson* v = &r;
            for (const char* step : path)
                v = Member(v, step);
            row += (&name == &CsvColumns[0].first ? "" : ",") + CsvField(Cell(v));
        }
        out += row + "\n";
    }
    std::fputs(out.c_str(), stdout);
}

void PrintTable(const std::vector<TJson>& records) {
    std::vector<std::vector<std::string>> rows = {
        {"START", "PORT", "LABEL", "INIT", "FIRMWARE", "PROJECT", "EXIT", "SECONDS"}};
    for (const auto& r : records) {
        const TJson* duration = Member(&r, "duration");
        char seconds[32] = "";
        if (duration && duration->is_number())
            std::snprintf(seconds, sizeof seconds, "%.1f", duration->get<double>());
        const TJson* lines = Member(&r, "lines");
        rows.push_back({Text(Member(&r, "start")), Text(Member(&r, "port")), Text(Member(&r, "label")),
                        Text(Member(lines, "init")), Text(Member(lines, "firmware")),
                        Text(Member(lines, "project")), Cell(Member(&r, "exit_code")), seconds});
        for (auto& cell : rows.back())
            cell = VisibleText(cell);
    }
    std::vector<std::size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], DisplayWidth(row[i]));
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line +=
                i + 1 < row.size() ? row[i] + std::string(widths[i] - DisplayWidth(row[i]) + 2, ' ') : row[i];
        std::fputs((line + "\n").c_str(), stdout);
    }
}

// The store the record is read from: a plant (--plant, $ZE50321_PLANT), else the record file
// (--records, $ZE50321_RECORDS, the default).
std::unique_ptr<TRecordStore> HistoryStore(const TArguments& parsed) {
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
    TFilter filter;
    const std::string since = parsed.Value("--since").value_or("");
    filter.Port = parsed.Value("--port").value_or("");
    filter.Label = parsed.Value("--label").value_or("");
    filter.Failed = parsed.Has("--failed");
    if (parsed.Has("--since")) {
        filter.Since = SinceMoment(since).value_or("");
        if (filter.Since.empty())
            parsed.Refuse(
                "--since takes an existing date (UTC) as 2026-12-10, 2026-12-10T14:30[:15[.123]] or "
                "2026-12-13T04:22:54.371Z, not \"" +
                since + "\"");
    }
    if (parsed.Has("--json") && parsed.Has("--csv"))
        parsed.Refuse("--json and --csv exclude each other");
    if (parsed.Has("--records") && parsed.Has("--plant"))
        parsed.Refuse("--records and --plant exclude each other");
    if (!parsed.Error.empty())
        return UsageError("history", parsed.Error, Help());

    std::unique_ptr<TRecordStore> store = HistoryStore(parsed);
    TParsedRecords parsedRecords;
    std::string why = "no folder for it is known (set ZE50321_RECORDS or give --records FILE)";
    if (!store || !ReadParsedRecords(*store, parsedRecords, why)) {
        std::fprintf(stderr, "ze50321 history: cannot read the record: %s\n",
                     WithoutPassword(why, ChosenPlant(parsed.Value("--plant").value_or(""))).c_str());
        return ExitUnreadable;
    }
    const std::string file = store->Where();
    TRecordLines lines;
    lines.Warnings = std::move(parsedRecords.Warnings);
    std::vector<TJson> records;
    for (auto& record : parsedRecords.Records) {
        // Lines with a kind (a plan's claims and releases) are no updates.
        if (!record.contains("kind") && filter.Takes(record))
            records.push_back(std::move(record));
    }
    for (const auto& warning : lines.Warnings)
        std::fprintf(stderr, "ze50321 history: warning: %s\n", warning.c_str());
    if (parsed.Has("--csv")) {
        PrintCsv(records);
    } else if (parsed.Has("--json")) {
        TJsonWriter json;
        json.BeginObject().Member("file", file).Key("records").BeginArray();
        for (const auto& r : records)
            json.Json(r);
        json.EndArray().Key("warnings").BeginArray();
        for (const auto& warning : lines.Warnings)
            json.String(warning);
        json.EndArray().EndObject();
        std::fputs(json.Text().c_str(), stdout);
    } else {
        PrintTable(records);
    }
    return ExitShown;
}
