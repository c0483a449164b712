/*
 * Renders station events as plain text lines prefixed by the port's short name, and the summary as
 * its text alone. Progress is thinned per port to one line per new tenth, using the counters in
 * Tenths. A finished port gets one line with its result, reason, elapsed time, rate and exit code.
 */
#include "station/StationLines.h"

namespace {

// The 32-byte buffer bounds the result; snprintf cuts anything longer.
std::string Fixed(double value, const char* format) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

std::string RetryText(bool read, std::uint32_t address, std::int32_t retries) {
    char text[96];
    // For example, a write at address 4096 on its second retry reads "write of 0x001000 not
    // acknowledged, sent again (retry 2)".
    std::snprintf(text, sizeof text,
                  read ? "read of 0x%06X failed, asked again (retry %d)"
                       : "write of 0x%06X not acknowledged, sent again (retry %d)",
                  static_cast<unsigned>(address), static_cast<int>(retries));
    return text;
}

TStationLines::TStationLines(std::FILE* out) : Out(out) {}

std::string TStationLines::LineOf(const TStationEvent& event) {
    const TPortRow& r = event.Row;
    // With a plan or labels, the converter's label and address once it has them.
    std::string given = r.Label;
    if (!r.Address.empty())
        given += (given.empty() ? "" : ", ") + r.Address;
    const std::string port = r.Name + ": ";
    switch (event.Kind) {
    case TStationEventKind::Taken:
        Tenths[r.Port] = 0;
        return port + "taken" + (r.Adapter.empty() ? "" : " (" + r.Adapter + ")");
    case TStationEventKind::Line:
        Tenths[r.Port] = 0;
        // A line event with no state but a label or address is the port's "given" notice, showing
        // only those.
        if (r.State.empty() && !given.empty())
            return r.Name + ": given " + given;
        return port + r.Line + " " + r.State;
    case TStationEventKind::Progress: {
        // As in the JSON output, nothing below 10% is shown, and 45 then 49 gives only the first.
        int& shown = Tenths[r.Port];
        if (r.Percent / 10 <= shown)
            return std::string();
        shown = r.Percent / 10;
        return port + r.Line + " " + std::to_string(r.Percent) + "% " + Fixed(r.BytesPerSecond, "%.0f") +
               " bytes/s";
    }
    case TStationEventKind::Retry:
        return port + r.Line + " " + RetryText(event.Read, event.Address, event.Retries);
    case TStationEventKind::Finished:
        Tenths.erase(r.Port); // nothing kept of a port that ended
        break;
    }
    // For example, "ttyUSB4: Error: FIRMWARE not acknowledged in 12.3 s, 850 bytes/s (exit code
    // 2)".
    return r.Name + (given.empty() ? "" : " (" + given + ")") + ": " + r.Result +
           (r.Reason.empty() ? "" : ": " + r.Reason) + " in " + Fixed(r.Elapsed, "%.1f s") + ", " +
           Fixed(r.BytesPerSecond, "%.0f") + " bytes/s (exit code " + std::to_string(r.ExitCode) + ")";
}

void TStationLines::Event(const TStationEvent& event) {
    const std::string line = LineOf(event);
    if (line.empty())
        return;
    std::fprintf(Out, "%s\n", line.c_str());
    std::fflush(Out);
}

void TStationLines::Summary(const std::vector<TPortRow>&, const std::string& text, int) {
    std::fprintf(Out, "%s\n", text.c_str());
    std::fflush(Out);
}
