#include "plant/PlantRecords.h"

#include "common/UpdaterRequest.h"
#include "record/RecordFile.h"
#include "record/RecordLine.h"

#include <nlohmann/json.hpp>

#include <set>

namespace {

using TJson = nlohmann::ordered_json;

std::optional<std::string> TextOf(const TJson& record, const char* name) {
    const auto member = record.find(name);
    if (member == record.end() || !member->is_string())
        return std::nullopt;
    return member->get<std::string>();
}

bool HasWord(const TJson& record, const char* word) {
    const auto options = record.find("options");
    if (options == record.end() || !options->is_array())
        return false;
    for (const auto& item : *options)
        if (item.is_string() && item.get<std::string>() == word)
            return true;
    return false;
}

// The claim a plan's update line finishes, in the transaction that stored the line: its row, still
// claimed by the same host and port, done or given back.
bool FinishClaim(TPgConnection& connection, const TJson& record, std::string& why) {
    const auto plan = record.find("plan");
    if (record.contains("kind") || plan == record.end() || !plan->is_object())
        return true;
    const auto path = plan->find("path");
    const auto line = plan->find("line");
    if (path == plan->end() || !path->is_string() || line == plan->end() || !line->is_number_integer())
        return true;
    const auto code = record.find("exit_code");
    const bool ok = code != record.end() && code->is_number() && code->get<double>() == 0;
    const bool readBack = HasWord(record, ProjectWriteWord) && HasWord(record, ProjectReadWord);
    if (ok && !readBack)
        return true; // still claimed: a person has to look
    const TPgParams where = {path->get<std::string>(), std::to_string(line->get<int>()),
                             TextOf(record, "host").value_or(""), TextOf(record, "port").value_or("")};
    TPgResult done =
        ok ? connection.Exec(
                 "UPDATE plan_rows SET state = 'done', time = $5, program = $6, converter_label = $7 "
                 "WHERE plan = $1 AND line = $2 AND state = 'claimed' AND host = $3 AND port = $4",
                 {where[0], where[1], where[2], where[3], TextOf(record, "end").value_or(""),
                  TextOf(record, "program").value_or(""), TextOf(record, "label").value_or("")})
           : connection.Exec(
                 "UPDATE plan_rows SET state = 'free', port = '', time = '', host = '', program = '', "
                 "converter_label = '' "
                 "WHERE plan = $1 AND line = $2 AND state = 'claimed' AND host = $3 AND port = $4",
                 where);
    if (!done.Ok())
        why = "cannot finish the claim of " + path->get<std::string>() + " line " +
              std::to_string(line->get<int>()) + ": " + done.Error();
    return done.Ok();
}

} // namespace

bool StorePlantLine(TPgConnection& connection, const std::string& line, bool& inserted, std::string& why) {
    inserted = false;
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    TJson record;
    if (!ParseRecordLine(text, record)) {
        why = "not a record line";
        return false;
    }
    const auto code = record.find("exit_code");
    const std::optional<std::string> exitCode =
        code != record.end() && code->is_number_integer()
            ? std::optional<std::string>(std::to_string(code->get<int>()))
            : std::nullopt;
    const std::optional<std::string> kind = TextOf(record, "kind");
    const std::optional<std::string> failed =
        kind ? std::nullopt : std::optional<std::string>(exitCode && *exitCode == "0" ? "f" : "t");
    std::string failedWhy;
    const bool ok = connection.Transaction(
        [&](std::string& whyNot) {
            const TPgResult stored = connection.Exec(
                "INSERT INTO records (id, line, written, start, port, label, exit_code, kind, failed) "
                "VALUES ($1, $2::jsonb, $2, $3, $4, $5, $6, $7, $8) ON CONFLICT (id) DO NOTHING",
                {RecordLineId(text), text, TextOf(record, "start"), TextOf(record, "port"),
                 TextOf(record, "label"), exitCode, kind, failed});
            if (!stored.Ok()) {
                whyNot = stored.Error();
                return false;
            }
            inserted = stored.Affected() == 1;
            return !inserted || FinishClaim(connection, record, whyNot);
        },
        why);
    if (!ok)
        inserted = false;
    return ok;
}

TSyncResult SyncPlantRecords(TPlant& plant, const std::string& file) {
    TSyncResult result;
    TRecordLines lines;
    if (!ReadRecordLines(file, lines, result.Why)) {
        result.Why = "cannot read the record " + file + ": " + result.Why;
        return result;
    }
    std::string ids = "{";
    for (const auto& line : lines.Lines)
        ids += (ids.size() > 1 ? "," : "") + RecordLineId(line);
    ids += "}";
    return plant.With([&](TPgConnection& connection) {
        const TPgResult known = connection.Exec("SELECT id FROM records WHERE id = ANY($1::text[])", {ids});
        if (!known.Ok()) {
            result.Why = known.Error();
            return result;
        }
        std::set<std::string> there;
        for (int i = 0; i < known.Rows(); ++i)
            there.insert(known.Value(i, 0));
        for (const auto& line : lines.Lines) {
            if (there.count(RecordLineId(line)) != 0) {
                ++result.Already;
                continue;
            }
            bool inserted = false;
            std::string why;
            if (!StorePlantLine(connection, line, inserted, why)) {
                result.Why = "cannot send a line of " + file + ": " + why;
                return result;
            }
            ++(inserted ? result.Sent : result.Already);
        }
        result.Ok = true;
        return result;
    });
}

std::string SyncResultText(const TSyncResult& result) {
    return "plant: " + std::to_string(result.Sent) + (result.Sent == 1 ? " record line" : " record lines") +
           " sent, " + std::to_string(result.Already) + " already there";
}

TPlantRecordStore::TPlantRecordStore(std::shared_ptr<TPlant> plant, std::string file,
                                     std::function<void(const std::string&)> warn)
    : Plant(std::move(plant)), File(std::move(file)), Warn(std::move(warn)) {}

bool TPlantRecordStore::Append(const std::string& line, std::string& why) {
    std::string localWhy;
    const bool local = !File.empty() && AppendRecordLine(File, line, localWhy);
    bool inserted = false;
    std::string plantWhy;
    const bool sent = Plant->With(
        [&](TPgConnection& connection) { return StorePlantLine(connection, line, inserted, plantWhy); });
    if (sent && !local && Warn)
        Warn("the line is in the plant but not in the local record " + File + ": " + localWhy);
    if (!sent && local && Warn)
        Warn("the line waits in " + File + " (ze50321 plant sync sends it): " + plantWhy);
    if (!sent && !local)
        why = "neither the plant took it (" + plantWhy + ") nor the local record " + File + " (" +
              (File.empty() ? "no folder for it is known" : localWhy) + ")";
    return sent || local;
}

bool TPlantRecordStore::Read(TRecordLines& out, std::string& why) {
    return Plant->With([&](TPgConnection& connection) {
        const TPgResult lines = connection.Exec("SELECT written FROM records ORDER BY seq");
        if (!lines.Ok()) {
            why = lines.Error();
            return false;
        }
        for (int i = 0; i < lines.Rows(); ++i)
            out.Lines.push_back(lines.Value(i, 0));
        return true;
    });
}
