// The record file as history reads it, whatever its bytes (a power cut, another program's file): its
// lines are taken or skipped with a warning, each one, never more; a line taken is a record that
// writes back as the same record; its texts as the table shows them hold no control character.
#include "common/JsonWriter.h"
#include "common/TerminalText.h"
#include "record/RecordFile.h"
#include "record/RecordLine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

namespace {

using TJson = nlohmann::ordered_json;

std::size_t LinesHeld(const std::string& bytes) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        if (end > at && !(end == at + 1 && bytes[at] == '\r'))
            ++count;
        at = end + 1;
    }
    return count;
}

void CheckTexts(const TJson& value) {
    if (value.is_string()) {
        const std::string shown = VisibleText(value.get<std::string>());
        for (const char c : shown)
            FUZZ_ASSERT(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
        FUZZ_ASSERT(DisplayWidth(shown) <= 2 * shown.size());
        return;
    }
    if (value.is_structured())
        for (const auto& item : value)
            CheckTexts(item);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TRecordLines lines;
    RecordLinesOf(bytes, "records.jsonl", lines);
    FUZZ_ASSERT(lines.Lines.size() + lines.Warnings.size() == LinesHeld(bytes));
    for (const auto& line : lines.Lines) {
        TJson record;
        FUZZ_ASSERT(ParseRecordLine(line, record));
        FUZZ_ASSERT(record.is_object() && record["start"].is_string());
        CheckTexts(record);
        TJsonWriter again;
        again.Json(record);
        std::string text = again.Text();
        FUZZ_ASSERT(!text.empty() && text.back() == '\n');
        text.pop_back();
        TJson reread;
        FUZZ_ASSERT(ParseRecordLine(text, reread));
        FUZZ_ASSERT(reread == record);
    }
    // The whole input as one line, as a reader of another cut would see it.
    TJson whole;
    if (!ParseRecordLine(bytes, whole))
        FUZZ_ASSERT(whole.is_null());
    return 0;
}
