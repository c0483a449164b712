#pragma once

#include "station/PortOutcome.h"
#include "station/StationOutput.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// The columns of the bench's table of converters, in their order.
enum class TBenchColumn {
    Port,
    Adapter,
    Label,
    Address,
    Line,
    Progress,
    BytesPerSecond,
    Elapsed,
    Result,
    Count
};

constexpr int BenchColumnCount = static_cast<int>(TBenchColumn::Count);

// The header of a column: "Port", "Adapter", "Label", "Address", "Line", "Progress", "Bytes/s",
// "Elapsed", "Result".
const char* BenchColumnTitle(TBenchColumn column);

// A cell's text: "-" for what is not known; Progress "42 %"; Elapsed "12.3 s" (a running row's from
// now); Result "OK", "Error: FIRMWARE not acknowledged", or, while running, the line's text.
std::string BenchCellText(const TPortRow& row, TBenchColumn column,
                          std::chrono::steady_clock::time_point now);

// The whole row as a screen reader reads it: "ttyUSB4, FIRMWARE, 42 %, running: Write in Progress..."
// or "ttyUSB4, label A17, address 192.168.10.77, OK, 12.3 s".
std::string BenchRowText(const TPortRow& row, std::chrono::steady_clock::time_point now);

// The rows of a bench day, one per converter taken, in the order taken: a port that is taken again
// (the next converter on it) gets a row of its own. Only the counts and the rows are kept.
class TBenchRows {
public:
    // What an event did: the row it changed, and whether that row is new.
    struct TChange {
        std::size_t Row = 0;
        bool Added = false;
    };
    TChange Apply(const TStationEvent& event);
    // Whether Apply(event) would add a row.
    bool Adds(const TStationEvent& event) const { return Current.count(event.Row.Port) == 0; }

    std::size_t Size() const { return Rows.size(); }
    const TPortRow& At(std::size_t row) const { return Rows[row]; }
    std::size_t Running() const { return Current.size(); }
    // The rows still running, for their elapsed time.
    std::vector<std::size_t> RunningRows() const;
    const TStationTally& Tally() const { return Counts; }
    // "2 running, 12 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged".
    std::string CountsText() const;

private:
    std::vector<TPortRow> Rows;
    std::map<std::string, std::size_t> Current; // the running row of each port
    TStationTally Counts;
};
