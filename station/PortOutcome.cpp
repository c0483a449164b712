/*
 * Turns a port's finished update into text and exit codes. FailureReason says why a port did not
 * end OK, and WorseExitCode ranks codes so the worst one wins. PortOrderLess sorts port names with
 * their numbers compared as numbers. TStationTally adds up finished rows into an OK count and a
 * sorted list of failures, which SummaryText and StationExitCode build on.
 */
#include "station/PortOutcome.h"

#include "updater/StatusTable.h"
#include "updater/UpdateExitCode.h"

#include <algorithm>

namespace {

std::string Trimmed(const std::string& text) {
    // Only trailing spaces are cut.
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// What ended a phase that did not end "OK": its last transfer's failure, else its line's text.
std::string PhaseReason(const TPortResult& result, TRegionId region, TStatusLine line, int code) {
    // Searching from the end finds the last transfer of the region.
    const auto last = std::find_if(result.Transfers.rbegin(), result.Transfers.rend(),
                                   [region](const TTransferRecord& t) { return t.Region == region; });
    if (last != result.Transfers.rend() && last->Failed) {
        // A transfer given up is a read that got no answer or a write that got no acknowledgement.
        if (last->GivenUp)
            return last->Read ? "not answered" : "not acknowledged";
        return Trimmed(last->PortError);
    }
    const TStatusEntry* entry = StatusEntry(line, code);
    // A code not in the status table shows as its number.
    return entry ? entry->Text : std::to_string(code);
}

// A higher rank is worse. Signal exits rank highest, then other codes, then firmware failure,
// project failure, device not found and updated.
int Rank(int code) {
    if (code >= ExitSignalBase)
        return 5;
    switch (code) {
    case ExitUpdated:
        return 0;
    case ExitDeviceNotFound:
        return 1;
    case ExitProjectFailed:
        return 2;
    case ExitFirmwareFailed:
        return 3;
    default:
        return 4;
    }
}

} // namespace

std::string FailureReason(const TPortResult& result, const std::string& runningLine) {
    switch (result.End) {
    case TSequenceEnd::DeviceNotFound:
        // For example "INIT Device Not Found", followed by ": " and the port's reason when there
        // is one.
        return "INIT Device Not Found" + (result.PortReason.empty() ? "" : ": " + result.PortReason);
    case TSequenceEnd::Abandoned:
        return runningLine + " interrupted";
    case TSequenceEnd::NotRun:
        return "INIT not run";
    case TSequenceEnd::Finished:
        break;
    }
    const TUpdateArguments& a = result.Arguments;
    // Firmware is checked first, so a port where both phases failed reports only FIRMWARE.
    if (a.FirmwareWrite && result.Firmware != PhaseOk)
        return "FIRMWARE " + PhaseReason(result, FirmwareRegion, TStatusLine::Firmware, result.Firmware);
    if (a.ProjectWrite && result.Project != PhaseOk)
        return "PROJECT " + PhaseReason(result, ConfigRegion, TStatusLine::Project, result.Project);
    // The result is empty when every phase that was asked for ended OK.
    return std::string();
}

int WorseExitCode(int a, int b) {
    // On equal ranks a is kept, which is the code seen first.
    return Rank(b) > Rank(a) ? b : a;
}

// Runs of digits compare as numbers, so "ttyUSB2" sorts before "ttyUSB10". Other characters
// compare as unsigned bytes.
bool PortOrderLess(const std::string& a, const std::string& b) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei]))
                ++ei;
            while (ej < b.size() && digit(b[ej]))
                ++ej;
            // Leading zeros aside, the longer number is the greater.
            const std::size_t zi = std::min(a.find_first_not_of('0', i), ei);
            // For "007" against "7", zi skips to the 7. Both numbers are then one digit long and
            // equal, and the scan goes on after them.
            const std::size_t zj = std::min(b.find_first_not_of('0', j), ej);
            if (ei - zi != ej - zj)
                return ei - zi < ej - zj;
            const int c = a.compare(zi, ei - zi, b, zj, ej - zj);
            if (c != 0)
                return c < 0;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j])
                return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    // When one name runs out, the shorter remainder sorts first. Equal remainders fall back to
    // plain comparison, so "a01" sorts before "a1" and the order stays strict.
    return a.size() - i < b.size() - j || (a.size() - i == b.size() - j && a < b);
}

void TStationTally::Add(const TPortRow& row) {
    Code = WorseExitCode(Code, row.ExitCode);
    if (row.Result == ResultOk) {
        ++OkCount;
        return;
    }
    // upper_bound keeps Failed sorted by port name, and equal names stay in the order they were
    // added.
    const auto place =
        std::upper_bound(Failed.begin(), Failed.end(), row.Name,
                         [](const std::string& name, const std::pair<std::string, std::string>& f) {
                             return PortOrderLess(name, f.first);
                         });
    Failed.insert(place, {row.Name, row.Reason});
}

std::string TStationTally::Text() const {
    // For example "12 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged".
    std::string text = std::to_string(OkCount) + " " + ResultOk;
    if (Failed.empty())
        return text;
    text += ", " + std::to_string(Failed.size()) + " " + ResultError + ": ";
    for (std::size_t i = 0; i < Failed.size(); ++i)
        text += (i ? "; " : "") + Failed[i].first + " " + Failed[i].second;
    return text;
}

std::string SummaryText(const std::vector<TPortRow>& finished) {
    TStationTally tally;
    for (const TPortRow& row : finished)
        tally.Add(row);
    return tally.Text();
}

int StationExitCode(const std::vector<TPortRow>& finished) {
    // An empty list gives ExitUpdated.
    int code = ExitUpdated;
    for (const TPortRow& row : finished)
        code = WorseExitCode(code, row.ExitCode);
    return code;
}
