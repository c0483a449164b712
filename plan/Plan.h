#pragma once

#include <optional>
#include <string>
#include <vector>

// A plan: one row per converter, each with the values that converter gets in place of the
// project's, and (where the plan has them) a label that tells the converter's row.

// The column that holds the rows' labels; every other column is a name `params --set` takes.
constexpr const char* PlanLabelColumn = "label";
// The column that holds the converter's own address.
constexpr const char* PlanAddressColumn = "ip";

struct TPlanRow {
    int Line = 0;                   // its line in the file (where a quoted cell spans lines, the first)
    std::vector<std::string> Cells; // one per column of the plan, blanks around them taken off
};

struct TPlan {
    std::string Name;                 // the plan's identity in the record: its absolute path, or
                                      // "--ip-range FIRST-LAST"
    std::string Source;               // how problems name it: the path as given, or "--ip-range"
    char Separator = ',';             // the CSV's separator, kept for the plan given back
    std::vector<std::string> Columns; // in the header's order, in lower case
    std::vector<std::string> Headers; // the header's cells as the file has them
    std::vector<TPlanRow> Rows;       // in file order

    // The index of column in Columns; none when the plan has no such column.
    std::optional<std::size_t> Column(const std::string& column) const;
    bool HasLabels() const { return Column(PlanLabelColumn).has_value(); }
    // A row's cell of column; "" when the plan has no such column.
    std::string Cell(const TPlanRow& row, const std::string& column) const;
    // What tells the row in the record: its label where the plan has labels, else its address.
    std::string Key(const TPlanRow& row) const;
    // The row at that line of the file; nullptr when no row starts there.
    const TPlanRow* RowAt(int line) const;
};

// Something in a plan that keeps it from being used, said with the place and the value.
struct TPlanProblem {
    std::string Source;               // the plan's path as given, or "--ip-range"
    int Line = 0;                     // 0: the plan as a whole
    std::string Column;               // "" when not one column's
    std::optional<std::string> Value; // the value refused, where one is
    std::string Why;

    // "plan.csv line 3, column ip, "192.168.0.256": Error!! IP4 must be between 0 and 255. ";
    // without a line, Column is said as it stands: "plan.csv, the project's mask, "...": ..."
    std::string Text() const;
};

// An address's octets read as numbers and written plainly ("192.168.010.1" is "192.168.10.1"), so
// that one address written two ways is one address; text itself when it is no address.
std::string PlainAddress(const std::string& text);
