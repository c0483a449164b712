/*
 * Turns the station's port rows into table cells and spoken lines, and keeps the bench's rows as
 * events arrive. TBenchRows::Apply appends a row the first time a port is seen and overwrites that
 * row on later events. A Finished event takes the port out of Current and adds the row to the
 * tally, so the port's next event opens a new row. RunningRows and CountsText read Current for the
 * rows still going.
 */
#include "station/BenchRows.h"

#include "common/TerminalText.h"
#include "station/StationTable.h"

#include <cstdio>

namespace {

// snprintf cuts the text at 31 characters instead of writing past the buffer.
std::string Fixed(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A finished row, or one with the default Taken time, keeps its stored Elapsed. A running row
// taken 12.3 s ago shows 12.3.
double ElapsedOf(const TPortRow& row, std::chrono::steady_clock::time_point now) {
    if (!row.Result.empty() || row.Taken == std::chrono::steady_clock::time_point{})
        return row.Elapsed;
    return std::chrono::duration<double>(now - row.Taken).count();
}

// Unknown fields show "-", and all others pass through VisibleText.
std::string OrDash(const std::string& text) {
    return text.empty() ? "-" : VisibleText(text);
}

} // namespace

const char* BenchColumnTitle(TBenchColumn column) {
    switch (column) {
    case TBenchColumn::Port:
        return "Port";
    case TBenchColumn::Adapter:
        return "Adapter";
    case TBenchColumn::Label:
        return "Label";
    case TBenchColumn::Address:
        return "Address";
    case TBenchColumn::Line:
        return "Line";
    case TBenchColumn::Progress:
        return "Progress";
    case TBenchColumn::BytesPerSecond:
        return "Bytes/s";
    case TBenchColumn::Elapsed:
        return "Elapsed";
    case TBenchColumn::Result:
        return "Result";
    case TBenchColumn::Count:
        break;
    }
    return "";
}

std::string BenchCellText(const TPortRow& row, TBenchColumn column,
                          std::chrono::steady_clock::time_point now) {
    switch (column) {
    case TBenchColumn::Port:
        // The row's Name is shown when set, else its Port path.
        return OrDash(row.Name.empty() ? row.Port : row.Name);
    case TBenchColumn::Adapter:
        return OrDash(row.Adapter);
    case TBenchColumn::Label:
        return OrDash(row.Label);
    case TBenchColumn::Address:
        return OrDash(row.Address);
    case TBenchColumn::Line:
        return OrDash(row.Line);
    case TBenchColumn::Progress:
        return std::to_string(row.Percent) + " %";
    case TBenchColumn::BytesPerSecond:
        return Fixed(row.BytesPerSecond, "%.0f");
    case TBenchColumn::Elapsed:
        return Fixed(ElapsedOf(row, now), "%.1f s");
    case TBenchColumn::Result:
        if (row.Result.empty())
            // A line's "OK" while the update still runs is no result yet.
            return row.State == ResultOk ? "running (OK so far)" : OrDash(row.State);
        // A finished row shows its Result, with the Reason after a colon when there is one.
        return row.Reason.empty() ? row.Result : row.Result + ": " + VisibleText(row.Reason);
    case TBenchColumn::Count:
        break;
    }
    return "";
}

// The order is the port, then the label and address if known. A running row then gives its line,
// progress and state; a finished row gives its result and elapsed time.
std::string BenchRowText(const TPortRow& row, std::chrono::steady_clock::time_point now) {
    std::string text = BenchCellText(row, TBenchColumn::Port, now);
    if (!row.Label.empty())
        text += ", label " + VisibleText(row.Label);
    if (!row.Address.empty())
        text += ", address " + row.Address;
    if (row.Result.empty())
        return text + ", " + OrDash(row.Line) + ", " + BenchCellText(row, TBenchColumn::Progress, now) +
               ", running: " + BenchCellText(row, TBenchColumn::Result, now);
    return text + ", " + BenchCellText(row, TBenchColumn::Result, now) + ", " +
           BenchCellText(row, TBenchColumn::Elapsed, now);
}

TBenchRows::TChange TBenchRows::Apply(const TStationEvent& event) {
    TChange change;
    const auto current = Current.find(event.Row.Port);
    // A port not in Current starts a new row at the end. A Finished event here adds the row but
    // never enters it in Current, so the port's next event adds another row.
    if (current == Current.end()) {
        change.Row = Rows.size();
        change.Added = true;
        Rows.push_back(event.Row);
        if (event.Kind != TStationEventKind::Finished)
            Current[event.Row.Port] = change.Row;
    } else {
        change.Row = current->second;
        // Later events replace the whole row, not single fields.
        Rows[change.Row] = event.Row;
        if (event.Kind == TStationEventKind::Finished)
            Current.erase(current);
    }
    // Each Finished event is counted in the tally, whether it opened a row or closed one.
    if (event.Kind == TStationEventKind::Finished)
        Counts.Add(event.Row);
    return change;
}

std::vector<std::size_t> TBenchRows::RunningRows() const {
    std::vector<std::size_t> rows;
    // The indices come in the map's order of port names, not in the order the ports were taken.
    for (const auto& entry : Current)
        rows.push_back(entry.second);
    return rows;
}

std::string TBenchRows::CountsText() const {
    // The running count is the number of rows still open in Current.
    return LiveSummaryText(Current.size(), Counts);
}
