#pragma once

#include "plan/PlanClaims.h"

#include <optional>
#include <string>

// Where a plan's rows are claimed and their states kept: the record file (claim and release lines,
// PlanClaims.h), or a plant's database (plant/), made by the programs that link it.
class TPlanRows {
public:
    virtual ~TPlanRows() = default;
    // Claims a row for one converter as TakeNextRow does; a row never goes to two takers.
    virtual TTaken Take(const TPlan& plan, const std::optional<std::string>& label,
                        const TClaimant& claimant) = 0;
    // The counts shown when a run ends ("plan: 24 of 40 rows done, ..."), or why they are not known.
    virtual std::string CountsText(const TPlan& plan) = 0;
};

// The plan's claims in the record file at path.
class TRecordPlanRows final : public TPlanRows {
public:
    explicit TRecordPlanRows(std::string path) : Path(std::move(path)) {}
    TTaken Take(const TPlan& plan, const std::optional<std::string>& label,
                const TClaimant& claimant) override;
    std::string CountsText(const TPlan& plan) override;

private:
    std::string Path;
};
