/*
 * Tests the record log end to end: the SHA-256 helper, the single JSON line an update record
 * becomes, many threads appending to one JSONL file, reading back with cut or broken lines skipped
 * and warned about, which lines count as records, and how a failing write is reported. Each test
 * works in its own TTempDir. ReadBack reads through ReadRecordLines, so every test checks both
 * what AppendRecordLine leaves on disk and what the reader accepts from it.
 */
#include "common/JsonWriter.h"
#include "record/RecordFile.h"
#include "record/RecordLine.h"
#include "record/Sha256.h"
#include "record/UpdateRecord.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

// The defaults' image as the builder writes it.
const std::string
    DefaultImage("\x04\x00\x00\x00\x05\x00\xC0\xA8\x00\x0A\xFF\xFF\xFF\x00\xC0\xA8\x00\x14\x11\x27"
                 "\x00\x00\x00\x00\xC0\xA8\x00\x01\x00",
                 29);

// Turns milliseconds since the clock's epoch into a system_clock time point so record times are
// exact; the update test's end minus start, 1796913621045 - 1796913555123 = 65922 ms, appears as
// the duration 65.922.
std::chrono::system_clock::time_point At(long long ms) {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

// EXPECT_TRUE does not stop the test, so on a failed read the reason is reported and the lines
// gathered so far are still returned for the caller's checks.
TRecordLines ReadBack(const std::string& path) {
    TRecordLines lines;
    std::string why;
    EXPECT_TRUE(ReadRecordLines(path, lines, why)) << why;
    return lines;
}

} // namespace

// The empty input and two mebibyte inputs make Sha256Hex handle both no data and many 64-byte
// blocks, each against a fixed digest.
TEST(Record, Sha256OfKnownTexts) {
    std::string mebibyte(1 << 20, '\0');
    // A repeating non-zero pattern, so the second mebibyte differs from the all-zero one of the
    // same size.
    for (std::size_t i = 0; i < mebibyte.size(); ++i)
        mebibyte[i] = static_cast<char>(i * 7 % 251);
    const std::pair<std::string, std::string> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1 << 20, '\0'), "30e14955ebf1352266dc2ff8067e68104607e750abb9d3b36582b8af909fcb58"},
        {mebibyte, "e76e4c02227083fd12207b7bc85287bb9e02a618fed3bd8eab1bc2daeda2fb53"},
    };
    // On failure only the size is printed, since two inputs are a mebibyte of bytes.
    for (const auto& [bytes, digest] : cases)
        EXPECT_EQ(Sha256Hex(bytes), digest) << bytes.size() << " bytes";
}

// Sets every field and checks UpdateRecordLine's exact text: keys in a fixed order, the firmware's
// name, size and digest from its bytes, the image as lowercase hex with its parameters, the
// options from the three flags, and totals over the transfers.
TEST(Record, LineHoldsEveryFieldOfAnUpdate) {
    TTempDir dir;
    WriteFileBytes(dir / "vod50321.sim", "abc");
    WriteFileBytes(dir / "bank.bin", DefaultImage);
    TUpdateRecord r;
    r.Start = At(1796913555123);
    r.End = At(1796913621045);
    r.Host = "bench-1";
    r.User = "anna";
    r.Program = "ze50321 update";
    r.Version = "1.503";
    r.Port = "/dev/ttyUSB0";
    r.Adapter = {"0403", "6001", "A50285BI", "FT232R USB UART", "FTDI"};
    r.FirmwareFile = dir / "vod50321.sim";
    // dir / "" gives the folder ending in its separator, so the expected image path is simply
    // ProjectFolder + "bank.bin".
    r.ProjectFolder = dir / ""; // the folder with its separator, as the updater takes it
    r.FirmwareWrite = r.FirmwareRead = r.ProjectWrite = true;
    r.Firmware.Taken = r.Image.Taken = true;
    r.Firmware.Bytes = "abc";
    r.Image.Bytes = DefaultImage;
    r.InitLine = "OK";
    r.FirmwareLine = "OK";
    r.ProjectLine = "Error";
    // The totals in the expected line come from these three: blocks 1 + 1 + 0 = 2, retries 0 + 2 +
    // 3 = 5; the third's seconds of 60 is written as 60.0.
    r.Transfers = {{"firmware", "write", 1, 0, 128, 0.5, false, false, ""},
                   {"firmware", "read", 1, 2, 128, 0.25, false, false, ""},
                   {"project", "write", 0, 3, 0, 60, true, true, "no block written for 60 s"}};
    r.ExitCode = 3;
    // The quotes in the label must come out escaped as \" in the line.
    r.Label = "SN \"0042\"";
    // Paths go through JsonQuoted rather than being spelled out, because the temporary folder
    // differs on each run.
    EXPECT_EQ(
        UpdateRecordLine(r),
        "{\"start\":\"2026-12-10T14:39:15.123Z\",\"end\":\"2026-12-10T14:40:21.045Z\",\"host\":\"bench-1\","
        "\"user\":\"anna\",\"program\":\"ze50321 update\",\"version\":\"1.503\",\"port\":\"/dev/ttyUSB0\","
        "\"adapter\":{\"vendor_id\":\"0403\",\"product_id\":\"6001\",\"serial\":\"A50285BI\","
        "\"product\":\"FT232R USB UART\",\"maker\":\"FTDI\"},"
        "\"firmware\":{\"name\":\"vod50321.sim\",\"path\":" +
            JsonQuoted(r.FirmwareFile) +
            ",\"size\":3,"
            "\"sha256\":\"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\"},"
            "\"image\":{\"path\":" +
            JsonQuoted(r.ProjectFolder + "bank.bin") +
            ",\"hex\":\"0400000005"
            "00c0a8000affffff00c0a800141127000000"
            "00c0a8000100\",\"parameters\":{\"can-bitrate\":\"250K\",\"can-frame\":\"2.0A\","
            "\"ip\":\"192.168.0.10\",\"mask\":\"255.255.255.0\",\"gateway\":\"off\","
            "\"gateway-address\":\"192.168.0.1\",\"dest\":\"192.168.0.20\",\"port\":\"10001\","
            "\"transport\":\"tcp\",\"multiframe\":\"off\",\"role\":\"client-server\","
            "\"udp-broadcast\":\"off\"}},"
            "\"options\":[\"FW\",\"FR\",\"PW\"],\"lines\":{\"init\":\"OK\",\"firmware\":\"OK\","
            "\"project\":\"Error\"},\"transfers\":["
            "{\"region\":\"firmware\",\"direction\":\"write\",\"blocks\":1,\"retries\":0,\"bytes\":128,"
            "\"seconds\":0.5,\"failed\":false,\"given_up\":false,\"error\":\"\"},"
            "{\"region\":\"firmware\",\"direction\":\"read\",\"blocks\":1,\"retries\":2,\"bytes\":128,"
            "\"seconds\":0.25,\"failed\":false,\"given_up\":false,\"error\":\"\"},"
            "{\"region\":\"project\",\"direction\":\"write\",\"blocks\":0,\"retries\":3,\"bytes\":0,"
            "\"seconds\":60.0,\"failed\":true,\"given_up\":true,\"error\":\"no block written for 60 s\"}],"
            "\"blocks\":2,\"retries\":5,\"duration\":65.922,\"exit_code\":3,\"label\":\"SN "
            "\\\"0042\\\"\"}\n");
}

// Sixteen threads each append forty lines to one file; reading back, every line must be whole and
// each writer's letter must occur exactly forty times, so no append was interleaved or lost.
TEST(Record, SixteenWritersAtOnceNeverMixTheirLines) {
    TTempDir dir;
    const std::string file = dir / "records/of/the/bench.jsonl"; // folders made on the first append
    constexpr int Writers = 16, LinesEach = 40;
    std::vector<std::thread> writers;
    // One error string per writer, so no two threads write the same string.
    std::vector<std::string> errors(Writers);
    for (int w = 0; w < Writers; ++w)
        writers.emplace_back([&, w] {
            // Long lines, so that a write without the lock would be seen torn.
            const std::string line =
                "{\"start\":\"" + std::string(6000, static_cast<char>('a' + w)) + "\"}\n";
            // A writer stops at its first failure and leaves its reason for the check after join.
            for (int n = 0; n < LinesEach; ++n)
                if (!AppendRecordLine(file, line, errors[w]))
                    return;
        });
    for (auto& t : writers)
        t.join();
    for (const auto& e : errors)
        EXPECT_EQ(e, "");
    const TRecordLines read = ReadBack(file);
    EXPECT_EQ(read.Warnings, std::vector<std::string>());
    std::map<char, int> counts;
    for (const auto& line : read.Lines) {
        // `{"start":"` is 10 bytes and `"}` is 2, so a whole line is 6000 + 12 = 6012 bytes once
        // the reader has dropped the newline; line[10] is the writer's letter.
        ASSERT_EQ(line.size(), 6000u + 12u);
        EXPECT_EQ(line, "{\"start\":\"" + std::string(6000, line[10]) + "\"}");
        ++counts[line[10]];
    }
    EXPECT_EQ(counts.size(), static_cast<std::size_t>(Writers));
    for (const auto& [writer, count] : counts)
        EXPECT_EQ(count, LinesEach) << writer;
}

// A last line without its newline is skipped with a warning; the next append must not glue its
// line onto it.
TEST(Record, ACutLastLineIsSkippedAndTheNextLineStaysWhole) {
    TTempDir dir;
    const std::string file = dir / "records.jsonl";
    WriteFileBytes(file, "{\"start\":\"1\"}\n{\"start\":\"2\"}\n{\"start\":\"3\",\"por");
    TRecordLines read = ReadBack(file);
    EXPECT_EQ(read.Lines, (std::vector<std::string>{"{\"start\":\"1\"}", "{\"start\":\"2\"}"}));
    EXPECT_EQ(read.Warnings,
              std::vector<std::string>{file + ": line 3 is cut short (the last one, not ended), skipped"});

    std::string why;
    // The expected bytes show the append first ending the cut line with a newline, so the new
    // record starts on a line of its own.
    ASSERT_TRUE(AppendRecordLine(file, "{\"start\":\"4\"}\n", why)) << why;
    EXPECT_EQ(ReadFileBytes(file),
              "{\"start\":\"1\"}\n{\"start\":\"2\"}\n{\"start\":\"3\",\"por\n{\"start\":\"4\"}\n");
    read = ReadBack(file);
    EXPECT_EQ(read.Lines,
              (std::vector<std::string>{"{\"start\":\"1\"}", "{\"start\":\"2\"}", "{\"start\":\"4\"}"}));
    EXPECT_EQ(read.Warnings, std::vector<std::string>{file + ": line 3 is not a record, skipped"});
}

// ParseRecordLine accepts one JSON object with a string "start", in valid UTF-8, with numbers a
// double holds and nesting kept below MaxRecordDepth; a refused line leaves the output null.
TEST(Record, ALineIsARecordOnlyWhenItReadsAsOne) {
    // nested(n) puts n arrays inside the record's object; the cases show MaxRecordDepth - 1 arrays
    // accepted and MaxRecordDepth refused.
    const auto nested = [](int arrays) {
        return "{\"start\":\"x\",\"deep\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}";
    };
    const struct {
        std::string Line;
        bool Record;
    } cases[] = {
        {"{\"start\":\"2026-12-10T14:39:15.123Z\",\"port\":\"COM7\"}", true},
        {"{\"not\":\"a record\"}", false},
        {"{\"start\":1}", false},
        {"[\"start\"]", false},
        {"\"start\"", false},
        {"{\"start\":\"x\"} {}", false},
        {"{\"start\":\"x\xFF\"}", false},         // not UTF-8
        {"{\"start\":\"\\ud800\"}", false},       // a lone surrogate
        {"{\"start\":\"x\",\"n\":1e999}", false}, // no double holds it
        {nested(MaxRecordDepth - 1), true},
        {nested(MaxRecordDepth), false},
        {nested(100000), false},
    };
    for (const auto& c : cases) {
        nlohmann::ordered_json record;
        // Only the first 80 characters are printed, since one case is 200000 brackets long.
        EXPECT_EQ(ParseRecordLine(c.Line, record), c.Record) << c.Line.substr(0, 80);
        EXPECT_EQ(record.is_null(), !c.Record) << c.Line.substr(0, 80);
    }
    TRecordLines read;
    // RecordLinesOf splits text already in memory; the given name prefixes each warning and line
    // numbers count from 1.
    RecordLinesOf("{\"not\":\"a record\"}\n" + nested(1) + "\n", "r.jsonl", read);
    EXPECT_EQ(read.Lines, std::vector<std::string>{nested(1)});
    EXPECT_EQ(read.Warnings, std::vector<std::string>{"r.jsonl: line 1 is not a record, skipped"});
}

// A plain file stands where a folder is needed, so the append fails; a file that does not exist
// reads as success with no lines.
TEST(Record, AFileThatCannotBeWrittenSaysWhy) {
    TTempDir dir;
    WriteFileBytes(dir / "plain", "");
    std::string why;
    EXPECT_FALSE(AppendRecordLine(dir / "plain/records.jsonl", "{}\n", why));
    // rfind(text, 0) == 0 checks that why starts with the text, whatever detail follows it.
    EXPECT_EQ(why.rfind("cannot make the folder " + (dir / "plain"), 0), 0u) << why;
    TRecordLines none;
    EXPECT_TRUE(ReadRecordLines(dir / "missing.jsonl", none, why));
    EXPECT_TRUE(none.Lines.empty());
}
