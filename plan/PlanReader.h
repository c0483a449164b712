#pragma once

#include "plan/Plan.h"

#include <string>
#include <vector>

// A plan read, with everything found wrong in it. The plan may be used only when Problems is empty.
struct TPlanReading {
    TPlan Plan;
    std::vector<TPlanProblem> Problems;
};

// The most rows a plan made from an address range holds.
constexpr std::size_t MaxRangeRows = 1024;

// Reads the plan of CSV file path: a header row naming the columns (`label` and the names
// `params --set` takes, letter case not regarded), one row per converter. Found wrong, each with
// its line, column and value: a cell the CSV cannot hold, an unknown, unnamed or repeated column, a
// row with more cells than the header, a value its column does not take, a row without its label
// (a plan with labels) or without its address (a plan without), a label or an address twice, a
// plan with neither labels nor addresses, a plan without rows. Empty cells keep the project's value.
TPlanReading ReadPlanFile(const std::string& path);

// The same from the file's bytes; source names the plan in problems, name in the record.
TPlanReading ParsePlan(const std::string& bytes, const std::string& source, const std::string& name);

// The plan of one `ip` column from "FIRST-LAST" (192.168.10.77-192.168.10.99), one row per
// address in order. Refused, naming the text: not two addresses joined by "-", an address that is
// not four octets 0 to 255, a range that runs backwards, more than MaxRangeRows addresses.
TPlanReading PlanFromIpRange(const std::string& range);
