#include "plant/PlantPlans.h"

#include "record/RecordPlace.h"
#include "record/UpdateRecord.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace {

using TJson = nlohmann::json;

std::vector<std::string> Texts(const std::string& jsonArray) {
    std::vector<std::string> out;
    const TJson parsed = TJson::parse(jsonArray, nullptr, false);
    if (parsed.is_array())
        for (const auto& item : parsed)
            out.push_back(item.is_string() ? item.get<std::string>() : std::string());
    return out;
}

TRowState StateNamed(const std::string& state) {
    return state == "claimed" ? TRowState::Claimed : state == "done" ? TRowState::Done : TRowState::Free;
}

} // namespace

bool ImportPlantPlan(TPgConnection& connection, const std::string& name, const TPlan& plan,
                     std::string& why) {
    return connection.Transaction(
        [&](std::string& failed) {
            const TPgResult made = connection.Exec(
                "INSERT INTO plans (name, source, separator, headers, columns) VALUES ($1, $2, $3, $4, $5) "
                "ON CONFLICT (name) DO NOTHING",
                {name, plan.Source, std::string(1, plan.Separator), TJson(plan.Headers).dump(),
                 TJson(plan.Columns).dump()});
            if (!made.Ok()) {
                failed = made.Error();
                return false;
            }
            if (made.Affected() == 0) {
                failed = "the plant already holds a plan named " + name;
                return false;
            }
            for (const auto& row : plan.Rows) {
                const TPgResult added = connection.Exec(
                    "INSERT INTO plan_rows (plan, line, label, cells) VALUES ($1, $2, $3, $4)",
                    {name, std::to_string(row.Line), plan.Cell(row, PlanLabelColumn),
                     TJson(row.Cells).dump()});
                if (!added.Ok()) {
                    failed = added.Error();
                    return false;
                }
            }
            return true;
        },
        why);
}

bool LoadPlantPlan(TPgConnection& connection, const std::string& name, TPlan& plan, std::string& why) {
    const TPgResult head =
        connection.Exec("SELECT separator, headers, columns FROM plans WHERE name = $1", {name});
    if (!head.Ok()) {
        why = head.Error();
        return false;
    }
    if (head.Rows() == 0) {
        why = "the plant " + connection.Shown() + " holds no plan named " + name;
        return false;
    }
    plan = TPlan();
    plan.Name = name;
    plan.Source = "plant plan " + name;
    plan.Separator = head.Value(0, 0).empty() ? ',' : head.Value(0, 0)[0];
    plan.Headers = Texts(head.Value(0, 1));
    plan.Columns = Texts(head.Value(0, 2));
    const TPgResult rows =
        connection.Exec("SELECT line, cells FROM plan_rows WHERE plan = $1 ORDER BY line", {name});
    if (!rows.Ok()) {
        why = rows.Error();
        return false;
    }
    for (int i = 0; i < rows.Rows(); ++i)
        plan.Rows.push_back(TPlanRow{std::stoi(rows.Value(i, 0)), Texts(rows.Value(i, 1))});
    return true;
}

bool PlantPlanStatus(TPgConnection& connection, const TPlan& plan, std::vector<TRowStatus>& statuses,
                     std::string& why) {
    const TPgResult rows = connection.Exec(
        "SELECT line, state, port, time, host, program, converter_label FROM plan_rows WHERE plan = $1 "
        "ORDER BY line",
        {plan.Name});
    if (!rows.Ok()) {
        why = rows.Error();
        return false;
    }
    statuses.clear();
    for (int i = 0; i < rows.Rows(); ++i) {
        TRowStatus s;
        s.Line = std::stoi(rows.Value(i, 0));
        s.State = StateNamed(rows.Value(i, 1));
        s.Port = rows.Value(i, 2);
        s.Time = rows.Value(i, 3);
        s.Host = rows.Value(i, 4);
        s.Program = rows.Value(i, 5);
        s.ConverterLabel = rows.Value(i, 6);
        statuses.push_back(s);
    }
    return true;
}

TReleased ReleasePlantRow(TPgConnection& connection, const TPlan& plan, int line) {
    TReleased released;
    std::string why;
    const bool ok = connection.Transaction(
        [&](std::string& failed) {
            const TPgResult row =
                connection.Exec("SELECT state, port, time, host, program, converter_label FROM plan_rows "
                                "WHERE plan = $1 AND line = $2 FOR UPDATE",
                                {plan.Name, std::to_string(line)});
            if (!row.Ok()) {
                failed = row.Error();
                return false;
            }
            const std::string prefix = "line " + std::to_string(line) + " is ";
            if (row.Rows() == 0) {
                released.Why = "line " + std::to_string(line) + " is no row of the plan";
                return true;
            }
            released.Before.Line = line;
            released.Before.State = StateNamed(row.Value(0, 0));
            released.Before.Port = row.Value(0, 1);
            released.Before.Time = row.Value(0, 2);
            released.Before.Host = row.Value(0, 3);
            released.Before.Program = row.Value(0, 4);
            released.Before.ConverterLabel = row.Value(0, 5);
            if (released.Before.State == TRowState::Done) {
                released.Why = prefix + "done: a done row is not released";
                return true;
            }
            if (released.Before.State == TRowState::Free) {
                released.Why = prefix + "free: nothing to release";
                return true;
            }
            const TPgResult freed = connection.Exec(
                "UPDATE plan_rows SET state = 'free', port = '', time = '', host = '', program = '', "
                "converter_label = '' WHERE plan = $1 AND line = $2",
                {plan.Name, std::to_string(line)});
            if (!freed.Ok()) {
                failed = freed.Error();
                return false;
            }
            released.Released = true;
            return true;
        },
        why);
    if (!ok) {
        released.Released = false;
        released.Why = "cannot release the row in the plant: " + why;
    }
    return released;
}

TTaken TPlantPlanRows::Take(const TPlan& plan, const std::optional<std::string>& label,
                            const TClaimant& claimant) {
    TTaken taken;
    const bool byLabel = label && plan.HasLabels();
    const TPgParams claim = {plan.Name,
                             label.value_or(""),
                             claimant.Port,
                             UtcIsoTime(std::chrono::system_clock::now()),
                             claimant.Host.empty() ? HostName() : claimant.Host,
                             claimant.Program,
                             label.value_or(claimant.ConverterLabel)};
    std::string why;
    int line = 0;
    const bool ok = Plant->With([&](TPgConnection& connection) {
        return connection.Transaction(
            [&](std::string& failed) {
                const TPgResult chosen =
                    byLabel
                        ? connection.Exec("SELECT line, state FROM plan_rows WHERE plan = $1 AND label = $2 "
                                          "ORDER BY line LIMIT 1 FOR UPDATE",
                                          {claim[0], claim[1]})
                        : connection.Exec(
                              "SELECT line, state FROM plan_rows WHERE plan = $1 AND state = 'free' "
                              "ORDER BY line LIMIT 1 FOR UPDATE SKIP LOCKED",
                              {claim[0]});
                if (!chosen.Ok()) {
                    failed = chosen.Error();
                    return false;
                }
                if (chosen.Rows() == 0) {
                    taken.Refusal = byLabel ? TTakeRefusal::LabelUnknown : TTakeRefusal::UsedUp;
                    taken.Why = byLabel ? "label not in the plan" : "plan used up";
                    return true;
                }
                const std::string state = chosen.Value(0, 1);
                if (state != "free") {
                    taken.Refusal = state == "done" ? TTakeRefusal::RowDone : TTakeRefusal::RowClaimed;
                    taken.Why = state == "done" ? "row already done" : "row already claimed";
                    return true;
                }
                line = std::stoi(chosen.Value(0, 0));
                const TPgResult claimed = connection.Exec(
                    "UPDATE plan_rows SET state = 'claimed', port = $3, time = $4, host = $5, program = $6, "
                    "converter_label = $7 WHERE plan = $1 AND line = $2",
                    {claim[0], std::to_string(line), claim[2], claim[3], claim[4], claim[5], claim[6]});
                if (!claimed.Ok()) {
                    failed = claimed.Error();
                    return false;
                }
                return true;
            },
            why);
    });
    if (!ok) {
        taken.Refusal = TTakeRefusal::RecordError;
        taken.Why = "cannot claim a row in the plant: " + why;
        return taken;
    }
    if (line > 0)
        taken.Row = plan.RowAt(line);
    if (line > 0 && !taken.Row) {
        taken.Refusal = TTakeRefusal::RecordError;
        taken.Why = "the plant's row at line " + std::to_string(line) + " is not in the plan as read";
    }
    return taken;
}

std::string TPlantPlanRows::CountsText(const TPlan& plan) {
    std::vector<TRowStatus> statuses;
    std::string why;
    if (!Plant->With(
            [&](TPgConnection& connection) { return PlantPlanStatus(connection, plan, statuses, why); }))
        return "plan: the plant cannot be read: " + why;
    return PlanCountsText(CountRows(statuses));
}
