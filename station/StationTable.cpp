/*
 * Shows the station's ports as a table with fixed columns, either as plain lines or live on a
 * terminal redrawn with ANSI escapes. Event keeps the running rows and turns each finished port
 * into cells to print once, counting it in the tally. Tick redraws only when something changed, a
 * warning waits or a port runs. Draw prints the once-only lines (header, ended rows, warnings
 * pushed out) above the live area and then rewrites that area in place, moving up by the lines it
 * drew last time. Column widths only grow, so rows printed earlier stay lined up with later ones;
 * warnings are queued under a lock because ports' threads send them.
 */
#include "station/StationTable.h"

#include "common/TerminalText.h"

#include <algorithm>
#include <cstdio>

namespace {

// Warnings the live area shows; older ones are printed once above it.
constexpr std::size_t LiveWarnings = 4;

// Percent, bytes per second and elapsed time are right-aligned; the other columns are
// left-aligned.
const bool RightAligned[] = {false, false, false, false, false, true, true, true, false};
// The label's and the address's columns, shown only with a plan or labels.
constexpr std::size_t LabelCell = 2, AddressCell = 3;

// For example 12.34 with "%.1f s" gives "12.3 s".
std::string Fixed(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The columns a terminal gives text: a wide character two, a combining mark none.
std::size_t Shown(const std::string& text) {
    return DisplayWidth(text);
}

// The width counts terminal columns, so rows with wide characters still line up; text wider than
// width is not cut.
std::string Padded(const std::string& text, std::size_t width, bool right) {
    const std::size_t shown = Shown(text);
    const std::string fill(width > shown ? width - shown : 0, ' ');
    return right ? fill + text : text + fill;
}

// A row with no result is running: its elapsed time runs from Taken to now, while an ended row
// shows the Elapsed it recorded.
std::array<std::string, 9> Cells(const TPortRow& r, std::chrono::steady_clock::time_point now) {
    const bool running = r.Result.empty();
    const double elapsed = running ? std::chrono::duration<double>(now - r.Taken).count() : r.Elapsed;
    // A line's "OK" while the update still runs is no result yet.
    const std::string state = r.State == ResultOk ? "running (OK so far)" : r.State;
    // What a device or the system tells (a product string) can hold anything: shown, not obeyed.
    return {VisibleText(r.Name),
            r.Adapter.empty() ? "-" : VisibleText(r.Adapter),
            r.Label.empty() ? "-" : VisibleText(r.Label),
            r.Address.empty() ? "-" : r.Address,
            r.Line,
            std::to_string(r.Percent),
            Fixed(r.BytesPerSecond, "%.0f"),
            Fixed(elapsed, "%.1f s"),
            running            ? state
            : r.Reason.empty() ? r.Result
                               : r.Result + ": " + VisibleText(r.Reason)};
}

const std::array<std::string, 9> Header = {"PORT", "ADAPTER", "LABEL",   "ADDRESS", "LINE",
                                           "%",    "BYTES/S", "ELAPSED", "RESULT"};

// Columns are split by two spaces; the last column is padded only when right-aligned, so lines
// carry no trailing blanks; LABEL and ADDRESS are left out without planColumns.
std::string Joined(const std::array<std::string, 9>& cells, const std::array<std::size_t, 9>& widths,
                   bool planColumns) {
    std::string text;
    for (std::size_t c = 0; c < cells.size(); ++c)
        if (planColumns || (c != LabelCell && c != AddressCell))
            text += (c ? "  " : "") + (c + 1 < cells.size() || RightAligned[c]
                                           ? Padded(cells[c], widths[c], RightAligned[c])
                                           : cells[c]);
    return text;
}

void Widen(std::array<std::size_t, 9>& widths, const std::array<std::string, 9>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c)
        widths[c] = std::max(widths[c], Shown(cells[c]));
}

} // namespace

// Widths cover the header and every row, and the plan columns show as soon as any row has a label
// or an address.
std::vector<std::string> StationTableLines(const std::vector<TPortRow>& rows,
                                           std::chrono::steady_clock::time_point now) {
    std::vector<std::array<std::string, 9>> cells = {Header};
    bool planColumns = false;
    for (const TPortRow& r : rows) {
        cells.push_back(Cells(r, now));
        planColumns = planColumns || !r.Label.empty() || !r.Address.empty();
    }
    std::array<std::size_t, 9> widths{};
    for (const auto& line : cells)
        Widen(widths, line);
    std::vector<std::string> lines;
    for (const auto& line : cells)
        lines.push_back(Joined(line, widths, planColumns));
    return lines;
}

std::string LiveSummaryText(std::size_t running, const TStationTally& tally) {
    return (running > 0 ? std::to_string(running) + " running, " : std::string()) + tally.Text();
}

// Rounds up: text 250 columns wide on a terminal 100 wide takes 3 lines; empty text or an unknown
// width still takes one.
std::size_t TerminalLines(const std::string& text, int columns) {
    const std::size_t shown = Shown(text);
    if (columns <= 0 || shown == 0)
        return 1;
    const auto width = static_cast<std::size_t>(columns);
    return (shown + width - 1) / width;
}

// Widths start at the header's, so a column is never narrower than its title.
TStationTable::TStationTable(std::FILE* out, TSize size, bool planColumns)
    : Out(out), Size(std::move(size)), PlanColumns(planColumns) {
    if (!Size)
        Size = [out] { return TerminalSize(out); };
    Widen(Widths, Header);
}

// Rows are matched by port; any other event for a port not shown yet adds its row in the order
// taken.
void TStationTable::Event(const TStationEvent& event) {
    const auto row =
        std::find_if(Rows.begin(), Rows.end(), [&](const TPortRow& r) { return r.Port == event.Row.Port; });
    if (event.Kind == TStationEventKind::Finished) {
        if (row != Rows.end())
            Rows.erase(row);
        // The cells are made now, so the row printed later keeps the elapsed time the port ended
        // with.
        Ended.push_back(Cells(event.Row, std::chrono::steady_clock::now()));
        Tally.Add(event.Row);
    } else if (row == Rows.end()) {
        Rows.push_back(event.Row);
    } else {
        *row = event.Row;
    }
    Dirty = true;
}

void TStationTable::Warning(const std::string& text) {
    std::lock_guard<std::mutex> lock(WarningLock);
    Pending.push_back(text);
}

std::string TStationTable::Format(const TCells& cells) {
    return Joined(cells, Widths, PlanColumns);
}

void TStationTable::Draw(const std::vector<std::string>& live, std::chrono::steady_clock::time_point now) {
    const TTerminalSize size = Size();
    std::string text;
    // Moves the cursor up over the live area drawn last time, so this drawing writes over it.
    if (Drawn > 0)
        text += "\r\x1b[" + std::to_string(Drawn) + "A"; // back to the live area's first line
    // Printed once: they scroll away with the terminal's history.
    std::vector<std::string> once;
    std::vector<TCells> running;
    // All widths grow before anything is formatted, so the rows printed once and the live rows
    // share the same columns.
    for (const TCells& cells : Ended)
        Widen(Widths, cells);
    for (const TPortRow& r : Rows) {
        running.push_back(Cells(r, now));
        Widen(Widths, running.back());
    }
    if (!HeaderPrinted && (!Ended.empty() || !Rows.empty())) {
        once.push_back(Format(Header));
        HeaderPrinted = true;
    }
    for (const TCells& cells : Ended)
        once.push_back(Format(cells));
    Ended.clear();
    {
        std::lock_guard<std::mutex> lock(WarningLock);
        Warnings.insert(Warnings.end(), Pending.begin(), Pending.end());
        Pending.clear();
    }
    // Only the latest four warnings stay live; with six, the first two are printed once above and
    // dropped.
    if (Warnings.size() > LiveWarnings) {
        const auto older = Warnings.end() - static_cast<std::ptrdiff_t>(LiveWarnings);
        once.insert(once.end(), Warnings.begin(), older);
        Warnings.erase(Warnings.begin(), older);
    }
    for (const std::string& line : once)
        text += line + "\x1b[K\n";

    // The live area: the summary and the warnings always, as many running rows as the terminal
    // leaves room for (a line kept free for the cursor), the rest counted.
    std::vector<std::string> tail = live;
    tail.insert(tail.end(), Warnings.begin(), Warnings.end());
    std::size_t height = 0;
    for (const std::string& line : tail)
        height += TerminalLines(line, size.Columns);
    std::vector<std::string> lines;
    // One line is kept free for the cursor; an unknown terminal height leaves unlimited room.
    const std::size_t room = size.Rows > 0 ? static_cast<std::size_t>(size.Rows) - 1 : SIZE_MAX;
    for (std::size_t i = 0; i < running.size(); ++i) {
        const std::string row = Format(running[i]);
        const std::size_t rest = running.size() - i;
        const std::string more = "... and " + std::to_string(rest) + " more running";
        // A row is shown only if, when more rows would still follow, the "... and N more running"
        // line fits after it too, so the overflow note always has room.
        const std::size_t needed =
            TerminalLines(row, size.Columns) + (rest > 1 ? TerminalLines(more, size.Columns) : 0);
        if (height + needed > room) {
            lines.push_back(more);
            height += TerminalLines(more, size.Columns);
            break;
        }
        lines.push_back(row);
        height += TerminalLines(row, size.Columns);
    }
    lines.insert(lines.end(), tail.begin(), tail.end());
    Drawn = 0;
    for (const std::string& line : lines) {
        text += line + "\x1b[K\n";
        Drawn += TerminalLines(line, size.Columns);
    }
    // Clears what a longer earlier drawing left below.
    text += "\x1b[J"; // nothing left below from a longer drawing
    std::fputs(text.c_str(), Out);
    std::fflush(Out);
}

void TStationTable::Tick(std::chrono::steady_clock::time_point now) {
    bool warned = false;
    {
        std::lock_guard<std::mutex> lock(WarningLock);
        warned = !Pending.empty();
    }
    // With no change, no warning waiting and no running port, nothing is redrawn.
    if (!Dirty && !warned && Rows.empty())
        return; // nothing moves, not even an elapsed time
    Draw({LiveSummaryText(Rows.size(), Tally)}, now);
    Dirty = false;
}

void TStationTable::Summary(const std::vector<TPortRow>&, const std::string& text, int) {
    Draw({text}, std::chrono::steady_clock::now());
    // Zero lines to go back over, so the next drawing starts below the summary instead of
    // overwriting it.
    Drawn = 0; // what is drawn stays
}
