#pragma once

#include <functional>
#include <string>
#include <vector>

// Appends line (one whole line, its break included) to the record file at path under an exclusive
// lock of the whole file, in one write, the file's folder made when missing. A file whose last
// line was cut short (a power loss) gets a line break first, so the new line stays whole. False
// with why (the operation, the path and the system's reason) when it cannot be written.
bool AppendRecordLine(const std::string& path, const std::string& line, std::string& why);

// The lines of the record file; a line cut short or not readable as a record (see RecordLine.h) is
// left out with a warning naming its line number. A file that does not exist holds no lines; one
// that cannot be read sets why and answers false.
struct TRecordLines {
    std::vector<std::string> Lines;
    std::vector<std::string> Warnings;
};
bool ReadRecordLines(const std::string& path, TRecordLines& out, std::string& why);
// The same of the bytes of the file at path, read before (path only names them in warnings); with
// checkJson false every line that is not empty is taken, without warnings.
void RecordLinesOf(const std::string& bytes, const std::string& path, TRecordLines& out,
                   bool checkJson = true);

// Reads the record file and appends the line decide answers for the lines it holds (as they stand,
// not read as JSON, so that a long record costs little: decide reads those it needs), both under one
// exclusive lock of the whole file, so that no other writer, in this process or another, comes
// between the reading and the appending. decide answers "" to append nothing. The folder is made
// when missing; a file that does not exist holds no lines. False with why when the file cannot be
// read or written (decide was then not asked, or its line is not in the file).
using TRecordDecision = std::function<std::string(const TRecordLines& lines)>;
bool ReadAndAppendRecordLine(const std::string& path, const TRecordDecision& decide, std::string& why);

// The whole contents of a file (UTF-8 path); false with why when it cannot be read, and missing set
// (where given) when it does not exist.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why, bool* missing = nullptr);

// The platform's part of AppendRecordLine: the lock, the line break after a cut line, the write.
bool AppendWholeLine(const std::string& path, const std::string& line, std::string& why);

// The platform's part of ReadAndAppendRecordLine: under the lock the whole file is read and handed
// to decide, and the line it answers (unless "") appended as AppendWholeLine appends.
bool ReadAppendWholeLine(const std::string& path,
                         const std::function<std::string(const std::string& bytes)>& decide,
                         std::string& why);
