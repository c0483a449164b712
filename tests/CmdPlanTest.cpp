/*
 * Runs the plan subcommand, status and release, on a CSV plan and a JSON-lines records file that
 * TPlanBench writes. A row's state comes from the records naming it by plan path, line and values:
 * an update record makes it done, a claim with no update claimed, and no record leaves it free.
 * The tests check the table, CSV and JSON forms of status, that release frees only claimed rows,
 * and that a plan with problems or a bad command line is refused.
 */
#include "plan/PlanReader.h"

#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A plan saved by a spreadsheet in a German locale, and a record in which row A is done (its
// converter's update line), B claimed by a station that died, the third (a label of wide and
// two-byte characters) free.
struct TPlanBench {
    TTempDir Dir;
    std::string Plan = Dir / "plan.csv";
    std::string Records = Dir / "records.jsonl";
    TPlanBench() {
        WriteFileBytes(Plan, "\xEF\xBB\xBFLabel;IP\r\nA;192.168.10.77\r\n\"B;2\";192.168.10.78\r\nS\u00fcd "
                             "\u6771;192.168.10.79\r\n"
                             ";\r\n");
        // Records name the plan by the name the reader gives it, so the fixture asks the reader
        // for it.
        const std::string name = ReadPlanFile(Plan).Plan.Name;
        const auto planPart = [&](int line, const std::string& label, const std::string& ip) {
            return ",\"plan\":{\"path\":\"" + name + "\",\"line\":" + std::to_string(line) + ",\"label\":\"" +
                   label + "\",\"values\":{\"ip\":\"" + ip + "\"}}}\n";
        };
        const std::string claimA =
            "{\"kind\":\"claim\",\"time\":\"2026-12-13T06:09:00.000Z\",\"host\":\"bench\","
            "\"user\":\"anna\",\"program\":\"ze50321 station\",\"port\":\"/dev/ttyUSB3\","
            "\"label\":\"SN-0001\"" +
            planPart(2, "A", "192.168.10.77");
        // With start and end and no kind this is an update record, so row A is done and shows the
        // update's end time and label.
        const std::string endA =
            "{\"start\":\"2026-12-13T06:09:00.000Z\",\"end\":\"2026-12-13T06:10:00.000Z\","
            "\"host\":\"bench\",\"program\":\"ze50321 station\",\"port\":\"/dev/ttyUSB3\","
            "\"options\":[\"FW\",\"FR\",\"PW\",\"PR\"],\"lines\":{\"init\":\"OK\","
            "\"firmware\":\"OK\",\"project\":\"OK\"},\"duration\":60,\"exit_code\":0,"
            "\"label\":\"SN-0001\"" +
            planPart(2, "A", "192.168.10.77");
        // A claim for row B with no update after it keeps B claimed; its empty label becomes
        // converter_label.
        const std::string claimB =
            "{\"kind\":\"claim\",\"time\":\"2026-12-13T06:11:00.000Z\",\"host\":\"bench\","
            "\"user\":\"anna\",\"program\":\"ze50321 station\",\"port\":\"/dev/ttyUSB0\","
            "\"label\":\"\"" +
            planPart(3, "B;2", "192.168.10.78");
        WriteFileBytes(Records, claimA + endA + claimB);
    }
    TRunResult Run(std::vector<std::string> args) const {
        args.insert(args.begin(), {Tool(), "plan"});
        // --records goes after the caller's arguments, so the tool must accept options after the
        // plan path.
        args.insert(args.end(), {"--records", Records});
        return RunProgram(args);
    }
};

} // namespace

TEST(CmdPlan, StatusAsTableCsvAndJson) {
    const TPlanBench bench;
    const TRunResult table = bench.Run({"status", bench.Plan});
    EXPECT_EQ(table.Exit, 0) << table.Err;
    EXPECT_EQ(
        table.Out,
        "LINE  LABEL   IP             STATE    SERIAL PORT   TIME                      CONVERTER LABEL\n"
        "2     A       192.168.10.77  done     /dev/ttyUSB3  2026-12-13T06:10:00.000Z  SN-0001\n"
        "3     B;2     192.168.10.78  claimed  /dev/ttyUSB0  2026-12-13T06:11:00.000Z\n"
        "4     S\u00fcd \u6771  192.168.10.79  free\n"
        "plan: 1 of 3 rows done, 1 claimed, 1 free\n");
    const TRunResult csv = bench.Run({"status", "--csv", bench.Plan});
    EXPECT_EQ(csv.Exit, 0) << csv.Err;
    // The CSV keeps the plan's separator, quoting and line ends, drops the byte-order mark and
    // adds a state column.
    EXPECT_EQ(csv.Out, "Label;IP;state\r\nA;192.168.10.77;done\r\n\"B;2\";192.168.10.78;claimed\r\n"
                       "S\u00fcd \u6771;192.168.10.79;free\r\n");
    const TRunResult json = bench.Run({"status", bench.Plan, "--json"});
    EXPECT_EQ(json.Exit, 0) << json.Err;
    EXPECT_NE(
        json.Out.find("{\"line\":3,\"label\":\"B;2\",\"values\":{\"ip\":\"192.168.10.78\"},\"state\":"
                      "\"claimed\",\"port\":\"/dev/ttyUSB0\",\"time\":\"2026-12-13T06:11:00.000Z\",\"host\":"
                      "\"bench\",\"converter_label\":\"\",\"held_by\":\"\"}"),
        std::string::npos)
        << json.Out;
    EXPECT_NE(json.Out.find("\"counts\":{\"rows\":3,\"done\":1,\"claimed\":1,\"free\":1,\"address_used\":0}"),
              std::string::npos)
        << json.Out;
}

TEST(CmdPlan, ReleaseFreesAClaimedRowOnly) {
    const TPlanBench bench;
    const TRunResult released = bench.Run({"release", bench.Plan, "3"});
    EXPECT_EQ(released.Exit, 0) << released.Err;
    EXPECT_EQ(released.Out,
              "line 3 (B;2) released: it was claimed by ze50321 station on bench, port /dev/ttyUSB0, "
              "at 2026-12-13T06:11:00.000Z\n");
    EXPECT_NE(bench.Run({"status", bench.Plan}).Out.find("3     B;2     192.168.10.78  free\n"),
              std::string::npos);
    const std::pair<std::string, std::string> refused[] = {
        {"3", "ze50321 plan: line 3 is free: nothing to release\n"},
        {"2", "ze50321 plan: line 2 is done: a done row is not released\n"},
        {"5", "ze50321 plan: line 5 is no row of the plan\n"},
    };
    // A free row, a done row and a line past the plan's end give exit 1 and nothing on standard
    // output.
    for (const auto& [line, err] : refused) {
        const TRunResult run = bench.Run({"release", bench.Plan, line});
        EXPECT_EQ(run.Exit, 1) << line;
        EXPECT_EQ(run.Err, err);
        EXPECT_EQ(run.Out, "");
    }
    // history shows the one update, not the claims and the release.
    const TRunResult history = RunProgram({Tool(), "history", "--records", bench.Records});
    EXPECT_EQ(history.Exit, 0);
    // The update is the first row after the header, and two newlines mean no other row: claims and
    // releases are not shown as runs.
    EXPECT_EQ(history.Out.substr(history.Out.find('\n') + 1)
                  .find("2026-12-13T06:09:00.000Z  /dev/ttyUSB3  SN-0001"),
              0u)
        << history.Out;
    EXPECT_EQ(std::count(history.Out.begin(), history.Out.end(), '\n'), 2);
}

TEST(CmdPlan, RefusesAPlanWithProblemsAndUnusableLines) {
    const TPlanBench bench;
    WriteFileBytes(bench.Dir / "bad.csv", "ip,port\n10.0.0.1,65536\n10.0.0.1,1\n");
    const TRunResult bad = bench.Run({"status", bench.Dir / "bad.csv"});
    EXPECT_EQ(bad.Exit, 1);
    EXPECT_EQ(bad.Out, "");
    const std::string source = bench.Dir / "bad.csv";
    // The duplicate address is reported with file, line, column and value, and the line that had
    // it first.
    EXPECT_EQ(bad.Err, "ze50321 plan: " + source + " line 3, column ip, \"10.0.0.1\": also in line 2\n");
    const std::vector<std::string> usage[] = {{},
                                              {"frobnicate", bench.Plan},
                                              {"status"},
                                              {"release", bench.Plan},
                                              {"release", bench.Plan, "x"},
                                              {"status", bench.Plan, "--json", "--csv"}};
    // No subcommand, an unknown one, a missing plan or line, a line that is not a number and two
    // output formats each exit 64.
    for (const auto& args : usage)
        EXPECT_EQ(bench.Run(args).Exit, 64) << (args.empty() ? "" : args[0]);
}
