#include "record/RecordLine.h"

#include <nlohmann/json.hpp>

using TJson = nlohmann::ordered_json;

bool ParseRecordLine(const std::string& line, TJson& record) {
    bool tooDeep = false;
    // Called for each value as it is read, depth the number of objects and arrays around it: a
    // container deeper than the limit is left unbuilt and the line refused.
    const TJson::parser_callback_t depthLimit = [&tooDeep](int depth, TJson::parse_event_t event, TJson&) {
        const bool opens =
            event == TJson::parse_event_t::object_start || event == TJson::parse_event_t::array_start;
        if (opens && depth >= MaxRecordDepth)
            tooDeep = true;
        return !tooDeep;
    };
    try {
        record = TJson::parse(line, depthLimit, false);
    } catch (const TJson::exception&) {
        tooDeep = true; // not expected without exceptions asked for; taken as a line that is no record
    }
    const auto start = record.is_object() ? record.find("start") : record.end();
    if (tooDeep || record.is_discarded() || !record.is_object() || start == record.end() ||
        !start->is_string()) {
        record = nullptr;
        return false;
    }
    return true;
}
