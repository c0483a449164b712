/*
 * Decides which plan row each converter gets by replaying the commissioning record. KeyStates
 * folds the record lines that name this plan into one state per row key, in record order, and
 * Statuses lays those states over the plan's rows, marking a free row whose address another key
 * holds. TakeNextRow and ReleaseRow run that same reading inside a callback passed to
 * ReadAndAppendRecordLine, and the callback answers with the claim or release line, or with empty
 * text when it refuses. RecordLine builds both kinds of line from the claimant and PlanRecordOf.
 * CountRows and PlanCountsText summarize a list of statuses.
 */
#include "plan/PlanClaims.h"

#include "common/JsonWriter.h"
#include "common/UpdaterRequest.h"
#include "record/RecordFile.h"
#include "record/RecordLine.h"
#include "record/RecordPlace.h"
#include "record/UpdateRecord.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>

namespace {

// One row key's state as the record leaves it. Address is the PlainAddress form of the ip value
// that the last counted line wrote, so Statuses can tell which key holds an address.
struct TKeyState {
    TRowStatus Status;
    std::string Address; // the address the row's converter was given (plainly written)
};

using TJson = nlohmann::ordered_json;

// The text of a member; empty where value is no object, has no such member or it is no text.
std::string Text(const TJson& value, const char* name) {
    if (!value.is_object())
        return {};
    const auto member = value.find(name);
    return member != value.end() && member->is_string() ? member->get<std::string>() : std::string();
}

// Answers a static null value when there is no such member, so calls can be chained, as in
// Member(Member(line, "plan"), "values"), without checks in between.
const TJson& Member(const TJson& value, const char* name) {
    static const TJson none;
    if (!value.is_object())
        return none;
    const auto member = value.find(name);
    return member != value.end() ? *member : none;
}

// True only when options is an array holding a string element equal to word.
bool HasWord(const TJson& options, const char* word) {
    if (!options.is_array())
        return false;
    for (const auto& item : options)
        if (item.is_string() && item.get<std::string>() == word)
            return true;
    return false;
}

// What the record says of each row, by the row's key.
std::map<std::string, TKeyState> KeyStates(const TPlan& plan, const std::vector<std::string>& recordLines) {
    std::map<std::string, TKeyState> states;
    // With labels, a row is keyed by its label; without them, by its address.
    const bool labels = plan.HasLabels();
    // Most lines are updates without a plan or of another plan: only lines naming this one, as the
    // record writes it, are read.
    const std::string naming = "\"plan\":{\"path\":" + JsonQuoted(plan.Name);
    for (const auto& text : recordLines) {
        TJson line;
        if (text.find(naming) == std::string::npos || !ParseRecordLine(text, line))
            continue;
        const TJson& planPart = Member(line, "plan");
        if (!planPart.is_object() || Text(planPart, "path") != plan.Name)
            continue;
        // The address goes through PlainAddress, as the plan's cells do in Statuses, so both sides
        // are compared in one form.
        const std::string address = PlainAddress(Text(Member(planPart, "values"), PlanAddressColumn));
        // A line of the plan before it had labels is known by its address: no row of the plan now
        // has that key, but the address it gave stays held.
        const std::string label = Text(planPart, "label");
        // For example, in a plan with labels, a line labelled "A7" is keyed "A7". A line with no
        // label falls back to its address.
        const std::string key = labels && !label.empty() ? label : address;
        if (key.empty())
            continue;
        // operator[] makes a default entry, Free with no address, the first time a key is seen.
        TKeyState& state = states[key];
        TRowStatus& status = state.Status;
        if (status.State == TRowState::Done)
            continue; // done for good: a late line of a station thought dead changes nothing
        const std::string kind = Text(line, "kind");
        // A release returns the key to its default state, so its address is no longer counted as
        // held.
        if (kind == "release") {
            state = TKeyState{};
            continue;
        }
        if (kind == "claim") {
            status.State = TRowState::Claimed;
            status.Time = Text(line, "time");
        } else if (kind.empty()) {
            const TJson& code = Member(line, "exit_code");
            // A missing or non-numeric exit_code counts as failed.
            const bool ok = code.is_number() && code.get<double>() == 0;
            const TJson& options = Member(line, "options");
            const bool readBack = HasWord(options, ProjectWriteWord) && HasWord(options, ProjectReadWord);
            if (!ok) {
                state = TKeyState{}; // its converter failed: the row is given back
                continue;
            }
            // A row is done only when the options carry both the write word and the read word. An
            // OK update without the read-back leaves it claimed.
            status.State = readBack ? TRowState::Done : TRowState::Claimed;
            status.Time = Text(line, "end");
        } else {
            // Other kinds leave the state as it was.
            continue;
        }
        // These fields come from the latest counted line, so a later claim or update overwrites an
        // earlier one.
        status.Port = Text(line, "port");
        status.Host = Text(line, "host");
        status.Program = Text(line, "program");
        status.ConverterLabel = Text(line, "label");
        state.Address = address;
    }
    return states;
}

// First collects every address held by a claimed or done key, then walks the plan's rows in order,
// emitting exactly one status per row, so the result can be indexed like plan.Rows.
std::vector<TRowStatus> Statuses(const TPlan& plan, const std::map<std::string, TKeyState>& states) {
    std::map<std::string, std::string> held; // address -> the key whose converter holds it
    for (const auto& [key, state] : states)
        if (state.Status.State != TRowState::Free && !state.Address.empty())
            held.emplace(state.Address, key);
    const bool addresses = plan.Column(PlanAddressColumn).has_value();
    std::vector<TRowStatus> out;
    for (const auto& row : plan.Rows) {
        const std::string key = plan.Key(row);
        const auto it = states.find(key);
        // A row the record never names is Free.
        TRowStatus status = it != states.end() ? it->second.Status : TRowStatus{};
        status.Line = row.Line;
        if (status.State == TRowState::Free && addresses) {
            const auto holder = held.find(PlainAddress(plan.Cell(row, PlanAddressColumn)));
            if (holder != held.end() && holder->second != key) {
                status.State = TRowState::AddressUsed;
                status.HeldBy = holder->second;
            }
        }
        out.push_back(status);
    }
    return out;
}

// An empty Host or User in the claimant is filled from the system's host and user names. The time
// is the moment the line is built.
std::string RecordLine(const char* kind, const TPlan& plan, const TPlanRow& row, const TClaimant& who) {
    TJsonWriter json;
    json.BeginObject().Member("kind", kind).Member("time", UtcIsoTime(std::chrono::system_clock::now()));
    json.Member("host", who.Host.empty() ? HostName() : who.Host);
    json.Member("user", who.User.empty() ? UserName() : who.User);
    json.Member("program", who.Program).Member("version", ProgramVersion).Member("port", who.Port);
    json.Member("label", who.ConverterLabel);
    WritePlanRecord(json, PlanRecordOf(plan, row));
    json.EndObject();
    return json.Text();
}

} // namespace

const char* RowStateName(TRowState state) {
    switch (state) {
    case TRowState::Claimed:
        return "claimed";
    case TRowState::Done:
        return "done";
    case TRowState::AddressUsed:
        return "address used";
    default:
        return "free";
    }
}

std::vector<TRowStatus> PlanStatus(const TPlan& plan, const std::vector<std::string>& recordLines) {
    return Statuses(plan, KeyStates(plan, recordLines));
}

// The label is kept apart from the values. Values hold only named, non-label columns with
// non-empty cells, in column order, up to the shorter of the column list and the row's cells.
TPlanRecord PlanRecordOf(const TPlan& plan, const TPlanRow& row) {
    TPlanRecord record;
    record.Path = plan.Name;
    record.Line = row.Line;
    record.Label = plan.Cell(row, PlanLabelColumn);
    for (std::size_t i = 0; i < plan.Columns.size() && i < row.Cells.size(); ++i)
        if (plan.Columns[i] != PlanLabelColumn && !plan.Columns[i].empty() && !row.Cells[i].empty())
            record.Values.emplace_back(plan.Columns[i], row.Cells[i]);
    return record;
}

std::string ClaimRecordLine(const TPlan& plan, const TPlanRow& row, const TClaimant& claimant) {
    return RecordLine("claim", plan, row, claimant);
}

std::string ReleaseRecordLine(const TPlan& plan, const TPlanRow& row, const TClaimant& claimant) {
    return RecordLine("release", plan, row, claimant);
}

TTaken TakeNextRow(const TPlan& plan, const std::string& recordsPath, const std::optional<std::string>& label,
                   const TClaimant& claimant) {
    TTaken taken;
    // Records the refusal and returns empty text as decide's answer.
    const auto refuse = [&](TTakeRefusal refusal, const std::string& why) {
        taken.Refusal = refusal;
        taken.Why = why;
        return std::string();
    };
    const auto decide = [&](const TRecordLines& lines) {
        const std::vector<TRowStatus> statuses = PlanStatus(plan, lines.Lines);
        // plan.Rows.size() stands for "none chosen". Both loops stop at the first match.
        std::size_t chosen = plan.Rows.size();
        // A label only picks the row when the plan has labels. Otherwise the first free row is
        // taken, whatever the label.
        if (label && plan.HasLabels()) {
            for (std::size_t i = 0; i < plan.Rows.size() && chosen == plan.Rows.size(); ++i)
                if (plan.Cell(plan.Rows[i], PlanLabelColumn) == *label)
                    chosen = i;
            if (chosen == plan.Rows.size())
                return refuse(TTakeRefusal::LabelUnknown, "label not in the plan");
            // statuses follows plan.Rows index for index, so chosen indexes it directly.
            switch (statuses[chosen].State) {
            case TRowState::Done:
                return refuse(TTakeRefusal::RowDone, "row already done");
            case TRowState::Claimed:
                return refuse(TTakeRefusal::RowClaimed, "row already claimed");
            case TRowState::AddressUsed:
                return refuse(TTakeRefusal::AddressUsed,
                              "row's address already given to " + statuses[chosen].HeldBy);
            default:
                break;
            }
        } else {
            for (std::size_t i = 0; i < plan.Rows.size() && chosen == plan.Rows.size(); ++i)
                if (statuses[i].State == TRowState::Free)
                    chosen = i;
            if (chosen == plan.Rows.size())
                return refuse(TTakeRefusal::UsedUp, "plan used up");
        }
        taken.Row = &plan.Rows[chosen];
        TClaimant who = claimant;
        // A given label replaces the claimant's own converter label in the claim line.
        if (label)
            who.ConverterLabel = *label;
        return ClaimRecordLine(plan, *taken.Row, who);
    };
    std::string why;
    // A failure of the record overrides anything decide set, including a chosen Row.
    if (!ReadAndAppendRecordLine(recordsPath, decide, why)) {
        taken.Row = nullptr;
        taken.Refusal = TTakeRefusal::RecordError;
        taken.Why = "cannot claim a row in the record: " + why;
    }
    return taken;
}

TReleased ReleaseRow(const TPlan& plan, const std::string& recordsPath, int line, const TClaimant& claimant) {
    TReleased released;
    // A line that is no row is refused before the record is touched.
    const TPlanRow* row = plan.RowAt(line);
    if (!row) {
        released.Why = "line " + std::to_string(line) + " is no row of the plan";
        return released;
    }
    const auto decide = [&](const TRecordLines& lines) {
        const std::vector<TRowStatus> statuses = PlanStatus(plan, lines.Lines);
        // Taken as the row's index into statuses, which follows plan.Rows.
        const std::size_t index = static_cast<std::size_t>(row - plan.Rows.data());
        released.Before = statuses[index];
        const std::string prefix = "line " + std::to_string(line) + " is ";
        // Only a claimed row is released. Every other state gives a reason and empty text.
        switch (released.Before.State) {
        case TRowState::Claimed:
            released.Released = true;
            return ReleaseRecordLine(plan, *row, claimant);
        case TRowState::Done:
            released.Why = prefix + "done: a done row is not released";
            break;
        case TRowState::AddressUsed:
            released.Why = prefix + "not claimed: its address is held by " + released.Before.HeldBy;
            break;
        default:
            released.Why = prefix + "free: nothing to release";
            break;
        }
        return std::string();
    };
    std::string why;
    if (!ReadAndAppendRecordLine(recordsPath, decide, why)) {
        released.Released = false;
        released.Why = "cannot release the row in the record: " + why;
    }
    return released;
}

TPlanCounts CountRows(const std::vector<TRowStatus>& statuses) {
    TPlanCounts counts;
    for (const auto& status : statuses) {
        // Rows counts every status, whatever its state.
        ++counts.Rows;
        switch (status.State) {
        case TRowState::Free:
            ++counts.Free;
            break;
        case TRowState::Claimed:
            ++counts.Claimed;
            break;
        case TRowState::Done:
            ++counts.Done;
            break;
        case TRowState::AddressUsed:
            ++counts.AddressUsed;
            break;
        }
    }
    return counts;
}

std::string PlanCountsText(const TPlanCounts& c) {
    std::string text = "plan: " + std::to_string(c.Done) + " of " + std::to_string(c.Rows) + " rows done, " +
                       std::to_string(c.Claimed) + " claimed, " + std::to_string(c.Free) + " free";
    // The address-used part appears only when at least one row is in that state.
    if (c.AddressUsed > 0)
        text += ", " + std::to_string(c.AddressUsed) + " address used";
    return text;
}
