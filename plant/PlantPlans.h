#pragma once

#include "plan/PlanClaims.h"
#include "plan/PlanReader.h"
#include "plan/PlanRows.h"
#include "plant/Plant.h"

#include <memory>
#include <string>
#include <vector>

// Stores plan (checked before) in the plant under name, every row free, in one transaction. Refused
// when the plant already holds a plan of that name.
bool ImportPlantPlan(TPgConnection& connection, const std::string& name, const TPlan& plan, std::string& why);

// The plan stored under name, its Name the name (as the record names it) and its Source
// "plant plan NAME". False with why when the plant holds none or cannot be read.
bool LoadPlantPlan(TPgConnection& connection, const std::string& name, TPlan& plan, std::string& why);

// Every row's state as the plant keeps it, in the plan's order.
bool PlantPlanStatus(TPgConnection& connection, const TPlan& plan, std::vector<TRowStatus>& statuses,
                     std::string& why);

// Frees the claimed row at line, as ReleaseRow does for a record file.
TReleased ReleasePlantRow(TPgConnection& connection, const TPlan& plan, int line);

// The plan's rows claimed in the plant: a row taken in one transaction (FOR UPDATE SKIP LOCKED, so
// that benches at once never wait for each other nor take one row twice); finished by the
// transaction that stores its converter's record line (PlantRecords.h).
class TPlantPlanRows final : public TPlanRows {
public:
    explicit TPlantPlanRows(std::shared_ptr<TPlant> plant) : Plant(std::move(plant)) {}
    TTaken Take(const TPlan& plan, const std::optional<std::string>& label,
                const TClaimant& claimant) override;
    std::string CountsText(const TPlan& plan) override;

private:
    std::shared_ptr<TPlant> Plant;
};
