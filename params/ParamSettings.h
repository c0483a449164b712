#pragma once

#include "params/ParamFile.h"
#include "params/ShownParameters.h"

#include <string>
#include <utility>
#include <vector>

// The names `params --set` takes, in the order its help lists them.
extern const std::vector<std::string> ParamSettingNames;

// name is one of ParamSettingNames.
bool IsParamSettingName(const std::string& name);

// Applies value to the parameter called name (one of ParamSettingNames); false with the reason in
// why when the name is unknown or the value is not one the name takes. Octets and the port are kept
// as typed, as the window keeps them.
bool ApplyParamSetting(const std::string& name, const std::string& value, TParamValues& values,
                       std::string& why);

// Applies one NAME=VALUE of `params --set`; false with the reason in why when the setting is
// unusable (not NAME=VALUE, an unknown name, a value the name does not take).
bool ApplySetting(const std::string& setting, TParamValues& values, std::string& why);
