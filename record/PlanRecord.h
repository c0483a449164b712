#pragma once

#include "common/JsonWriter.h"

#include <string>
#include <utility>
#include <vector>

// What a record line tells of the plan row a converter was given: the plan (its path), the row (its
// line in the file and its label) and the values written from it, column by column.
struct TPlanRecord {
    std::string Path;  // the plan's absolute path, or "--ip-range FIRST-LAST"
    int Line = 0;      // the row's line in the file (the n-th address of a range)
    std::string Label; // the row's label; empty where the plan has none
    std::vector<std::pair<std::string, std::string>> Values; // column and value, as in the plan
};

// The member "plan" of a record line: {"path","line","label","values":{column: value}}.
void WritePlanRecord(TJsonWriter& json, const TPlanRecord& plan);
