/*
 * Turns record lines into history. HistoryRecords parses the lines and keeps those without a
 * "kind" member. THistoryFilter picks among them by start, port, label and failure, with start
 * compared as text against a moment checked by HistorySinceMoment. The records are then shown
 * three ways: HistoryTable gives fixed columns for the terminal, HistoryCsv follows the leaf paths
 * in CsvColumns, and HistoryFields flattens every leaf to a dotted path.
 */
#include "record/RecordHistory.h"

#include "common/TerminalText.h"
#include "record/RecordLine.h"

#include <algorithm>
#include <cstdio>

namespace {

// Too short a text answers false, so the reads below never go past its end.
bool Digits(const std::string& text, std::size_t at, std::size_t count) {
    if (text.size() < at + count)
        return false;
    for (std::size_t i = at; i < at + count; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Callers check Digits first, so stoi always finds digits here.
int Field(const std::string& text, std::size_t at, std::size_t count) {
    return std::stoi(text.substr(at, count));
}

int DaysOfMonth(int year, int month) {
    static const int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the Gregorian rule: 2000 is a leap year and 1900 is not. month must already lie
    // within 1 to 12.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : Days[month - 1];
}

// The member of that name; none when v is no object or has none.
const THistoryRecord* Member(const THistoryRecord* v, const char* name) {
    // Answering none for a missing object lets chains such as Member(Member(r, "adapter"),
    // "serial") run without checks.
    if (!v || !v->is_object())
        return nullptr;
    const auto found = v->find(name);
    return found == v->end() ? nullptr : &*found;
}

std::string Text(const THistoryRecord* v) {
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A leaf as a cell: a string's text, a number as the record writes it, true/false, an array's
// items between blanks, empty for null and objects.
std::string Cell(const THistoryRecord* v) {
    if (!v)
        return std::string();
    if (v->is_string())
        return v->get<std::string>();
    if (v->is_number() || v->is_boolean())
        return v->dump();
    std::string joined;
    // Nested arrays are flattened the same way; [1, "a", true] gives "1 a true".
    if (v->is_array())
        for (const auto& item : *v)
            joined += (joined.empty() ? "" : " ") + Cell(&item);
    return joined;
}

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

// A cell as CSV writes it, a text that looks like a formula made text.
std::string CsvField(std::string text) {
    // A leading =, +, -, @, tab or CR gets an apostrophe so spreadsheets show the text; "-3"
    // becomes "'-3". Text holding a comma, quote or line break is quoted with its quotes doubled,
    // so a"b,c becomes "a""b,c".
    if (!text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos)
        text.insert(0, "'");
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void AddFields(const THistoryRecord& v, const std::string& path,
               std::vector<std::pair<std::string, std::string>>& fields) {
    // Empty objects and arrays count as leaves, written as {} and []. Strings keep their text, and
    // other leaves are written as JSON. For example, {"adapter":{"serial":"X"},"blocks":[1,2]}
    // gives adapter.serial X, blocks[0] 1 and blocks[1] 2.
    if (v.is_object() && !v.empty()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            AddFields(it.value(), path.empty() ? it.key() : path + "." + it.key(), fields);
    } else if (v.is_array() && !v.empty()) {
        for (std::size_t i = 0; i < v.size(); ++i)
            AddFields(v[i], path + "[" + std::to_string(i) + "]", fields);
    } else {
        fields.emplace_back(path, v.is_string() ? v.get<std::string>() : v.dump());
    }
}

} // namespace

std::vector<THistoryRecord> HistoryRecords(const std::vector<std::string>& lines) {
    std::vector<THistoryRecord> records;
    for (const auto& line : lines) {
        THistoryRecord record;
        // Lines that cannot be parsed are dropped without a warning.
        if (ParseRecordLine(line, record) && !record.contains("kind"))
            records.push_back(std::move(record));
    }
    return records;
}

std::optional<std::string> HistorySinceMoment(std::string s) {
    // The Z is left out of the answer: it follows the milliseconds in the record, so that texts
    // without them compare as the moments do.
    if (s.size() > 16 && s.back() == 'Z')
        s.pop_back();
    // Dates and times are checked field by field and ranges are checked too, so 2026-02-30 and
    // T24:00 are refused. Since the answer is compared as text with the record's start, a date
    // alone such as 2026-12-10 sorts before every moment of that day and so takes the whole day.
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
    // After the seconds, either nothing follows or a dot and one to three digits follow. So
    // "2026-12-13T04:22:54.371Z", with its Z dropped above, is accepted, while a bare trailing dot
    // is refused.
    if (s.size() == 19 || (s.size() > 20 && s.size() <= 23 && s[19] == '.' && Digits(s, 20, s.size() - 20)))
        return s;
    return std::nullopt;
}

std::string HistorySinceRefusal(const std::string& text) {
    return "takes an existing date (UTC) as 2026-12-10, 2026-12-10T14:30[:15[.123]] or "
           "2026-12-13T04:22:54.371Z, not \"" +
           text + "\"";
}

bool THistoryFilter::Takes(const THistoryRecord& r) const {
    // Each empty criterion is skipped. With Since set, a record whose start is missing reads as
    // empty text and is left out.
    if (!Since.empty() && Text(Member(&r, "start")) < Since)
        return false;
    const std::string port = Text(Member(&r, "port"));
    // The port may match whole or by the part after its last / or \; "/dev/ttyUSB0" matches
    // ttyUSB0. With no separator, npos + 1 wraps to 0 and the whole name is compared.
    if (!Port.empty() && port != Port && port.substr(port.find_last_of("/\\") + 1) != Port)
        return false;
    if (!Label.empty() && Text(Member(&r, "label")) != Label)
        return false;
    const THistoryRecord* exitCode = Member(&r, "exit_code");
    // Failed keeps every record whose exit_code is not the number 0, including those that have
    // none.
    return !Failed || !(exitCode && exitCode->is_number() && exitCode->get<double>() == 0);
}

const std::vector<std::string>& HistoryTableHeader() {
    static const std::vector<std::string> Header = {"START",    "PORT",    "LABEL", "INIT",
                                                    "FIRMWARE", "PROJECT", "EXIT",  "SECONDS"};
    return Header;
}

std::vector<std::string> HistoryTableRow(const THistoryRecord& r) {
    const THistoryRecord* duration = Member(&r, "duration");
    char seconds[32] = "";
    if (duration && duration->is_number())
        std::snprintf(seconds, sizeof seconds, "%.1f", duration->get<double>());
    const THistoryRecord* lines = Member(&r, "lines");
    std::vector<std::string> row = {Text(Member(&r, "start")),       Text(Member(&r, "port")),
                                    Text(Member(&r, "label")),       Text(Member(lines, "init")),
                                    Text(Member(lines, "firmware")), Text(Member(lines, "project")),
                                    Cell(Member(&r, "exit_code")),   seconds};
    for (auto& cell : row)
        cell = VisibleText(cell);
    return row;
}

std::string HistoryTable(const std::vector<THistoryRecord>& records) {
    std::vector<std::vector<std::string>> rows = {HistoryTableHeader()};
    for (const auto& r : records)
        rows.push_back(HistoryTableRow(r));
    // The header is the first row, so it is aligned with the data.
    return AlignedRows(rows, false);
}

std::string HistoryCsv(const std::vector<THistoryRecord>& records) {
    std::string out;
    for (const auto& column : CsvColumns)
        out += std::string(out.empty() ? "" : ",") + column.first;
    out += "\n";
    for (const auto& r : records) {
        std::string row;
        for (const auto& column : CsvColumns) {
            const THistoryRecord* v = &r;
            // A step that finds nothing makes every later Member answer none, so a missing leaf
            // gives an empty cell.
            for (const char* step : column.second)
                v = Member(v, step);
            // The first column is recognised by its address, so no comma goes before it.
            row += (&column == &CsvColumns[0] ? "" : ",") + CsvField(Cell(v));
        }
        out += row + "\n";
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> HistoryFields(const THistoryRecord& record) {
    std::vector<std::pair<std::string, std::string>> fields;
    // The empty starting path makes top-level members appear under their bare names.
    AddFields(record, "", fields);
    return fields;
}
