#pragma once

#include "params/ParamFile.h"
#include "plan/Plan.h"

#include <vector>

// Every row's parameters (the project's with the row's values in place) through the Set
// Communication window's seventeen checks, in their order, with their texts: each failed check is a
// problem naming the row's line, the column and the value. A value that comes from the project and
// fails is one problem of the plan as a whole, named as the project's. All problems, in row order.
std::vector<TPlanProblem> CheckPlan(const TPlan& plan, const TParamValues& project);
