/*
 * Connects record lines to where they are kept. The file store passes appends and reads straight
 * to the record file's functions, and ReadParsedRecords keeps only the lines that parse as
 * records. ChosenRecordStore picks the store, asking the maker set by SetRecordStoreMaker first.
 * That maker lives in one function-local static shared by every later call, so it has to be set
 * before any store is chosen.
 */
#include "record/RecordStore.h"

#include "record/RecordLine.h"
#include "record/RecordPlace.h"
#include "record/Sha256.h"

#include <nlohmann/json.hpp>

namespace {

TRecordStoreMaker& Maker() {
    static TRecordStoreMaker maker;
    return maker;
}

} // namespace

bool TRecordFileStore::Append(const std::string& line, std::string& why) {
    return AppendRecordLine(Path, line, why);
}

bool TRecordFileStore::Read(TRecordLines& out, std::string& why) {
    return ReadRecordLines(Path, out, why);
}

std::string RecordLineId(const std::string& line) {
    std::string text = line;
    // Every trailing \n and \r is stripped, so a line ending in \r\n and the same line ending in
    // \n get one id.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return Sha256Hex(text);
}

bool ReadParsedRecords(TRecordStore& store, TParsedRecords& out, std::string& why) {
    TRecordLines lines;
    if (!store.Read(lines, why))
        return false;
    out.Warnings = std::move(lines.Warnings);
    for (const auto& line : lines.Lines) {
        nlohmann::ordered_json record;
        // A line that does not parse is dropped with no warning of its own; only the store's
        // warnings are passed on.
        if (ParseRecordLine(line, record))
            out.Records.push_back(std::move(record));
    }
    return true;
}

void SetRecordStoreMaker(TRecordStoreMaker maker) {
    Maker() = std::move(maker);
}

std::unique_ptr<TRecordStore> ChosenRecordStore(const std::string& recordsOption) {
    const std::string file = ChosenRecordFile(recordsOption);
    if (file.empty())
        return nullptr;
    // A maker that answers nullptr falls through to the plain file store, so the file is still
    // written.
    if (Maker())
        if (auto store = Maker()(file))
            return store;
    return std::make_unique<TRecordFileStore>(file);
}
