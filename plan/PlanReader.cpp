/*
 * Reads a plan from CSV bytes, or makes one from an IPv4 range, into a TPlanReading that gathers
 * every problem found rather than stopping at the first one. ParsePlan hands the first CSV record
 * to TPlanBuilder::Header and each later record to Row, then calls Identities to check labels and
 * addresses. Column names are lowercased, and each cell is tried against its setting on scratch
 * values. PlanName gives the identity that the record uses for the plan.
 */
#include "plan/PlanReader.h"

#include "common/Utf8Path.h"
#include "params/ParamFile.h"
#include "params/ParamSettings.h"
#include "plan/CsvTable.h"
#include "record/RecordFile.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// Only ASCII letters change. Other bytes, such as UTF-8 sequences, pass through as they are.
std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string KnownColumns() {
    std::string list = PlanLabelColumn;
    for (const auto& name : ParamSettingNames)
        list += ", " + name;
    return list;
}

// The plan's identity: its path made absolute, links resolved, so that one file is one plan.
std::string PlanName(const std::string& path) {
    // weakly_canonical resolves the part of the path that exists. If it fails, the plain absolute
    // path is used, and if that fails too, the path as given.
    std::error_code error;
    const auto given = Utf8Path(path);
    auto canonical = std::filesystem::weakly_canonical(given, error);
    if (error)
        canonical = std::filesystem::absolute(given, error);
    return error ? path : PathUtf8(canonical);
}

class TPlanBuilder {
public:
    TPlanBuilder(const std::string& source, const std::string& name) {
        Reading.Plan.Source = source;
        Reading.Plan.Name = name;
    }

    void Problem(int line, const std::string& column, std::optional<std::string> value,
                 const std::string& why) {
        Reading.Problems.push_back({Reading.Plan.Source, line, column, std::move(value), why});
    }

    // Every header cell is kept, even a wrong or repeated one, so that column indexes line up with
    // row cells. The repeat check runs before the push, so Column finds only earlier cells.
    void Header(const TCsvRecord& header) {
        TPlan& plan = Reading.Plan;
        for (const auto& cell : header.Cells) {
            const std::string column = LowerCase(cell);
            if (!column.empty() && column != PlanLabelColumn && !IsParamSettingName(column))
                Problem(header.Line, "", cell, "not a column of a plan (" + KnownColumns() + ")");
            else if (!column.empty() && plan.Column(column))
                Problem(header.Line, "", cell, "the column is named twice");
            plan.Columns.push_back(column);
            plan.Headers.push_back(cell);
        }
        // Kept so Identities can report a plan-wide problem on the header's line.
        HeaderLine = header.Line;
    }

    void Row(TCsvRecord record) {
        TPlan& plan = Reading.Plan;
        // Trailing empty cells do not count. With three columns, "a,b,c,," is taken, but "a,b,c,d"
        // is reported and the row is dropped.
        std::size_t used = record.Cells.size();
        while (used > 0 && record.Cells[used - 1].empty())
            --used;
        if (used > plan.Columns.size()) {
            Problem(record.Line, "", std::nullopt,
                    std::to_string(used) + " cells, but the header names " +
                        std::to_string(plan.Columns.size()) + " columns");
            return;
        }
        // Pads short rows, or trims only empty trailing cells, to the column count.
        record.Cells.resize(plan.Columns.size());
        for (std::size_t i = 0; i < plan.Columns.size(); ++i) {
            const std::string& column = plan.Columns[i];
            const std::string& cell = record.Cells[i];
            if (cell.empty() || column == PlanLabelColumn)
                continue;
            if (column.empty()) {
                Problem(record.Line, "", cell,
                        "a cell under a column without a name (column " + std::to_string(i + 1) + ")");
                continue;
            }
            // Fresh values for each cell, so only that cell's own value is judged.
            TParamValues scratch;
            std::string why;
            // A column that is not a setting name was already reported at the header.
            if (IsParamSettingName(column) && !ApplyParamSetting(column, cell, scratch, why))
                Problem(record.Line, column, cell, why);
        }
        // The row is kept even when its cells had problems.
        plan.Rows.push_back({record.Line, std::move(record.Cells)});
    }

    // The rows' identities: labels or addresses, each present and each once.
    void Identities() {
        TPlan& plan = Reading.Plan;
        const bool labels = plan.HasLabels(), addresses = plan.Column(PlanAddressColumn).has_value();
        if (!labels && !addresses) {
            Problem(HeaderLine, "", std::nullopt,
                    "the plan has neither a label nor an ip column, so its rows cannot be told apart");
            return;
        }
        // Each map remembers the first line of a label or address, for the "also in line" text.
        std::map<std::string, int> labelLines, addressLines;
        for (const auto& row : plan.Rows) {
            const std::string label = plan.Cell(row, PlanLabelColumn);
            const std::string address = plan.Cell(row, PlanAddressColumn);
            if (labels && label.empty())
                Problem(row.Line, PlanLabelColumn, label, "a row without its label, in a plan with labels");
            else if (labels && !labelLines.emplace(label, row.Line).second)
                Problem(row.Line, PlanLabelColumn, label,
                        "also in line " + std::to_string(labelLines[label]));
            if (!labels && address.empty())
                Problem(row.Line, PlanAddressColumn, address,
                        "a row without its address, in a plan without labels (the address tells the row)");
            else if (!address.empty() && !addressLines.emplace(PlainAddress(address), row.Line).second)
                Problem(row.Line, PlanAddressColumn, address,
                        "also in line " + std::to_string(addressLines[PlainAddress(address)]));
        }
    }

    TPlanReading Reading;
    int HeaderLine = 0;
};

// Four octets 0 to 255, digits only.
bool ParseAddress(const std::string& text, std::uint32_t& address) {
    address = 0;
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? text.find('.', from) : text.size();
        if (dot == std::string::npos)
            return false;
        const std::string octet = text.substr(from, dot - from);
        if (octet.empty() || octet.size() > 3 ||
            !std::all_of(octet.begin(), octet.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const int value = std::stoi(octet);
        if (value > 255)
            return false;
        address = address << 8 | static_cast<std::uint32_t>(value);
        from = dot + 1;
    }
    return true;
}

std::string AddressText(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string(address >> 16 & 0xFF) + "." +
           std::to_string(address >> 8 & 0xFF) + "." + std::to_string(address & 0xFF);
}

} // namespace

TPlanReading ParsePlan(const std::string& bytes, const std::string& source, const std::string& name) {
    TPlanBuilder builder(source, name);
    TCsvTable table = ReadCsv(bytes);
    builder.Reading.Plan.Separator = table.Separator;
    // CSV errors are reported, and reading goes on with the records that were read.
    for (const auto& [line, why] : table.Errors)
        builder.Problem(line, "", std::nullopt, why);
    if (table.Records.empty()) {
        builder.Problem(0, "", std::nullopt, "the plan has no rows");
        return builder.Reading;
    }
    builder.Header(table.Records.front());
    for (std::size_t i = 1; i < table.Records.size(); ++i)
        builder.Row(std::move(table.Records[i]));
    // A header alone is reported as having no rows. If there were later records but all were
    // dropped, Identities still runs.
    if (builder.Reading.Plan.Rows.empty() && table.Records.size() == 1)
        builder.Problem(0, "", std::nullopt, "the plan has no rows");
    else
        builder.Identities();
    return builder.Reading;
}

TPlanReading ReadPlanFile(const std::string& path) {
    std::string bytes, why;
    // A file that cannot be read still gives a reading with a source and a name, and one problem.
    if (!ReadWholeFile(path, bytes, why)) {
        TPlanReading reading;
        reading.Plan.Source = path;
        reading.Plan.Name = PlanName(path);
        reading.Problems.push_back({path, 0, "", std::nullopt, "cannot read the plan: " + why});
        return reading;
    }
    return ParsePlan(bytes, path, PlanName(path));
}

TPlanReading PlanFromIpRange(const std::string& range) {
    TPlanReading reading;
    reading.Plan.Source = "--ip-range";
    reading.Plan.Name = "--ip-range " + range;
    // Returns the reading, with the problem added, by value.
    auto refuse = [&](const std::string& why) {
        reading.Problems.push_back({reading.Plan.Source, 0, "", range, why});
        return reading;
    };
    const std::size_t dash = range.find('-');
    // Exactly one "-" is taken.
    if (dash == std::string::npos || range.find('-', dash + 1) != std::string::npos)
        return refuse("not FIRST-LAST, two addresses joined by \"-\" (192.168.10.77-192.168.10.99)");
    const std::string firstText = range.substr(0, dash), lastText = range.substr(dash + 1);
    std::uint32_t first = 0, last = 0;
    if (!ParseAddress(firstText, first))
        return refuse("\"" + firstText + "\" is not an IPv4 address (four numbers 0 to 255 joined by \".\")");
    if (!ParseAddress(lastText, last))
        return refuse("\"" + lastText + "\" is not an IPv4 address (four numbers 0 to 255 joined by \".\")");
    if (first > last)
        return refuse("the range runs backwards: " + firstText + " comes after " + lastText);
    const std::uint64_t count = std::uint64_t{last} - first + 1;
    if (count > MaxRangeRows)
        return refuse(std::to_string(count) + " addresses, more than the " + std::to_string(MaxRangeRows) +
                      " a plan takes");
    reading.Plan.Columns = reading.Plan.Headers = {PlanAddressColumn};
    for (std::uint32_t i = 0; i < count; ++i)
        reading.Plan.Rows.push_back({static_cast<int>(i + 1), {AddressText(first + i)}});
    return reading;
}
