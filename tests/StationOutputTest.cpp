/*
 * Tests what the station shows: which ports TPortWatch hands out as devices come and go, how
 * FailureReason, StationExitCode and SummaryText judge ended ports, the fixed-width table both as
 * plain lines and as a live terminal area redrawn in place, the plain and JSON line for each
 * event, the adapter column, and the bench window's rows. Row and Planned build TPortRow values
 * with a fixed speed, elapsed time and adapter so expected texts can be written out in full.
 * TCapture reads back what a table wrote to a temporary file since the previous check.
 */
#include "station/AdapterColumn.h"
#include "station/BenchRows.h"
#include "station/PortOutcome.h"
#include "station/PortWatch.h"
#include "station/StationJson.h"
#include "station/StationLines.h"
#include "station/StationTable.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Every row shows 1011.6 bytes/s as 1012 and an Elapsed of 12.34 as 12.3 s; only ttyUSB0 gets an
// adapter text, so other rows show - there; a code of -1 marks a row with no result yet.
TPortRow Row(const std::string& name, const std::string& line, const std::string& state, int percent,
             const std::string& result = "", const std::string& reason = "", int code = -1) {
    TPortRow r;
    r.Port = "/dev/" + name;
    r.Name = name;
    r.Adapter = name == "ttyUSB0" ? "USB adapter FT232R USB UART (ftdi_sio)" : "";
    r.Line = line;
    r.State = state;
    r.Percent = percent;
    r.BytesPerSecond = 1011.6;
    r.Elapsed = 12.34;
    r.Result = result;
    r.Reason = reason;
    r.ExitCode = code;
    return r;
}

// A row of a converter given a plan row (its label and address).
TPortRow Planned(TPortRow r) {
    r.Label = "SN-7";
    r.Address = "192.168.10.77";
    return r;
}

// A transfer record with just the fields the reason cases vary: region, direction, failed, given
// up and the port's error.
TTransferRecord Transfer(TRegionId region, bool read, bool failed, bool givenUp,
                         const std::string& error = "") {
    TTransferRecord t;
    t.Region = region;
    t.Read = read;
    t.Failed = failed;
    t.GivenUp = givenUp;
    t.PortError = error;
    return t;
}

} // namespace

// Each turn gives a listing and the busy ports, and Take returns the ports to start now: one newly
// listed, or one with a different device behind it even if never seen gone, and not while it is
// busy; a port with no device to tell apart is taken each time it reappears.
TEST(PortWatch, TakesAPortWhenItAppearsAndAgainOnlyWhenANewDeviceIsBehindIt) {
    // A listed port is "path@device": the device behind the name; none: it cannot be told.
    std::map<std::string, std::string> device;
    // Strips the @device part from each entry and records it for identify; an entry without @ maps
    // to an empty device.
    const auto listing = [&](const std::vector<std::string>& entries) {
        std::vector<std::string> paths;
        for (const std::string& e : entries) {
            const auto at = e.find('@');
            paths.push_back(e.substr(0, at));
            device[paths.back()] = at == std::string::npos ? "" : e.substr(at + 1);
        }
        return paths;
    };
    const auto identify = [&](const std::string& path) { return device[path]; };
    // ttyS0, present at construction but not in the second set, is returned by no turn, while
    // ttyUSB0 is returned again once a new device is behind it.
    TPortWatch watch(listing({"/dev/ttyS0@s", "/dev/ttyUSB0@a"}), {"/dev/ttyUSB0"}, identify);
    const struct {
        std::vector<std::string> Listed;
        std::set<std::string> Busy;
        std::vector<std::string> Taken;
    } turns[] = {
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@a"}, {"/dev/ttyUSB0"}, {}}, // there from the start, taken at once
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@a", "/dev/ttyUSB1@b"}, {}, {"/dev/ttyUSB1"}}, // plugged
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@a", "/dev/ttyUSB1@b"}, {}, {}},               // still there
        {{"/dev/ttyS0@s"}, {"/dev/ttyUSB1"}, {}},                                     // both pulled
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@c", "/dev/ttyUSB1@d"},
         {"/dev/ttyUSB1"},
         {"/dev/ttyUSB0"}}, // the next converters; USB1 still busy
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@c", "/dev/ttyUSB1@d"}, {}, {"/dev/ttyUSB1"}}, // its update ended
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@c", "/dev/ttyUSB1@d"}, {}, {}},
        // A link left behind, then leading again to the device it led to (another program's
        // pseudo-terminal of the same number, the link unchanged): not taken.
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@c"}, {}, {}},
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@c", "/dev/ttyUSB1@d"}, {}, {}},
        // A link swapped to another device between two listings: taken, though never seen gone.
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@e", "/dev/ttyUSB1@d"}, {}, {"/dev/ttyUSB0"}},
        // Nothing tells the devices apart: taken again once gone and back.
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@e", "/dev/ttyUSB1@d", "/dev/ttyACM0"}, {}, {"/dev/ttyACM0"}},
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@e", "/dev/ttyUSB1@d", "/dev/ttyACM0"}, {}, {}},
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@e", "/dev/ttyUSB1@d"}, {}, {}},
        {{"/dev/ttyS0@s", "/dev/ttyUSB0@e", "/dev/ttyUSB1@d", "/dev/ttyACM0"}, {}, {"/dev/ttyACM0"}},
    };
    // listing(turn.Listed) runs before Take, so identify already sees this turn's devices when
    // Take asks.
    for (const auto& turn : turns)
        EXPECT_EQ(watch.Take(listing(turn.Listed), turn.Busy), turn.Taken);
}

// Expected reasons: a given-up write reads not acknowledged and a given-up read not answered; a
// port error loses its trailing space; a phase error of its own has its text; a clean run gives an
// empty reason.
TEST(PortOutcome, ReasonsAndTheWorstExitCode) {
    const struct {
        TSequenceEnd End;
        int Firmware, Project;
        std::vector<TTransferRecord> Transfers;
        const char* Reason;
    } cases[] = {
        {TSequenceEnd::DeviceNotFound, PhaseWaiting, PhaseWaiting, {}, "INIT Device Not Found"},
        {TSequenceEnd::Abandoned, PhaseWriting, PhaseWaiting, {}, "FIRMWARE interrupted"},
        {TSequenceEnd::Finished,
         PhaseError,
         PhaseWaiting,
         {Transfer(FirmwareRegion, false, true, true)},
         "FIRMWARE not acknowledged"},
        {TSequenceEnd::Finished,
         PhaseOk,
         PhaseError,
         {Transfer(FirmwareRegion, false, false, false), Transfer(ConfigRegion, true, true, true)},
         "PROJECT not answered"},
        {TSequenceEnd::Finished,
         PhaseError,
         PhaseWaiting,
         {Transfer(FirmwareRegion, false, true, false, "Read error (Error: 5) ")},
         "FIRMWARE Read error (Error: 5)"},
        {TSequenceEnd::Finished, PhaseErrorAfterRead, PhaseWaiting, {}, "FIRMWARE Error After Read"},
        {TSequenceEnd::Finished, PhaseOk, PhaseFileNotFound, {}, "PROJECT File Project not found"},
        {TSequenceEnd::Finished, PhaseOk, PhaseOk, {}, ""},
    };
    for (const auto& c : cases) {
        TPortResult r;
        // Both writes are requested, so both the firmware and the project line are judged.
        r.Arguments.FirmwareWrite = r.Arguments.ProjectWrite = true;
        r.End = c.End;
        r.Firmware = c.Firmware;
        r.Project = c.Project;
        r.Transfers = c.Transfers;
        EXPECT_EQ(FailureReason(r, "FIRMWARE"), c.Reason);
    }
    // The port's own reason follows the Device Not Found after a colon.
    TPortResult held;
    held.End = TSequenceEnd::DeviceNotFound;
    held.PortReason = "held by ze50321 (pid 4711)";
    EXPECT_EQ(FailureReason(held, "INIT"), "INIT Device Not Found: held by ze50321 (pid 4711)");
    // The exit code is not the numeric maximum: the cases show 130 over 2, 2 over 3, 3 over 1, and
    // no rows giving 0.
    const std::pair<std::vector<int>, int> worst[] = {{{0, 0}, 0},    {{0, 1}, 1},        {{1, 3}, 3},
                                                      {{3, 2, 1}, 2}, {{2, 130, 0}, 130}, {{}, 0}};
    for (const auto& [codes, code] : worst) {
        std::vector<TPortRow> rows;
        for (int c : codes)
            rows.push_back(Row("ttyUSB0", "PROJECT", "OK", 100, c ? "Error" : "OK", "", c));
        EXPECT_EQ(StationExitCode(rows), code);
    }
    // The failed ports in port order, whatever the order they ended in.
    std::vector<TPortRow> ended;
    // Names are ordered by their number, not as text: ttyUSB1 before ttyUSB02 before ttyUSB2
    // before ttyUSB10, with ttyACM0 before all of them.
    for (const char* name : {"ttyUSB10", "ttyUSB2", "ttyACM0", "ttyUSB1", "ttyUSB02"})
        ended.push_back(Row(name, "INIT", "Device Not Found", 0, "Error", "INIT Device Not Found", 1));
    ended.push_back(Row("ttyUSB3", "PROJECT", "OK", 100, "OK", "", 0));
    EXPECT_EQ(SummaryText(ended),
              "1 OK, 5 Error: ttyACM0 INIT Device Not Found; ttyUSB1 INIT Device Not Found; "
              "ttyUSB02 INIT Device Not Found; ttyUSB2 INIT Device Not Found; ttyUSB10 "
              "INIT Device Not Found");
}

// Columns are as wide as their longest cell: the adapter column fits ttyUSB0's text. A running
// row's time is now minus Taken, 106.1 s - 100 s = 6.1 s, not its Elapsed of 12.34.
TEST(StationOutput, TableLinesAndJsonOfEightPortsWithOneFailing) {
    std::vector<TPortRow> rows;
    for (int i = 0; i < 8; ++i)
        rows.push_back(i == 4
                           ? Row("ttyUSB4", "FIRMWARE", "Error", 12, "Error", "FIRMWARE not acknowledged", 2)
                           : Row("ttyUSB" + std::to_string(i), "PROJECT", "OK", 100, "OK", "", 0));
    rows[7] = Row("ttyUSB7", "FIRMWARE", "Write in Progress...", 45);
    rows[7].Taken = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
    const auto now = std::chrono::steady_clock::time_point(std::chrono::milliseconds(106100));
    std::vector<std::string> expected = {
        "PORT     ADAPTER                                 LINE        %  BYTES/S  ELAPSED  RESULT",
        "ttyUSB0  USB adapter FT232R USB UART (ftdi_sio)  PROJECT   100     1012   12.3 s  OK"};
    for (int i = 1; i < 7; ++i)
        expected.push_back(
            i == 4 ? "ttyUSB4  -                                       FIRMWARE   12     1012   12.3 s  "
                     "Error: FIRMWARE not acknowledged"
                   : "ttyUSB" + std::to_string(i) +
                         "  -                                       PROJECT   100     1012   12.3 s  OK");
    expected.push_back("ttyUSB7  -                                       FIRMWARE   45     1012    6.1 s  "
                       "Write in Progress...");
    EXPECT_EQ(StationTableLines(rows, now), expected);
    // Only the seven ended rows go into the tally; the 1 passed to LiveSummaryText is the still
    // running ttyUSB7.
    TStationTally tally;
    for (int i = 0; i < 7; ++i)
        tally.Add(rows[i]);
    EXPECT_EQ(LiveSummaryText(1, tally), "1 running, 6 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged");

    // An empty adapter or reason is written as null; the last argument is the exit code written at
    // the end.
    EXPECT_EQ(StationSummaryJson({rows[0], rows[4]}, SummaryText({rows[0], rows[4]}), 2),
              "{\"summary\":\"1 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged\",\"ports\":["
              "{\"port\":\"/dev/ttyUSB0\",\"name\":\"ttyUSB0\",\"adapter\":\"USB adapter FT232R USB UART "
              "(ftdi_sio)\",\"result\":\"OK\",\"reason\":null,\"exit_code\":0,\"elapsed\":12.34},"
              "{\"port\":\"/dev/ttyUSB4\",\"name\":\"ttyUSB4\",\"adapter\":null,\"result\":\"Error\","
              "\"reason\":\"FIRMWARE not acknowledged\",\"exit_code\":2,\"elapsed\":12.34}],"
              "\"ok\":1,\"errors\":1,\"exit_code\":2}\n");
}

// What a table writes between two moments.
class TCapture {
public:
    // The table writes into an anonymous temporary file, which closes itself along with the
    // capture.
    TCapture() : File(std::tmpfile()) {}
    ~TCapture() { std::fclose(File); }
    // Returns only what was written since the previous Take, reading from the offset reached last
    // time to the end.
    std::string Take() {
        std::string text;
        // The stream was last written, so C requires a reposition before reading; seeking to Read
        // also skips what was already returned.
        std::fseek(File, static_cast<long>(Read), SEEK_SET);
        for (int c; (c = std::fgetc(File)) != EOF;)
            text += static_cast<char>(c);
        Read += text.size();
        return text;
    }
    std::FILE* const File;

private:
    // Bytes already returned by Take.
    std::size_t Read = 0;
};

// The live area is sized by the callback, 70 columns by 4 lines: the header is printed once, ended
// rows are printed above the area, running rows get what room the summary and warnings leave, and
// each redraw moves the cursor back over the lines it drew last.
TEST(StationTable, EndedRowsLeaveTheLiveAreaWhichFitsTheTerminalAndKeepsTheWarnings) {
    TCapture out;
    TStationTable table(out.File, [] { return TTerminalSize{70, 4}; });
    const auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(100));
    // The adapter is cleared so its column is -, and Taken is 1.5 s before now, so running rows
    // show 1.5 s.
    const auto post = [&](TStationEventKind kind, TPortRow row) {
        TStationEvent e;
        e.Kind = kind;
        row.Adapter.clear();
        row.Taken = now - std::chrono::milliseconds(1500);
        e.Row = row;
        table.Event(e);
    };
    for (const char* name : {"ttyUSB0", "ttyUSB1", "ttyUSB2"})
        post(TStationEventKind::Taken, Row(name, "INIT", "", 0));
    // A line reaching OK gives no result, so the row is shown as running with OK so far.
    post(TStationEventKind::Line, Row("ttyUSB0", "INIT", "OK", 0)); // not yet a result
    table.Tick(now);
    // Four lines less the header leave three: one running row, a count of the rest, the summary;
    // \x1b[K clears each line's rest and \x1b[J what lies below.
    const std::string header = "PORT     ADAPTER  LINE  %  BYTES/S  ELAPSED  RESULT\x1b[K\n";
    // Three lines of room: one running row, the rest counted, the summary.
    EXPECT_EQ(out.Take(), header + "ttyUSB0  -        INIT  0     1012    1.5 s  running (OK so far)\x1b[K\n"
                                   "... and 2 more running\x1b[K\n"
                                   "3 running, 0 OK\x1b[K\n\x1b[J");

    post(TStationEventKind::Finished, Row("ttyUSB1", "INIT", "Device Not Found", 0, "Error",
                                          "INIT Device Not Found: held by ze50321 (pid 4711)", 1));
    table.Warning("ze50321 station: warning: the record of /dev/ttyUSB1 was not written: disk full");
    // \x1b[3A climbs the three live lines drawn before; the header above them is not drawn again.
    table.Tick(now);
    // The ended row printed once above; the summary and the warning wrap, two lines each: no room
    // for a running row.
    EXPECT_EQ(out.Take(),
              "\r\x1b[3A"
              "ttyUSB1  -        INIT  0     1012   12.3 s  Error: INIT Device Not Found: held by "
              "ze50321 (pid 4711)\x1b[K\n"
              "... and 2 more running\x1b[K\n"
              "2 running, 0 OK, 1 Error: ttyUSB1 INIT Device Not Found: held by ze50321 (pid "
              "4711)\x1b[K\n"
              "ze50321 station: warning: the record of /dev/ttyUSB1 was not written: disk "
              "full\x1b[K\n\x1b[J");

    post(TStationEventKind::Finished, Row("ttyUSB0", "PROJECT", "OK", 100, "OK", "", 0));
    post(TStationEventKind::Finished, Row("ttyUSB2", "PROJECT", "OK", 100, "OK", "", 0));
    // The five lines climbed are the count line plus the summary and the warning at two lines
    // each, 1 + 2 + 2, since both exceed 70 columns.
    table.Summary({}, "2 OK, 1 Error: ttyUSB1 INIT Device Not Found: held by ze50321 (pid 4711)", 1);
    // Back over the five lines drawn; the warning stays after the summary.
    EXPECT_EQ(out.Take(), "\r\x1b[5A"
                          "ttyUSB0  -        PROJECT  100     1012   12.3 s  OK\x1b[K\n"
                          "ttyUSB2  -        PROJECT  100     1012   12.3 s  OK\x1b[K\n"
                          "2 OK, 1 Error: ttyUSB1 INIT Device Not Found: held by ze50321 (pid 4711)\x1b[K\n"
                          "ze50321 station: warning: the record of /dev/ttyUSB1 was not written: disk "
                          "full\x1b[K\n\x1b[J");
}

// Widths count terminal columns: the first adapter's first character takes two and its control
// bytes are written as \x text, 2 + 5 + 7 = 14 columns, and Łódź takes 4, so both pad to the same
// column.
TEST(StationTable, WideAndControlCharactersKeepTheColumns) {
    std::vector<TPortRow> rows = {Row("ttyUSB0", "PROJECT", "OK", 100, "OK", "", 0),
                                  Row("ttyUSB1", "PROJECT", "OK", 100, "OK", "", 0)};
    rows[0].Adapter = "\xe5\xbc\xa0 UART\x1b[2J";
    rows[1].Adapter = "Łódź";
    EXPECT_EQ(
        StationTableLines(rows, {}),
        (std::vector<std::string>{"PORT     ADAPTER         LINE       %  BYTES/S  ELAPSED  RESULT",
                                  "ttyUSB0  \xe5\xbc\xa0 UART\\x1b[2J  PROJECT  100     1012   12.3 s  OK",
                                  "ttyUSB1  Łódź            PROJECT  100     1012   12.3 s  OK"}));
}

// With a plan or labels, the columns LABEL and ADDRESS.
TEST(StationOutput, TableWithLabelAndAddress) {
    // LABEL and ADDRESS appear once any row has them; the row without a plan shows - in both.
    const std::vector<TPortRow> rows = {Planned(Row("ttyUSB1", "PROJECT", "OK", 100, "OK", "", 0)),
                                        Row("ttyUSB2", "INIT", "", 0, "Error", "INIT plan used up", 3)};
    EXPECT_EQ(StationTableLines(rows, {}),
              (std::vector<std::string>{
                  "PORT     ADAPTER  LABEL  ADDRESS        LINE       %  BYTES/S  ELAPSED  RESULT",
                  "ttyUSB1  -        SN-7   192.168.10.77  PROJECT  100     1012   12.3 s  OK",
                  "ttyUSB2  -        -      -              INIT       0     1012   12.3 s  Error: INIT plan "
                  "used up"}));
}

// The same two objects see every case in order; some progress events give empty text, as 9 % does
// and 29 % right after 23 %.
TEST(StationOutput, OnePlainLineAndOneJsonLinePerEvent) {
    TStationLines lines(stdout);
    TStationJson json(stdout);
    TStationEvent e;
    const struct {
        TStationEventKind Kind;
        TPortRow Row;
        const char* Line;
        const char* Json;
    } cases[] = {
        {TStationEventKind::Taken, Row("ttyUSB0", "INIT", "", 0),
         "ttyUSB0: taken (USB adapter FT232R USB UART (ftdi_sio))",
         "{\"event\":\"taken\",\"port\":\"/dev/ttyUSB0\",\"name\":\"ttyUSB0\",\"adapter\":\"USB adapter "
         "FT232R USB UART "
         "(ftdi_sio)\",\"elapsed\":12.34}\n"},
        {TStationEventKind::Line, Row("ttyUSB1", "FIRMWARE", "Write in Progress...", 0),
         "ttyUSB1: FIRMWARE Write in Progress...",
         "{\"event\":\"line\",\"port\":\"/dev/"
         "ttyUSB1\",\"name\":\"ttyUSB1\",\"adapter\":null,\"line\":\"FIRMWARE\","
         "\"state\":\"Write in Progress...\",\"elapsed\":12.34}\n"},
        {TStationEventKind::Progress, Row("ttyUSB1", "FIRMWARE", "Write in Progress...", 9), "", ""},
        {TStationEventKind::Progress, Row("ttyUSB1", "FIRMWARE", "Write in Progress...", 23),
         "ttyUSB1: FIRMWARE 23% 1012 bytes/s",
         "{\"event\":\"progress\",\"port\":\"/dev/ttyUSB1\",\"name\":\"ttyUSB1\",\"adapter\":null,\"line\":"
         "\"FIRMWARE\",\"percent\":23,\"bytes_per_second\":1011.6,\"elapsed\":12.34}\n"},
        {TStationEventKind::Progress, Row("ttyUSB1", "FIRMWARE", "Write in Progress...", 29), "", ""},
        {TStationEventKind::Retry, Row("ttyUSB1", "FIRMWARE", "Write in Progress...", 29),
         "ttyUSB1: FIRMWARE write of 0x004080 not acknowledged, sent again (retry 1)",
         "{\"event\":\"retry\",\"port\":\"/dev/ttyUSB1\",\"name\":\"ttyUSB1\",\"adapter\":null,\"line\":"
         "\"FIRMWARE\",\"direction\":\"write\",\"address\":16512,\"retries\":1,\"elapsed\":12.34}\n"},
        {TStationEventKind::Finished,
         Row("ttyUSB1", "FIRMWARE", "Error", 29, "Error", "FIRMWARE not acknowledged", 2),
         "ttyUSB1: Error: FIRMWARE not acknowledged in 12.3 s, 1012 bytes/s (exit code 2)",
         "{\"event\":\"finished\",\"port\":\"/dev/ttyUSB1\",\"name\":\"ttyUSB1\",\"adapter\":null,\"result\":"
         "\"Error\",\"reason\":\"FIRMWARE not acknowledged\",\"exit_code\":2,\"bytes_per_second\":1011.6,"
         "\"elapsed\":12.34}\n"},
        // With a plan: the converter's label and address; the block's address of a retry apart.
        {TStationEventKind::Line, Planned(Row("ttyUSB2", "INIT", "", 0)),
         "ttyUSB2: given SN-7, 192.168.10.77",
         "{\"event\":\"line\",\"port\":\"/dev/ttyUSB2\",\"name\":\"ttyUSB2\",\"adapter\":null,\"label\":"
         "\"SN-7\",\"ip\":\"192.168.10.77\",\"line\":\"INIT\",\"state\":\"\",\"elapsed\":12.34}\n"},
        {TStationEventKind::Retry, Planned(Row("ttyUSB2", "PROJECT", "Write in Progress...", 0)),
         "ttyUSB2: PROJECT write of 0x004080 not acknowledged, sent again (retry 1)",
         "{\"event\":\"retry\",\"port\":\"/dev/ttyUSB2\",\"name\":\"ttyUSB2\",\"adapter\":null,\"label\":"
         "\"SN-7\",\"ip\":\"192.168.10.77\",\"line\":\"PROJECT\",\"direction\":\"write\",\"address\":16512,"
         "\"retries\":1,\"elapsed\":12.34}\n"},
        {TStationEventKind::Finished, Planned(Row("ttyUSB2", "PROJECT", "OK", 100, "OK", "", 0)),
         "ttyUSB2 (SN-7, 192.168.10.77): OK in 12.3 s, 1012 bytes/s (exit code 0)",
         "{\"event\":\"finished\",\"port\":\"/dev/ttyUSB2\",\"name\":\"ttyUSB2\",\"adapter\":null,"
         "\"label\":\"SN-7\",\"ip\":\"192.168.10.77\",\"result\":\"OK\",\"reason\":null,\"exit_code\":0,"
         "\"bytes_per_second\":1011.6,\"elapsed\":12.34}\n"},
    };
    for (const auto& c : cases) {
        e.Kind = c.Kind;
        e.Row = c.Row;
        // Every event carries address 0x4080 = 4 * 4096 + 128 = 16512 and one retry; among these
        // cases only retry events show them, in hex in the line and decimal in the JSON.
        e.Address = 0x4080;
        e.Retries = 1;
        EXPECT_EQ(lines.LineOf(e), c.Line);
        // With a plan the JSON adds "label" and "ip", and a finished line puts both after the port
        // name.
        EXPECT_EQ(json.DocumentOf(e), c.Json);
    }
}

// Product name, vendor:product ids and serial are joined with spaces; the maker stands in when
// there is no product name, and an empty adapter gives empty text.
TEST(StationOutput, AdapterColumn) {
    const std::pair<TPortAdapter, const char*> cases[] = {
        {{"0403", "6001", "A50285BI", "FT232R USB UART", "FTDI"}, "FT232R USB UART 0403:6001 A50285BI"},
        {{"10c4", "ea60", "", "", "Silicon Labs"}, "Silicon Labs 10c4:ea60"},
        {{}, ""},
    };
    for (const auto& [adapter, text] : cases)
        EXPECT_EQ(AdapterColumn(adapter), text);
}

// The bench window's cells and the row a screen reader reads: running, OK, failed; a port taken
// again (the next converter on it) gets a row of its own.
TEST(BenchRows, CellsRowTextsAndARowPerConverter) {
    // A running row's time is now minus Taken, 12.3 s; ended rows show their Elapsed, 14.25 as
    // 14.2 and 3 as 3.0; 2301.6 bytes/s shows as 2302.
    const auto now = std::chrono::steady_clock::now();
    TPortRow running;
    running.Port = "/dev/ttyUSB4";
    running.Name = "ttyUSB4";
    running.Line = "FIRMWARE";
    running.State = "Write in Progress...";
    running.Percent = 42;
    running.BytesPerSecond = 2301.6;
    running.Taken = now - std::chrono::milliseconds(12300);
    TPortRow ok = running;
    ok.Label = "A17";
    ok.Address = "192.168.10.77";
    ok.Line = "PROJECT";
    ok.State = "OK";
    ok.Percent = 100;
    ok.Result = "OK";
    ok.Elapsed = 14.25;
    TPortRow failed = running;
    failed.Adapter = "FTDI FT232R";
    failed.Result = "Error";
    failed.Reason = "FIRMWARE not acknowledged";
    failed.Elapsed = 3;
    const struct {
        const TPortRow& Row;
        std::vector<std::string> Cells;
        std::string Text;
    } cases[] = {
        {running,
         {"ttyUSB4", "-", "-", "-", "FIRMWARE", "42 %", "2302", "12.3 s", "Write in Progress..."},
         "ttyUSB4, FIRMWARE, 42 %, running: Write in Progress..."},
        {ok,
         {"ttyUSB4", "-", "A17", "192.168.10.77", "PROJECT", "100 %", "2302", "14.2 s", "OK"},
         "ttyUSB4, label A17, address 192.168.10.77, OK, 14.2 s"},
        {failed,
         {"ttyUSB4", "FTDI FT232R", "-", "-", "FIRMWARE", "42 %", "2302", "3.0 s",
          "Error: FIRMWARE not acknowledged"},
         "ttyUSB4, Error: FIRMWARE not acknowledged, 3.0 s"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> cells;
        // One cell for each of the BenchColumnCount columns, in TBenchColumn order.
        for (int column = 0; column < BenchColumnCount; ++column)
            cells.push_back(BenchCellText(c.Row, static_cast<TBenchColumn>(column), now));
        EXPECT_EQ(cells, c.Cells);
        EXPECT_EQ(BenchRowText(c.Row, now), c.Text);
    }

    TBenchRows rows;
    TStationEvent event;
    event.Row = running;
    // The first event for a port adds row 0.
    EXPECT_TRUE(rows.Apply(event).Added);
    event.Kind = TStationEventKind::Finished;
    event.Row = failed;
    // A finished event for the same port updates row 0 in place rather than adding one.
    EXPECT_EQ(rows.Apply(event).Row, 0u);
    EXPECT_EQ(rows.CountsText(), "0 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged");
    event.Kind = TStationEventKind::Taken;
    event.Row = running;
    // Taking the port again adds row 1 for the next converter and keeps the failed row, so the
    // counts hold both.
    const TBenchRows::TChange next = rows.Apply(event);
    EXPECT_TRUE(next.Added);
    EXPECT_EQ(next.Row, 1u);
    EXPECT_EQ(rows.CountsText(), "1 running, 0 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged");
    EXPECT_EQ(rows.RunningRows(), (std::vector<std::size_t>{1}));
}
