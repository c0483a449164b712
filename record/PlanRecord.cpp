/*
 * Writes a plan row as the JSON member "plan", with its values as an object whose members follow
 * the vector's order.
 */
#include "record/PlanRecord.h"

void WritePlanRecord(TJsonWriter& json, const TPlanRecord& plan) {
    json.Key("plan").BeginObject().Member("path", plan.Path).Member("line", plan.Line);
    json.Member("label", plan.Label).Key("values").BeginObject();
    for (const auto& [column, value] : plan.Values)
        json.Member(column, value);
    json.EndObject().EndObject();
}
