#pragma once

#include "common/Terminal.h"
#include "station/PortOutcome.h"
#include "station/StationOutput.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The table's lines: a header, then one row per port (port, adapter, the line now running, percent,
// bytes per second, elapsed, result; a running port's result is its line's text), columns padded
// to their widest entry. now gives a running port's elapsed time.
std::vector<std::string> StationTableLines(const std::vector<TPortRow>& rows,
                                           std::chrono::steady_clock::time_point now);

// The summary line under the table while ports run: "2 running, " before the summary text.
std::string LiveSummaryText(std::size_t running, const TStationTally& tally);

// The terminal lines a line of text takes on a terminal columns wide (0: not known, one line).
std::size_t TerminalLines(const std::string& text, int columns);

// The station on a terminal. The header is printed once; a port that ends is printed once, as a
// row of the table, above the live area; the live area below it is redrawn in place at each tick:
// the running ports' rows, the summary line and the latest warnings. The live area never takes more
// lines than the terminal has, so that it is always redrawn whole and leaves nothing behind.
class TStationTable : public TStationOutput {
public:
    using TSize = std::function<TTerminalSize()>;
    // size tells the terminal's size at each drawing; empty: out's terminal. planColumns: the
    // columns LABEL and ADDRESS (a plan or labels in use).
    explicit TStationTable(std::FILE* out, TSize size = {}, bool planColumns = false);
    void Event(const TStationEvent& event) override;
    void Tick(std::chrono::steady_clock::time_point now) override;
    void Warning(const std::string& text) override;
    void Summary(const std::vector<TPortRow>& finished, const std::string& text, int exitCode) override;

private:
    static constexpr std::size_t Columns = 9;
    using TCells = std::array<std::string, Columns>;

    std::string Format(const TCells& cells);
    void Draw(const std::vector<std::string>& live, std::chrono::steady_clock::time_point now);

    std::FILE* Out;
    TSize Size;
    std::vector<TPortRow> Rows; // the running ports, in the order taken
    std::vector<TCells> Ended;  // rows ended since the last drawing, to be printed once
    TStationTally Tally;        // all that is kept of the ports that ended
    std::array<std::size_t, Columns> Widths{};
    bool PlanColumns = false;
    bool HeaderPrinted = false;
    std::mutex WarningLock;            // Pending: warnings come from the ports' threads
    std::vector<std::string> Pending;  // warnings not drawn yet
    std::vector<std::string> Warnings; // the latest warnings, in the live area
    bool Dirty = true;
    std::size_t Drawn = 0; // terminal lines of the live area drawn last time, to go back over
};
