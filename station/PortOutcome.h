#pragma once

#include "station/PortRow.h"

#include <string>
#include <utility>
#include <vector>

// What failed on a port whose update did not end "OK", in a few words after the line's name:
// "INIT Device Not Found: held by ze50321 (pid 4711)", "FIRMWARE not acknowledged" (a write given up),
// "FIRMWARE not answered" (a read given up), "PROJECT Error After Read", "FIRMWARE Read error (Error: 5)",
// "FIRMWARE interrupted"; empty when every requested line ended "OK". runningLine is the line that ran last.
std::string FailureReason(const TPortResult& result, const std::string& runningLine);

// Of two exit codes the worse: a close signal (128 and up) before a firmware phase that failed (2),
// before a project phase that failed (3), before a device not found (1), before "OK" (0). A
// converter with a firmware half written is in a worse state than one whose image failed, and one
// not found was left as it was.
int WorseExitCode(int a, int b);

// Whether port name a comes before b in port order: numbers inside names by their value ("ttyUSB2"
// before "ttyUSB10"), the rest by its bytes.
bool PortOrderLess(const std::string& a, const std::string& b);

// What the summary needs of the ports that have ended, and no more: the count of "OK", the failed
// ports' names and reasons in port order, the worst exit code.
class TStationTally {
public:
    void Add(const TPortRow& row);
    int Ok() const { return OkCount; }
    std::size_t Errors() const { return Failed.size(); }
    int ExitCode() const { return Code; }
    // "12 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged", the failed ports joined by "; ".
    std::string Text() const;

private:
    int OkCount = 0;
    int Code = 0;
    std::vector<std::pair<std::string, std::string>> Failed; // name and reason, in port order
};

// The summary line of finished ports, as TStationTally::Text.
std::string SummaryText(const std::vector<TPortRow>& finished);

// The exit code of the station: 0 only when every port ended "OK", else the worst port's.
int StationExitCode(const std::vector<TPortRow>& finished);
