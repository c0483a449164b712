#pragma once

#include "params/ImageBuilder.h"
#include "params/ParamFile.h"
#include "plan/Plan.h"

#include <stdexcept>
#include <string>

// A project's parameters that cannot be read, or a row whose values cannot be applied; the text
// says which and why.
class EPlanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The project's parameters as `params --set` starts from them: the Set Communication window's view
// of the project's parameter file (its fallbacks for unreadable values), the window's defaults when
// there is no file. A file that does not parse raises EPlanError: a plan does not write over it.
TParamValues ProjectParamValues(const std::string& projectFolder);

// project with the row's values in place (its empty cells keep the project's). Raises EPlanError for
// a value its column does not take.
TParamValues RowParamValues(const TPlan& plan, const TPlanRow& row, const TParamValues& project);

// The row's image: its parameters written as Set Communication writes them and compiled as
// build-image compiles the file, the same 29 bytes `params --set` and `build-image` give.
TImage RowImage(const TPlan& plan, const TPlanRow& row, const TParamValues& project);
