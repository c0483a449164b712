/*
 * Reads CSV bytes in one pass into records of cells, and CsvCell writes one cell back. ReadCsv
 * skips a byte-order mark, picks the separator, then walks the bytes with a few flags that two
 * lambdas reset. Line ends inside quoted cells are counted too, so each record keeps the line it
 * started on.
 */
#include "plan/CsvTable.h"

#include <algorithm>

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// Counts unquoted commas and semicolons up to the end of the first line that has any; a tie, or
// none at all, gives the comma, while "a;b;c,d" gives ';'.
char DetectSeparator(const std::string& bytes, std::size_t from) {
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (std::size_t i = from; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r')) {
            if (commas + semicolons > 0)
                break;
        } else if (!quoted && c == ',')
            ++commas;
        else if (!quoted && c == ';')
            ++semicolons;
    }
    return semicolons > commas ? ';' : ',';
}

std::string Trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && Blank(text[begin]))
        ++begin;
    while (end > begin && Blank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

TCsvTable ReadCsv(const std::string& bytes) {
    TCsvTable table;
    const std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    table.Separator = DetectSeparator(bytes, start);
    const char separator = table.Separator;

    int line = 1;
    TCsvRecord record{line, {}};
    std::string cell;
    bool wasQuoted = false; // the cell being read was quoted: its text is kept as it stands
    bool inQuotes = false;
    bool afterQuotes = false; // past a quoted cell's closing quote
    bool recordBroken = false;
    auto endCell = [&] {
        record.Cells.push_back(wasQuoted ? cell : Trimmed(cell));
        cell.clear();
        wasQuoted = inQuotes = afterQuotes = false;
    };
    // Records of empty cells only, and broken records, are dropped; line has already moved past
    // the line end, so the next record starts on the following line.
    auto endRecord = [&] {
        endCell();
        const bool blank = std::all_of(record.Cells.begin(), record.Cells.end(),
                                       [](const std::string& c) { return c.empty(); });
        if (!blank && !recordBroken)
            table.Records.push_back(std::move(record));
        record = TCsvRecord{line, {}};
        recordBroken = false;
    };
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool lineEnd = c == '\n' || c == '\r';
        // CRLF counts as one line end; inside quotes it becomes a single '\n'.
        if (lineEnd && c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        if (inQuotes) {
            if (c == '"' && i + 1 < bytes.size() && bytes[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
                afterQuotes = true;
            } else {
                cell += lineEnd ? '\n' : c;
                line += lineEnd ? 1 : 0;
            }
            continue;
        }
        if (lineEnd) {
            ++line;
            endRecord();
        } else if (c == separator) {
            endCell();
        } else if (afterQuotes) {
            if (!Blank(c) && !recordBroken) {
                table.Errors.emplace_back(record.Line, "text after a quoted cell's closing quote");
                recordBroken = true;
            }
        } else if (c == '"' && Trimmed(cell).empty()) {
            cell.clear();
            inQuotes = wasQuoted = true;
        } else {
            cell += c;
        }
    }
    // The still-open last record is not added.
    if (inQuotes) {
        table.Errors.emplace_back(record.Line, "a quoted cell is not closed");
        return table;
    }
    // Ends an unterminated last record; after a final line end it adds only an empty record, which
    // is dropped.
    endRecord();
    return table;
}

// Blanks count at the ends because ReadCsv trims them there; 'say "hi"' becomes '"say ""hi"""'.
std::string CsvCell(const std::string& text, char separator) {
    const bool plain = text.find_first_of(std::string("\"\r\n") + separator) == std::string::npos &&
                       (text.empty() || (!Blank(text.front()) && !Blank(text.back())));
    if (plain)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
