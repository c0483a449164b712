#pragma once

#include "plan/Plan.h"
#include "record/PlanRecord.h"

#include <optional>
#include <string>
#include <vector>

// Which row each converter gets, with the commissioning record as the plan's memory. A record line
// of a plan names the plan (TPlan::Name), the row (its line, its label) and the values written;
// the row is known by its label, or by its address where the plan has no labels, so that a plan
// edited in its spreadsheet keeps what was done. Lines of a row, in the record's order:
//   {"kind":"claim",...,"plan":{...}}    a station took the row for a converter: claimed
//   an update's line with "plan"         ended OK with the image written and read back: done (for
//                                        good); failed: free again; OK without the image read
//                                        back: still claimed, a person has to look
//   {"kind":"release",...,"plan":{...}}  a person freed a claimed row (`plan release`): free
// A claim without an end (its station died) stays claimed until released. An address that a
// claimed or done row holds is not handed out again from another row: that row is "address used".

enum class TRowState { Free, Claimed, Done, AddressUsed };

// "free", "claimed", "done", "address used".
const char* RowStateName(TRowState state);

struct TRowStatus {
    int Line = 0;
    TRowState State = TRowState::Free;
    // Of the row's last claim or update line: the converter's port, when (UTC ISO 8601: the claim's
    // time, the update's end), the host and program, the converter's own label.
    std::string Port, Time, Host, Program, ConverterLabel;
    std::string HeldBy; // AddressUsed: the label or address of the row that holds the address
};

// Every row's state from the record's lines (other plans' lines and updates without a plan are
// passed over), in the plan's order.
std::vector<TRowStatus> PlanStatus(const TPlan& plan, const std::vector<std::string>& recordLines);

// Who takes a row: written into the claim line.
struct TClaimant {
    std::string Host, User, Program; // empty Host and User: the system's
    std::string Port;                // the converter's port
    std::string ConverterLabel;      // the converter's label (scanned); empty when none
};

enum class TTakeRefusal { None, UsedUp, LabelUnknown, RowDone, RowClaimed, AddressUsed, RecordError };

struct TTaken {
    const TPlanRow* Row = nullptr; // the row claimed, in the plan; nullptr when refused
    TTakeRefusal Refusal = TTakeRefusal::None;
    std::string Why; // when refused: "plan used up", "label not in the plan", "row already done", ...
};

// Claims a row for one converter and answers it: with label (and a plan with labels) the row of
// that label, else the first free row in file order (label then only goes into the claim). The
// record is read, the row chosen and the claim appended in one section under the record file's
// lock, so that takers in this process or others never get one row twice.
TTaken TakeNextRow(const TPlan& plan, const std::string& recordsPath, const std::optional<std::string>& label,
                   const TClaimant& claimant);

struct TReleased {
    bool Released = false;
    std::string Why;   // when not released: why not
    TRowStatus Before; // the row's state before
};

// Frees the claimed row at line (a claim whose station died, after a person checked the converter):
// appends a release line under the record file's lock. Refused for a line that is no row, a row
// that is free, done or whose address another row holds, and when the record cannot be written.
TReleased ReleaseRow(const TPlan& plan, const std::string& recordsPath, int line, const TClaimant& claimant);

// The plan's part of a record line for row: the plan's name, the row's line and label, the values.
TPlanRecord PlanRecordOf(const TPlan& plan, const TPlanRow& row);

// The claim's and the release's record lines, JSON ending in a line break.
std::string ClaimRecordLine(const TPlan& plan, const TPlanRow& row, const TClaimant& claimant);
std::string ReleaseRecordLine(const TPlan& plan, const TPlanRow& row, const TClaimant& claimant);

// How many rows stand in each state.
struct TPlanCounts {
    std::size_t Rows = 0, Free = 0, Claimed = 0, Done = 0, AddressUsed = 0;
};
TPlanCounts CountRows(const std::vector<TRowStatus>& statuses);

// "plan: 24 of 40 rows done, 2 claimed, 14 free" (", 1 address used" where there are such rows).
std::string PlanCountsText(const TPlanCounts& counts);
