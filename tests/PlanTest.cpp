#include "params/ParamFile.h"
#include "plan/PlanChecks.h"
#include "plan/PlanClaims.h"
#include "plan/PlanReader.h"
#include "record/RecordFile.h"
#include "record/UpdateRecord.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every problem's text, the reading's first and then the checks' against project.
std::vector<std::string> Problems(const std::string& bytes, const TParamValues& project = TParamValues{}) {
    const TPlanReading reading = ParsePlan(bytes, "plan.csv", "/bench/plan.csv");
    std::vector<std::string> texts;
    for (const auto& p : reading.Problems)
        texts.push_back(p.Text());
    if (reading.Problems.empty())
        for (const auto& p : CheckPlan(reading.Plan, project))
            texts.push_back(p.Text());
    return texts;
}

TPlan UsablePlan(const std::string& bytes) {
    TPlanReading reading = ParsePlan(bytes, "plan.csv", "/bench/plan.csv");
    EXPECT_TRUE(reading.Problems.empty())
        << (reading.Problems.empty() ? "" : reading.Problems.front().Text());
    return reading.Plan;
}

const TClaimant Station{"bench", "anna", "ze50321 station", "/dev/ttyUSB0", ""};

// The lines of the rows in statuses that stand in state.
std::vector<int> LinesIn(const std::vector<TRowStatus>& statuses, TRowState state) {
    std::vector<int> lines;
    for (const auto& s : statuses)
        if (s.State == state)
            lines.push_back(s.Line);
    return lines;
}

std::vector<TRowStatus> StatusOf(const TPlan& plan, const std::string& records) {
    TRecordLines lines;
    std::string why;
    EXPECT_TRUE(ReadRecordLines(records, lines, why)) << why;
    return PlanStatus(plan, lines.Lines);
}

// The line a station writes when the row's converter ended: OK with the image read back, or not.
void AppendEnd(const TPlan& plan, int line, const std::string& records, int exitCode, bool readBack = true) {
    TUpdateRecord r;
    r.Program = "ze50321 station";
    r.Port = "/dev/ttyUSB3";
    r.ProjectWrite = true;
    r.ProjectRead = readBack;
    r.ExitCode = exitCode;
    r.Label = "scanned";
    r.Plan = PlanRecordOf(plan, *plan.RowAt(line));
    std::string why;
    ASSERT_TRUE(AppendRecordLine(records, UpdateRecordLine(r), why)) << why;
}

int Take(const TPlan& plan, const std::string& records, std::optional<std::string> label = std::nullopt) {
    const TTaken taken = TakeNextRow(plan, records, label, Station);
    return taken.Row ? taken.Row->Line : -1;
}

} // namespace

TEST(Plan, ReadsWhatSpreadsheetsSave) {
    const struct {
        const char* Name;
        std::string Bytes;
        char Separator;
        std::vector<std::string> Columns;
        std::vector<std::pair<int, std::vector<std::string>>> Rows;
    } cases[] = {
        {"commas, LF",
         "label,ip\nA,10.0.0.1\nB,10.0.0.2\n",
         ',',
         {"label", "ip"},
         {{2, {"A", "10.0.0.1"}}, {3, {"B", "10.0.0.2"}}}},
        {"semicolons, BOM, CRLF, blank lines, blanks around cells, no last line end",
         "\xEF\xBB\xBFLabel ; IP;Port\r\n\r\n SN-1 ;192.168.10.77 ; 10001\r\n;;\r\nSN-2;192.168.10.78;",
         ';',
         {"label", "ip", "port"},
         {{3, {"SN-1", "192.168.10.77", "10001"}}, {5, {"SN-2", "192.168.10.78", ""}}}},
        {"quoted cells: separator, doubled quote, line break, blanks inside kept",
         "label;ip\r\n\"SN;1 \"\"a\"\"\";10.0.0.1\r\n  \"two\r\nlines \" ;\"10.0.0.2\"\r\nC;10.0.0.3\r\n",
         ';',
         {"label", "ip"},
         {{2, {"SN;1 \"a\"", "10.0.0.1"}}, {3, {"two\nlines ", "10.0.0.2"}}, {5, {"C", "10.0.0.3"}}}},
        {"one column, fewer cells than the header, trailing separators",
         "ip,port,\n10.0.0.1\n10.0.0.2,7,,\n",
         ',',
         {"ip", "port", ""},
         {{2, {"10.0.0.1", "", ""}}, {3, {"10.0.0.2", "7", ""}}}},
        {"semicolons win over commas in the header",
         "ip;gateway-address\n\"10.0.0.1\";10.0.0.254\n",
         ';',
         {"ip", "gateway-address"},
         {{2, {"10.0.0.1", "10.0.0.254"}}}},
    };
    for (const auto& c : cases) {
        const TPlan plan = UsablePlan(c.Bytes);
        EXPECT_EQ(plan.Separator, c.Separator) << c.Name;
        EXPECT_EQ(plan.Columns, c.Columns) << c.Name;
        std::vector<std::pair<int, std::vector<std::string>>> rows;
        for (const auto& row : plan.Rows)
            rows.emplace_back(row.Line, row.Cells);
        EXPECT_EQ(rows, c.Rows) << c.Name;
    }
}

TEST(Plan, RefusesNamingLineColumnAndValue) {
    TParamValues badMask;
    badMask.Subnet[2] = "300";
    const struct {
        std::string Bytes;
        std::vector<std::string> Texts;
        TParamValues Project = TParamValues{};
    } cases[] = {
        {"", {"plan.csv: the plan has no rows"}},
        {"label;ip\r\n\r\n", {"plan.csv: the plan has no rows"}},
        {"ip,Colour,IP\n10.0.0.1,red,\n",
         {"plan.csv line 1, \"Colour\": not a column of a plan (label, can-bitrate, can-frame, ip, mask, "
          "gateway, "
          "gateway-address, dest, port, transport, multiframe, role, udp-broadcast)",
          "plan.csv line 1, \"IP\": the column is named twice"}},
        {"port,mask\n7\n",
         {"plan.csv line 1: the plan has neither a label nor an ip column, so its rows cannot be "
          "told apart"}},
        {"ip,port\n10.0.0.2,x\"y\"\n10.0.0.3,\"1\"2\n\"10.0.0.4",
         {"plan.csv line 3: text after a quoted cell's closing quote",
          "plan.csv line 4: a quoted cell is not closed"}},
        {"ip,port\n10.0.0.1,1,2\n", {"plan.csv line 2: 3 cells, but the header names 2 columns"}},
        {"ip;transport;can-bitrate;gateway;\n10.0.0.1;tcpx;33K;maybe;\n10.0.0.2;udp;;;z\n",
         {"plan.csv line 2, column transport, \"tcpx\": 'tcpx' is not a value of transport",
          "plan.csv line 2, column can-bitrate, \"33K\": '33K' is not a value of can-bitrate",
          "plan.csv line 2, column gateway, \"maybe\": 'maybe' is not a value of gateway",
          "plan.csv line 3, \"z\": a cell under a column without a name (column 5)"}},
        {"ip,mask\n192.168.0.256,255.255.255.0\n300.1.x.1,255.255.256.0\n10.0.0.1,\n",
         {"plan.csv line 2, column ip, \"192.168.0.256\": Error!! IP4 must be between 0 and 255. ",
          "plan.csv line 3, column ip, \"300.1.x.1\": Error!! IP1 must be between 0 and 255. ",
          "plan.csv line 3, column ip, \"300.1.x.1\": Error!! IP3 must be between 0 and 255. ",
          "plan.csv line 3, column mask, \"255.255.256.0\": Error!! SubNet Mask 3 must be between 0 and "
          "255. "}},
        {"label;ip;gateway;dest;port\nA;10.0.0.1;10.0.0.300;10.0.0.x;65536\nB;10.0.0.2;on;1.2.3.4;65535\n",
         {"plan.csv line 2, column gateway, \"10.0.0.300\": Error!! Gateway Address 4 must be between 0 and "
          "255. ",
          "plan.csv line 2, column dest, \"10.0.0.x\": Error!! Destination IP Address 4 must be between 0 "
          "and 255. ",
          "plan.csv line 2, column port, \"65536\": Error!! Port must be between 0 and 655535. "}},
        {"ip\n10.0.0.1\n10.0.0.2\n", // the project's own mask fails once, not once per row
         {"plan.csv, the project's mask, \"255.255.300.0\": Error!! SubNet Mask 3 must be between 0 and "
          "255. "},
         badMask},
        {"label,ip\nA,192.168.0.10\nB,192.168.0.010\nA,10.0.0.3\n,10.0.0.4\n",
         {"plan.csv line 3, column ip, \"192.168.0.010\": also in line 2",
          "plan.csv line 4, column label, \"A\": also in line 2",
          "plan.csv line 5, column label, \"\": a row without its label, in a plan with labels"}},
        {"ip,port\n10.0.0.1,1\n,2\n",
         {"plan.csv line 3, column ip, \"\": a row without its address, in a plan without labels (the "
          "address "
          "tells the row)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Problems(c.Bytes, c.Project), c.Texts) << c.Bytes;
}

TEST(Plan, AddressRange) {
    const TPlanReading good = PlanFromIpRange("192.168.10.254-192.168.11.1");
    ASSERT_TRUE(good.Problems.empty());
    EXPECT_EQ(good.Plan.Name, "--ip-range 192.168.10.254-192.168.11.1");
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    for (const auto& row : good.Plan.Rows)
        rows.emplace_back(row.Line, row.Cells);
    EXPECT_EQ(
        rows,
        (std::vector<std::pair<int, std::vector<std::string>>>{
            {1, {"192.168.10.254"}}, {2, {"192.168.10.255"}}, {3, {"192.168.11.0"}}, {4, {"192.168.11.1"}}}));
    EXPECT_EQ(PlanFromIpRange("10.0.0.1-10.0.0.1").Plan.Rows.size(), 1u);
    EXPECT_EQ(PlanFromIpRange("10.0.0.0-10.0.3.255").Plan.Rows.size(), 1024u);
    const std::pair<std::string, std::string> refused[] = {
        {"192.168.10.99-192.168.10.77",
         "--ip-range \"192.168.10.99-192.168.10.77\": the range runs backwards: 192.168.10.99 comes after "
         "192.168.10.77"},
        {"10.0.0.0-10.0.4.0",
         "--ip-range \"10.0.0.0-10.0.4.0\": 1025 addresses, more than the 1024 a plan takes"},
        {"10.0.0.1-10.0.0.256",
         "--ip-range \"10.0.0.1-10.0.0.256\": \"10.0.0.256\" is not an IPv4 address (four numbers 0 to 255 "
         "joined by \".\")"},
        {" 10.0.0.1-10.0.0.2", "--ip-range \" 10.0.0.1-10.0.0.2\": \" 10.0.0.1\" is not an IPv4 address "
                               "(four numbers 0 to 255 joined "
                               "by \".\")"},
        {"10.0.0.1", "--ip-range \"10.0.0.1\": not FIRST-LAST, two addresses joined by \"-\" "
                     "(192.168.10.77-192.168.10.99)"},
    };
    for (const auto& [range, text] : refused) {
        const TPlanReading reading = PlanFromIpRange(range);
        ASSERT_EQ(reading.Problems.size(), 1u) << range;
        EXPECT_EQ(reading.Problems[0].Text(), text);
        EXPECT_TRUE(reading.Plan.Rows.empty());
    }
}

TEST(PlanClaims, RowsByOrderAndByLabel) {
    TTempDir dir;
    const std::string records = dir / "records/records.jsonl"; // its folder made by the first claim
    const TPlan plan = UsablePlan("label,ip\nA,10.0.0.1\nB,10.0.0.2\nC,10.0.0.3\nD,10.0.0.4\n");
    EXPECT_EQ(Take(plan, records), 2);
    EXPECT_EQ(Take(plan, records, "C"), 4);
    EXPECT_EQ(Take(plan, records), 3);
    AppendEnd(plan, 2, records, 0);
    const std::pair<std::string, std::string> refused[] = {
        {"Z", "label not in the plan"}, {"A", "row already done"}, {"B", "row already claimed"}};
    for (const auto& [label, why] : refused) {
        const TTaken taken = TakeNextRow(plan, records, label, Station);
        EXPECT_EQ(taken.Row, nullptr);
        EXPECT_EQ(taken.Why, why) << label;
    }
    EXPECT_EQ(Take(plan, records, "D"), 5);
    WriteFileBytes(dir / "blocker", "");
    const TTaken unwritable = TakeNextRow(plan, dir / "blocker/records.jsonl", std::nullopt, Station);
    EXPECT_EQ(unwritable.Row, nullptr);
    EXPECT_EQ(unwritable.Refusal, TTakeRefusal::RecordError);
    EXPECT_EQ(unwritable.Why.rfind(
                  "cannot claim a row in the record: cannot make the folder " + dir / "blocker", 0),
              0u)
        << unwritable.Why;
    const TTaken usedUp = TakeNextRow(plan, records, std::nullopt, Station);
    EXPECT_EQ(usedUp.Refusal, TTakeRefusal::UsedUp);
    EXPECT_EQ(usedUp.Why, "plan used up");
    const auto statuses = StatusOf(plan, records);
    EXPECT_EQ(LinesIn(statuses, TRowState::Done), std::vector<int>{2});
    EXPECT_EQ(LinesIn(statuses, TRowState::Claimed), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(statuses[0].Port, "/dev/ttyUSB3");
    EXPECT_EQ(statuses[0].ConverterLabel, "scanned");
    EXPECT_EQ(statuses[3].Port, "/dev/ttyUSB0");
    EXPECT_EQ(statuses[3].ConverterLabel, "D");
    // Refusals append nothing: four claims and one end.
    TRecordLines lines;
    std::string why;
    ASSERT_TRUE(ReadRecordLines(records, lines, why));
    EXPECT_EQ(lines.Lines.size(), 5u);
}

TEST(PlanClaims, RecordLinesOfAClaimAndAnEnd) {
    const TPlan plan = UsablePlan("label;ip;port;mask\nSN \"7\";10.0.0.1;;255.0.0.0\n");
    TClaimant who = Station;
    who.ConverterLabel = "SN \"7\"";
    std::string claim = ClaimRecordLine(plan, plan.Rows[0], who);
    const std::size_t time = claim.find("\"time\":\"") + 8;
    claim.replace(time, 24, "T");
    EXPECT_EQ(claim,
              "{\"kind\":\"claim\",\"time\":\"T\",\"host\":\"bench\",\"user\":\"anna\",\"program\":\"ze50321 "
              "station\",\"version\":\"" +
                  std::string(ProgramVersion) +
                  "\",\"port\":\"/dev/ttyUSB0\",\"label\":\"SN \\\"7\\\"\",\"plan\":{\"path\":\"/bench/"
                  "plan.csv\",\"line\":2,\"label\":\"SN \\\"7\\\"\",\"values\":{\"ip\":\"10.0.0.1\","
                  "\"mask\":\"255.0.0.0\"}}}\n");
    TUpdateRecord r;
    r.Plan = PlanRecordOf(plan, plan.Rows[0]);
    const std::string line = UpdateRecordLine(r);
    EXPECT_NE(line.find(",\"label\":\"\",\"plan\":{\"path\":\"/bench/plan.csv\",\"line\":2,\"label\":\"SN "
                        "\\\"7\\\"\",\"values\":{\"ip\":\"10.0.0.1\",\"mask\":\"255.0.0.0\"}}}\n"),
              std::string::npos)
        << line;
    r.Plan.reset();
    EXPECT_EQ(UpdateRecordLine(r).find("\"plan\""), std::string::npos);
}

TEST(PlanClaims, AFailedConverterGivesItsRowBack) {
    TTempDir dir;
    const std::string records = dir / "records.jsonl";
    const TPlan plan = UsablePlan("ip\n10.0.0.1\n10.0.0.2\n10.0.0.3\n");
    EXPECT_EQ(Take(plan, records), 2);
    EXPECT_EQ(Take(plan, records), 3);
    AppendEnd(plan, 2, records, 3);                     // failed: free again
    AppendEnd(plan, 3, records, 0, /*readBack=*/false); // OK but not read back: stays claimed
    auto statuses = StatusOf(plan, records);
    EXPECT_EQ(LinesIn(statuses, TRowState::Free), (std::vector<int>{2, 4}));
    EXPECT_EQ(LinesIn(statuses, TRowState::Claimed), std::vector<int>{3});
    EXPECT_EQ(statuses[0].Port, "");
    EXPECT_EQ(Take(plan, records), 2);
    AppendEnd(plan, 2, records, 0);
    AppendEnd(plan, 2, records, 3); // a late failure of a station thought dead: done stays done
    EXPECT_EQ(LinesIn(StatusOf(plan, records), TRowState::Done), std::vector<int>{2});
    EXPECT_EQ(Take(plan, records), 4);
}

TEST(PlanClaims, AClaimStaysUntilReleased) {
    TTempDir dir;
    const std::string records = dir / "records.jsonl";
    const TPlan plan = UsablePlan("label,ip\nA,10.0.0.1\nB,10.0.0.2\n");
    EXPECT_EQ(Take(plan, records), 2); // its station dies: no end follows
    EXPECT_EQ(Take(plan, records), 3);
    AppendEnd(plan, 3, records, 0);
    EXPECT_EQ(TakeNextRow(plan, records, std::nullopt, Station).Why, "plan used up");
    const TClaimant person{"desk", "bob", "ze50321 plan release", "", ""};
    const std::pair<int, std::string> refused[] = {{3, "line 3 is done: a done row is not released"},
                                                   {4, "line 4 is no row of the plan"}};
    for (const auto& [line, why] : refused) {
        const TReleased released = ReleaseRow(plan, records, line, person);
        EXPECT_FALSE(released.Released);
        EXPECT_EQ(released.Why, why);
    }
    const TReleased released = ReleaseRow(plan, records, 2, person);
    EXPECT_TRUE(released.Released) << released.Why;
    EXPECT_EQ(released.Before.State, TRowState::Claimed);
    EXPECT_EQ(released.Before.Port, "/dev/ttyUSB0");
    EXPECT_EQ(ReleaseRow(plan, records, 2, person).Why, "line 2 is free: nothing to release");
    EXPECT_EQ(Take(plan, records), 2);
}

TEST(PlanClaims, AnAddressGivenIsNotHandedOutFromAnotherRow) {
    TTempDir dir;
    const std::string records = dir / "records.jsonl";
    const TPlan before = UsablePlan("label,ip\nA,10.0.0.1\nB,10.0.0.2\n");
    EXPECT_EQ(Take(before, records, "B"), 3);
    AppendEnd(before, 3, records, 0);
    // Edited in its spreadsheet: rows moved, B's address now C's, another plan's lines passed over.
    TPlan after = UsablePlan("label,ip,port\nC,10.0.0.2,1\nA,10.0.0.1,2\nB,10.0.0.9,3\n");
    TPlan other = after;
    other.Name = "/bench/other.csv";
    EXPECT_EQ(Take(other, records), 2);
    const auto statuses = StatusOf(after, records);
    EXPECT_EQ(LinesIn(statuses, TRowState::AddressUsed), std::vector<int>{2});
    EXPECT_EQ(statuses[0].HeldBy, "B");
    EXPECT_EQ(LinesIn(statuses, TRowState::Done), std::vector<int>{4});
    EXPECT_EQ(TakeNextRow(after, records, std::string("C"), Station).Why, "row's address already given to B");
    EXPECT_EQ(Take(after, records), 3);
    EXPECT_EQ(TakeNextRow(after, records, std::nullopt, Station).Why, "plan used up");

    // A plan that gets its labels later: the address its unlabelled row gave stays held.
    const std::string again = dir / "again.jsonl";
    EXPECT_EQ(Take(UsablePlan("ip\n10.0.0.7\n"), again), 2);
    const auto labelled = StatusOf(UsablePlan("label,ip\nE,10.0.0.7\nF,10.0.0.8\n"), again);
    EXPECT_EQ(LinesIn(labelled, TRowState::AddressUsed), std::vector<int>{2});
    EXPECT_EQ(labelled[0].HeldBy, "10.0.0.7");
    EXPECT_EQ(LinesIn(labelled, TRowState::Free), std::vector<int>{3});
}

TEST(PlanClaims, TakersAtOnceNeverShareARow) {
    TTempDir dir;
    const std::string records = dir / "records.jsonl";
    const TPlan plan = PlanFromIpRange("10.0.0.1-10.0.0.40").Plan;
    std::mutex mutex;
    std::vector<int> taken;
    std::vector<std::string> refusals;
    std::vector<std::thread> takers;
    for (int t = 0; t < 4; ++t)
        takers.emplace_back([&] {
            // At most one try per row and one more: a hang or a lost row ends the loop anyway.
            for (std::size_t i = 0; i <= plan.Rows.size(); ++i) {
                const TTaken one = TakeNextRow(plan, records, std::nullopt, Station);
                const std::lock_guard<std::mutex> lock(mutex);
                if (!one.Row) {
                    refusals.push_back(one.Why);
                    return;
                }
                taken.push_back(one.Row->Line);
            }
        });
    for (auto& taker : takers)
        taker.join();
    std::sort(taken.begin(), taken.end());
    std::vector<int> all(40);
    for (int i = 0; i < 40; ++i)
        all[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(taken, all);
    EXPECT_EQ(refusals, std::vector<std::string>(4, "plan used up"));
    EXPECT_EQ(LinesIn(StatusOf(plan, records), TRowState::Claimed), all);
}
