#include "plan/PlanRows.h"

#include "record/RecordFile.h"

TTaken TRecordPlanRows::Take(const TPlan& plan, const std::optional<std::string>& label,
                             const TClaimant& claimant) {
    return TakeNextRow(plan, Path, label, claimant);
}

std::string TRecordPlanRows::CountsText(const TPlan& plan) {
    TRecordLines lines;
    std::string why;
    if (!ReadRecordLines(Path, lines, why))
        return "plan: the record " + Path + " cannot be read: " + why;
    return PlanCountsText(CountRows(PlanStatus(plan, lines.Lines)));
}
