#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The record read back as a history of updates: which updates to show, and the table and CSV that
// show them. The command line and the configurator's window both show it through these.

using THistoryRecord = nlohmann::ordered_json;

// The updates among the record's lines (see ReadRecordLines), in their order: the lines read as
// records that have no kind (a plan's claims and releases are no updates).
std::vector<THistoryRecord> HistoryRecords(const std::vector<std::string>& lines);

// A moment in the record's own form (UTC): 2026-12-10, 2026-12-10T14:30, 2026-12-10T14:30:15 or
// 2026-12-10T14:30:15.123, with or without the Z; a date and time that exist. Answers the text that
// the record's starts are compared with; none when text is no such moment.
std::optional<std::string> HistorySinceMoment(std::string text);

// Why text is refused as a moment, for the user.
std::string HistorySinceRefusal(const std::string& text);

// Which updates are shown; an empty text does not filter.
struct THistoryFilter {
    std::string Since; // as HistorySinceMoment answers it
    std::string Port;  // the port's path, or its last part (ttyUSB0)
    std::string Label;
    bool Failed = false; // only updates that did not end with exit code 0

    bool Takes(const THistoryRecord& record) const;
};

// The table's header and an update's row, its texts with control characters written visibly.
const std::vector<std::string>& HistoryTableHeader();
std::vector<std::string> HistoryTableRow(const THistoryRecord& record);

// The table as the terminal shows it: the header and the rows, columns aligned by display width.
std::string HistoryTable(const std::vector<THistoryRecord>& records);

// Comma-separated values with a header row. A text a spreadsheet would take for a formula (it
// begins with =, +, -, @, a tab or a carriage return) gets a leading apostrophe.
std::string HistoryCsv(const std::vector<THistoryRecord>& records);

// Every leaf of a record, in its order, as a path (adapter.serial, transfers[0].line) and a text:
// a string's text, anything else as JSON writes it; an empty object or array is a leaf too.
std::vector<std::pair<std::string, std::string>> HistoryFields(const THistoryRecord& record);
