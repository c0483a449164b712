#pragma once

#include <string>
#include <utility>
#include <vector>

// A table as spreadsheets save it in CSV: a comma or, in locales whose decimal sign is the comma, a
// semicolon between cells (taken from the first line), a UTF-8 byte-order mark, CRLF or LF line
// ends, cells in double quotes holding separators, line breaks or doubled quotes. Blanks around a
// cell and blank lines (empty cells only) are left out.

struct TCsvRecord {
    int Line = 0; // the line it starts on, from 1
    std::vector<std::string> Cells;
};

struct TCsvTable {
    char Separator = ',';
    std::vector<TCsvRecord> Records;
    std::vector<std::pair<int, std::string>> Errors; // line and what is wrong there
};

TCsvTable ReadCsv(const std::string& bytes);

// text as one cell: quoted (quotes doubled) when it holds the separator, a quote, a line break or
// blanks at either end.
std::string CsvCell(const std::string& text, char separator);
