#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

// One line of the record file read as a record: a JSON object whose `start` is a text, nested at
// most MaxRecordDepth objects and arrays deep, its members in the line's order. Anything else (a
// line cut short, another document, bytes that are not UTF-8, a line nested deeper) answers false,
// never an exception, and leaves record null.
constexpr int MaxRecordDepth = 64;
bool ParseRecordLine(const std::string& line, nlohmann::ordered_json& record);
