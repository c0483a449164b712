/*
 * Runs the tool's history subcommand as a child process on a JSON-lines records file and checks
 * what it prints. Line builds one record line, Labelled joins several of them, and TRecordFile
 * writes them into a fresh temporary directory and prepends the executable, the subcommand and
 * --records to each call. The tests cover the filters, the fixed-width table, the CSV form, how
 * --since is parsed, how control and wide characters are shown, and the warnings for lines that
 * are no record.
 */
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

// A record line with the fields the table and the filters look at; the rest as an update writes them.
std::string Line(const std::string& start, const std::string& port, const std::string& label, int exitCode,
                 const std::string& project) {
    // Label and project go into the JSON text unescaped, so callers pass them already escaped: the
    // literal SN \\\"2\\\" is SN \"2\" in the file and the label SN "2" once read.
    return "{\"start\":\"" + start + "\",\"end\":\"" + start +
           "\",\"host\":\"bench\",\"user\":\"anna\",\"program\":\"ze50321 station\",\"version\":\"1.503\","
           "\"port\":\"" +
           port +
           "\",\"adapter\":{\"vendor_id\":\"0403\",\"product_id\":\"6001\",\"serial\":\"A5\",\"product\":"
           "\"FT232R, "
           "USB\",\"maker\":\"FTDI\"},\"firmware\":{\"name\":\"vod50321.sim\",\"size\":3,\"sha256\":"
           "\"ba78\"},\"image\":null,\"options\":[\"FW\",\"FR\"],\"lines\":{\"init\":\"OK\",\"firmware\":"
           "\"OK\","
           "\"project\":\"" +
           project + "\"},\"transfers\":[],\"blocks\":16,\"retries\":1,\"duration\":65.25,\"exit_code\":" +
           std::to_string(exitCode) + ",\"label\":\"" + label + "\"}\n";
}

// Records of the labels given (as JSON writes them), started a minute apart, updated OK.
std::string Labelled(const std::vector<std::string>& labels) {
    std::string lines;
    for (std::size_t i = 0; i < labels.size(); ++i)
        lines += Line("2026-12-10T10:0" + std::to_string(i) + ":00.000Z", "/dev/ttyUSB0", labels[i], 0, "OK");
    return lines;
}

// Dir is declared before Path, so it is built first and Path can be taken from it.
struct TRecordFile {
    TTempDir Dir;
    std::string Path = Dir / "records.jsonl";
    TRecordFile()
        : TRecordFile(Line("2026-12-09T08:00:00.000Z", "/dev/ttyUSB0", "SN-1", 0, "OK") +
                      Line("2026-12-10T09:30:00.000Z", "/dev/ttyUSB1", "SN \\\"2\\\"", 3, "Error") +
                      Line("2026-12-10T10:00:00.000Z", "/dev/ttyUSB0", "SN-3", 0, "OK") +
                      "{\"start\":\"2026-12-10T11:00") {}
    explicit TRecordFile(const std::string& lines) { WriteFileBytes(Path, lines); }
    TRunResult History(std::vector<std::string> options) const {
        options.insert(options.begin(), {Tool(), "history", "--records", Path});
        return RunProgram(options);
    }
};

} // namespace

TEST(CmdHistory, FiltersTheRecord) {
    const TRecordFile record;
    // Filters combine: failed runs on ttyUSB0 give no rows, and a port matches given bare or as
    // the full device path.
    const struct {
        std::vector<std::string> Options;
        std::vector<std::string> Labels;
    } cases[] = {
        {{}, {"SN-1", "SN \"2\"", "SN-3"}},
        {{"--since", "2026-12-10"}, {"SN \"2\"", "SN-3"}},
        {{"--since", "2026-12-10T09:45"}, {"SN-3"}},
        {{"--port", "ttyUSB0"}, {"SN-1", "SN-3"}},
        {{"--port", "/dev/ttyUSB1"}, {"SN \"2\""}},
        {{"--label", "SN-3"}, {"SN-3"}},
        {{"--failed"}, {"SN \"2\""}},
        {{"--failed", "--port", "ttyUSB0"}, {}},
    };
    for (const auto& c : cases) {
        const TRunResult r = record.History(c.Options);
        EXPECT_EQ(r.Exit, 0) << r.Err;
        std::vector<std::string> labels;
        // Skips the header, then reads each label at column 40: the start column is 24 characters
        // plus two spaces, the port column 12 plus two, 26 + 14 = 40. A label ends at the first
        // double space, which none of these labels holds.
        for (std::size_t at = r.Out.find('\n') + 1; at < r.Out.size(); at = r.Out.find('\n', at) + 1)
            labels.push_back(r.Out.substr(at + 40, r.Out.find("  ", at + 40) - at - 40));
        EXPECT_EQ(labels, c.Labels) << c.Options.size() << "\n" << r.Out;
        EXPECT_EQ(r.Err, "ze50321 history: warning: " + record.Path +
                             ": line 4 is cut short (the last one, not ended), skipped\n");
    }
    // The label column is its widest shown value plus two spaces: SN "2" is six characters, so
    // LABEL is padded to eight. The duration 65.25 shows as 65.2.
    EXPECT_EQ(record.History({"--failed"}).Out,
              "START                     PORT          LABEL   INIT  FIRMWARE  PROJECT  EXIT  SECONDS\n"
              "2026-12-10T09:30:00.000Z  /dev/ttyUSB1  SN \"2\"  OK    OK        Error    3     65.2\n");
    // A date not in the ISO form, two output formats at once and a stray positional argument each
    // exit 64.
    for (const auto& refused :
         {std::vector<std::string>{"--since", "10.12.2026"}, {"--json", "--csv"}, {"extra"}})
        EXPECT_EQ(record.History(refused).Exit, 64) << refused[0];
}

TEST(CmdHistory, CsvWithAHeaderRow) {
    const TRecordFile record;
    const TRunResult r = record.History({"--csv", "--since", "2026-12-10"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // The CSV keeps 65.25 whole, flattens adapter and firmware into prefixed columns, leaves the
    // null image empty, joins the options with a space, and quotes cells holding a comma or quote,
    // doubling each quote.
    EXPECT_EQ(
        r.Out,
        "start,end,host,user,program,version,port,vendor_id,product_id,adapter_serial,adapter_product,"
        "adapter_maker,firmware_name,firmware_size,firmware_sha256,image_hex,options,init,firmware,project,"
        "blocks,retries,duration,exit_code,label\n"
        "2026-12-10T09:30:00.000Z,2026-12-10T09:30:00.000Z,bench,anna,ze50321 station,1.503,/dev/ttyUSB1,"
        "0403,6001,A5,\"FT232R, USB\",FTDI,vod50321.sim,3,ba78,,FW FR,OK,OK,Error,16,1,65.25,3,"
        "\"SN \"\"2\"\"\"\n"
        "2026-12-10T10:00:00.000Z,2026-12-10T10:00:00.000Z,bench,anna,ze50321 station,1.503,/dev/ttyUSB0,"
        "0403,6001,A5,\"FT232R, USB\",FTDI,vod50321.sim,3,ba78,,FW FR,OK,OK,OK,16,1,65.25,0,SN-3\n");
}

TEST(CmdHistory, SinceTakesTheStartItShowsAndRefusesDatesThatDoNotExist) {
    const TRecordFile record;
    // --since is compared with the start to the millisecond, so one millisecond later drops the
    // second record. Up to three fractional digits pass; impossible dates, hour 24, minute or
    // second 60, a bare dot and a zone after a date alone are refused.
    const struct {
        std::string Since;
        int Rows; // -1: refused
    } cases[] = {
        {"2026-12-10T09:30:00.000Z", 2},
        {"2026-12-10T09:30:00.001Z", 1},
        {"2026-12-10T09:30:00Z", 2},
        {"2026-12-10T09:30:00.5", 1},
        {"2028-02-29", 0},
        {"2026-13-01", -1},
        {"2026-02-29", -1},
        {"2026-12-00", -1},
        {"2026-12-10T24:00", -1},
        {"2026-12-10T09:60", -1},
        {"2026-12-10T09:30:60", -1},
        {"2026-12-10T09:30:00.1234", -1},
        {"2026-12-10T09:30:00.", -1},
        {"2026-12-10Z", -1},
    };
    for (const auto& c : cases) {
        const TRunResult r = record.History({"--since", c.Since});
        if (c.Rows < 0) {
            EXPECT_EQ(r.Exit, 64) << c.Since;
            EXPECT_NE(r.Err.find("not \"" + c.Since + "\""), std::string::npos) << r.Err;
            continue;
        }
        EXPECT_EQ(r.Exit, 0) << c.Since << r.Err;
        // The header adds one newline to the one per row.
        EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1 + c.Rows) << c.Since << "\n" << r.Out;
    }
}

TEST(CmdHistory, ShowsControlCharactersVisibly) {
    const TRecordFile record(Labelled({"a\\nb\\tc", "\\u001b[2J\\r", "\\u0085"}));
    const TRunResult r = record.History({});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "START                     PORT          LABEL      INIT  FIRMWARE  PROJECT  EXIT  SECONDS\n"
              "2026-12-10T10:00:00.000Z  /dev/ttyUSB0  a\\nb\\tc    OK    OK        OK       0     65.2\n"
              "2026-12-10T10:01:00.000Z  /dev/ttyUSB0  \\x1b[2J\\r  OK    OK        OK       0     65.2\n"
              "2026-12-10T10:02:00.000Z  /dev/ttyUSB0  \\u0085     OK    OK        OK       0     65.2\n");
}

TEST(CmdHistory, AlignsWideAndCombiningLettersByTheirColumns) {
    // Łódź 张 takes 7 columns, e and a combining acute 1, 张 alone 2.
    const TRecordFile record(Labelled({"\xC5\x81\xC3\xB3"
                                       "d\xC5\xBA \xE5\xBC\xA0",
                                       "e\xCC\x81", "\xE5\xBC\xA0"}));
    const TRunResult r = record.History({});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // Padding counts display columns: the widest label takes 7, so the column is 9 wide, and the
    // next rows add 8 spaces after the one-column letter and 7 after the two-column one.
    EXPECT_EQ(
        r.Out,
        "START                     PORT          LABEL    INIT  FIRMWARE  PROJECT  EXIT  SECONDS\n"
        "2026-12-10T10:00:00.000Z  /dev/ttyUSB0  \xC5\x81\xC3\xB3"
        "d\xC5\xBA \xE5\xBC\xA0  OK    OK        "
        "OK       0     65.2\n"
        "2026-12-10T10:01:00.000Z  /dev/ttyUSB0  e\xCC\x81        OK    OK        OK       0     65.2\n"
        "2026-12-10T10:02:00.000Z  /dev/ttyUSB0  \xE5\xBC\xA0       OK    OK        OK       0     65.2\n");
}

TEST(CmdHistory, SkipsALineThatIsNoRecordWithAWarning) {
    const TRecordFile record(Labelled({"SN-1"}) + "{\"not\":\"a record\"}\n{\"start\":7}\n" +
                             Labelled({"SN-2"}));
    const TRunResult r = record.History({"--csv"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 3) << r.Out;
    EXPECT_EQ(r.Err, "ze50321 history: warning: " + record.Path + ": line 2 is not a record, skipped\n" +
                         "ze50321 history: warning: " + record.Path + ": line 3 is not a record, skipped\n");
}

TEST(CmdHistory, CsvWritesCellsThatLookLikeFormulasAsText) {
    // Cells starting with =, +, -, @, a tab or a carriage return get a leading apostrophe; an =
    // later in the cell is left alone. Cells holding a carriage return or quote are also quoted,
    // with quotes doubled.
    const struct {
        std::string Label; // as JSON writes it
        std::string Cell;
    } cases[] = {
        {"=1+2", "'=1+2"}, {"+1", "'+1"},        {"-1", "'-1"},  {"@SUM(A1)", "'@SUM(A1)"},
        {"\\tx", "'\tx"},  {"\\rx", "\"'\rx\""}, {"a=b", "a=b"}, {"=\\\"x\\\",y", "\"'=\"\"x\"\",y\""},
        {"SN-1", "SN-1"},
    };
    std::vector<std::string> labels, expected;
    for (const auto& c : cases) {
        labels.push_back(c.Label);
        expected.push_back(c.Cell);
    }
    const TRecordFile record(Labelled(labels));
    const TRunResult r = record.History({"--csv"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    std::vector<std::string> cells;
    for (std::size_t at = r.Out.find('\n') + 1; at < r.Out.size(); at = r.Out.find('\n', at) + 1) {
        const std::size_t label = r.Out.find(",0,", at) + 3; // after the exit code
        cells.push_back(r.Out.substr(label, r.Out.find('\n', at) - label));
    }
    EXPECT_EQ(cells, expected) << r.Out;
}

TEST(CmdHistory, CsvWritesACellWithANulByteWhole) {
    const TRecordFile record(Labelled({"a\\u0000b", "SN-2"}));
    const TRunResult r = record.History({"--csv"});
    EXPECT_EQ(r.Exit, 0) << r.Err;
    // The NUL byte stays inside the cell instead of ending the row; the last 8 bytes are the next
    // row's exit code, label and newline.
    EXPECT_NE(r.Out.find(",0,a" + std::string(1, '\0') + "b\n"), std::string::npos) << r.Out;
    EXPECT_EQ(r.Out.substr(r.Out.size() - 8), ",0,SN-2\n") << r.Out;
}
