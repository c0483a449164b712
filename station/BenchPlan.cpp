/*
 * Builds the one line the bench shows about its plan. It reads the plan from a file or an address
 * range, reads the record of rows already used, and asks PlanStatus for each row's state. The text
 * names the first free row, or says why the plan or the record could not be read.
 */
#include "station/BenchPlan.h"

#include "plan/PlanClaims.h"
#include "plan/PlanReader.h"
#include "record/RecordFile.h"

#include <vector>

std::string BenchPlanText(const std::string& planFile, const std::string& ipRange,
                          const std::string& recordsFile) {
    if (planFile.empty() && ipRange.empty())
        return "No plan: every converter gets the project's image";
    // planFile wins when both are given.
    const TPlanReading reading = !planFile.empty() ? ReadPlanFile(planFile) : PlanFromIpRange(ipRange);
    if (!reading.Problems.empty()) {
        const std::string source = planFile.empty() ? ipRange : planFile;
        // Only the first problem is spelled out. With three problems the tail reads " (and 2 more
        // problems)".
        return "The plan " + source + " cannot be used: " + reading.Problems.front().Text() +
               (reading.Problems.size() > 1
                    ? " (and " + std::to_string(reading.Problems.size() - 1) + " more problems)"
                    : std::string());
    }
    TRecordLines lines;
    std::string why;
    // With no record file, lines stays empty and PlanStatus is given no used lines.
    if (!recordsFile.empty() && !ReadRecordLines(recordsFile, lines, why))
        return "The record " + recordsFile + " cannot be read: " + why;
    const TPlan& plan = reading.Plan;
    const std::vector<TRowStatus> statuses = PlanStatus(plan, lines.Lines);
    const TPlanCounts counts = CountRows(statuses);
    const std::string left =
        "rows left: " + std::to_string(counts.Free) + " of " + std::to_string(counts.Rows);
    // The first Free status in the list is reported, and the loop returns on it.
    for (const TRowStatus& status : statuses) {
        if (status.State != TRowState::Free)
            continue;
        const TPlanRow* row = plan.RowAt(status.Line);
        std::string what;
        if (row && plan.HasLabels())
            what = "label " + plan.Cell(*row, PlanLabelColumn);
        // A status whose line has no plan row gives neither label nor address, so only the line
        // number is shown.
        const std::string address = row ? plan.Cell(*row, PlanAddressColumn) : std::string();
        if (!address.empty())
            what += (what.empty() ? "" : ", ") + address;
        return "Next free row: line " + std::to_string(status.Line) +
               (what.empty() ? "" : " (" + what + ")") + "; " + left;
    }
    return "No free row left; " + left;
}
