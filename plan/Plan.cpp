/*
 * Looks up a plan's cells by column name and rows by line, writes a problem as one line of text,
 * and plainly rewrites addresses so that Key gives one address written two ways the same key.
 */
#include "plan/Plan.h"

#include "params/ParamFile.h"

#include <algorithm>

std::optional<std::size_t> TPlan::Column(const std::string& column) const {
    const auto it = std::find(Columns.begin(), Columns.end(), column);
    if (it == Columns.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - Columns.begin());
}

std::string TPlan::Cell(const TPlanRow& row, const std::string& column) const {
    const auto at = Column(column);
    return at && *at < row.Cells.size() ? row.Cells[*at] : std::string();
}

std::string TPlan::Key(const TPlanRow& row) const {
    return HasLabels() ? Cell(row, PlanLabelColumn) : PlainAddress(Cell(row, PlanAddressColumn));
}

const TPlanRow* TPlan::RowAt(int line) const {
    for (const auto& row : Rows)
        if (row.Line == line)
            return &row;
    return nullptr;
}

// Built piece by piece: without a line the column follows a comma as it stands, and a value alone
// follows a blank.
std::string TPlanProblem::Text() const {
    std::string text = Source;
    if (Line > 0)
        text += " line " + std::to_string(Line);
    if (!Column.empty())
        text += (Line > 0 ? ", column " : ", ") + Column;
    if (Value)
        text += (Line > 0 || !Column.empty() ? ", \"" : " \"") + *Value + "\"";
    return text + ": " + Why;
}

// Each of the four parts goes through ReadInteger, so " 10" and "+10" become "10"; a missing,
// unreadable or out-of-range part returns text unchanged.
std::string PlainAddress(const std::string& text) {
    std::string plain;
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t dot = i < 3 ? text.find('.', from) : text.size();
        if (dot == std::string::npos)
            return text;
        const auto octet = ReadInteger(text.substr(from, dot - from));
        if (!octet || *octet < 0 || *octet > 255)
            return text;
        plain += (i ? "." : "") + std::to_string(*octet);
        from = dot + 1;
    }
    return plain;
}
