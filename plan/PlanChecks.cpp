#include "plan/PlanChecks.h"

#include "params/ParamChecks.h"
#include "plan/PlanImage.h"

#include <algorithm>

namespace {

std::string Joined(const TAddressTexts& octets) {
    return octets[0] + "." + octets[1] + "." + octets[2] + "." + octets[3];
}

// The text a failed check read, and where it stands in values, by the check's edit.
struct TCheckedText {
    std::string* Text;
    const char* Setting; // the column that sets it
    std::string Shown;   // the value as the column gives it
};

TCheckedText CheckedText(const std::string& field, TParamValues& v) {
    const auto octet = [&](TAddressTexts& texts, const char* setting) {
        const std::size_t i = static_cast<std::size_t>(field.back() - '1');
        return TCheckedText{&texts[std::min<std::size_t>(i, 3)], setting, Joined(texts)};
    };
    if (field.rfind("E_ETH_IP", 0) == 0)
        return octet(v.AddIp, "ip");
    if (field.rfind("E_ETH_SM", 0) == 0)
        return octet(v.Subnet, "mask");
    if (field.rfind("E_ETH_GAT", 0) == 0)
        return octet(v.Gateway, "gateway-address");
    if (field.rfind("E_ETH_DEST", 0) == 0)
        return octet(v.Dest, "dest");
    return {&v.Port, "port", v.Port};
}

// The column of the row that set the failed value; "" when the value is the project's.
std::string SettingColumn(const TPlan& plan, const TPlanRow& row, const char* setting) {
    if (!plan.Cell(row, setting).empty())
        return setting;
    // gateway=A.B.C.D sets the gateway's address too.
    if (std::string(setting) == "gateway-address") {
        const std::string gateway = plan.Cell(row, "gateway");
        if (!gateway.empty() && gateway != "on" && gateway != "off")
            return "gateway";
    }
    return std::string();
}

} // namespace

std::vector<TPlanProblem> CheckPlan(const TPlan& plan, const TParamValues& project) {
    std::vector<TPlanProblem> problems, projectProblems;
    for (const auto& row : plan.Rows) {
        TParamValues values;
        try {
            values = RowParamValues(plan, row, project);
        } catch (const EPlanError&) {
            continue; // a value its column does not take: a problem of the reading already
        }
        // Each failed text is set to a passing one so that the checks after it run too.
        while (const auto failed = CheckParamValues(values)) {
            const TCheckedText checked = CheckedText(failed->Field, values);
            const std::string column = SettingColumn(plan, row, checked.Setting);
            if (!column.empty()) {
                problems.push_back({plan.Source, row.Line, column, plan.Cell(row, column), failed->Message});
            } else {
                TPlanProblem problem{plan.Source, 0, std::string("the project's ") + checked.Setting,
                                     checked.Shown, failed->Message};
                const bool known = std::any_of(projectProblems.begin(), projectProblems.end(),
                                               [&](const TPlanProblem& p) { return p.Why == problem.Why; });
                if (!known)
                    projectProblems.push_back(problem);
            }
            *checked.Text = "0";
        }
    }
    problems.insert(problems.begin(), projectProblems.begin(), projectProblems.end());
    return problems;
}
