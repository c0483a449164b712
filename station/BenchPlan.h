#pragma once

#include <string>

// What the bench shows of its plan before and between runs: the next free row and the rows left,
// or why the plan cannot be used. planFile and ipRange as the station takes them (at most one not
// empty; both empty: no plan); recordsFile the record, the plan's memory.
//   "Next free row: line 3 (label A17, 192.168.10.79); rows left: 22 of 24"
//   "No free row left; rows left: 0 of 24"
//   "The plan plan.csv cannot be used: plan.csv line 3, column ip, ..."
std::string BenchPlanText(const std::string& planFile, const std::string& ipRange,
                          const std::string& recordsFile);
