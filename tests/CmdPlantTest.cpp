#include "tests/support/PgServerPosix.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

// Benches on one plant through the tool: two stations at once on one plan under the bench role, the
// server stopped in a run (the line waits, is sent once), a plan run refused without the server.

namespace {

constexpr std::size_t ConfigOffset = 0x24000 - 0x4000;
const char* const Password = "b3nch-pa55";

struct TPlantBench {
    TPgServer Server;
    TTempDir Dir;
    std::string Project = Dir / "project";
    std::string Owner = Server.OwnerConninfo();
    std::string Bench = Server.Uri("bench", Password);

    // The plant made by its owner, the bench role's grants as the README gives them, a plan of count
    // addresses imported as "lot".
    void Prepare(int count) {
        std::filesystem::create_directories(Dir / "project/bin");
        EXPECT_EQ(RunProgram({Tool(), "plant", "init", Owner}).Out, "plant: schema made at version 2\n");
        EXPECT_EQ(RunProgram({Tool(), "plant", "init", Owner}).Out,
                  "plant: schema already at version 2, nothing changed\n");
        EXPECT_EQ(Server.Sql(std::string("CREATE ROLE bench LOGIN PASSWORD '") + Password +
                             "';"
                             "GRANT SELECT ON schema_version, plans TO bench;"
                             "GRANT SELECT, UPDATE (state, port, time, host, program, converter_label) "
                             "ON plan_rows TO bench;"
                             "GRANT SELECT, INSERT ON records TO bench;"
                             "GRANT USAGE ON SEQUENCE records_seq_seq TO bench;"),
                  "");
        std::string csv = "ip\n";
        for (int i = 1; i <= count; ++i)
            csv += "192.168.10." + std::to_string(i) + "\n";
        WriteFileBytes(Dir / "plan.csv", csv);
        const TRunResult imported =
            RunProgram({Tool(), "plan", "import", Dir / "plan.csv", "--plant", Owner, "--name", "lot"});
        EXPECT_EQ(imported.Out, "plan lot imported from " + Dir / "plan.csv" + ": " + std::to_string(count) +
                                    " rows, all free\n")
            << imported.Err;
    }
    std::vector<std::string> Station(const std::string& records,
                                     const std::vector<std::string>& ports) const {
        std::vector<std::string> args = {
            Tool(), "station", "--give-up", "20",        "--options", "PW,PR",        "--plant",
            Bench,  "--plan",  "lot",       "--records", records,     Dir / "fw.sim", Project + "/bin/"};
        args.insert(args.end(), ports.begin(), ports.end());
        return args;
    }
    // The 29 bytes `params --set ip=ADDRESS` then `build-image` give, from the project's defaults.
    std::string ImageOf(const std::string& address) const {
        const std::string folder = Dir / ("expected-" + address);
        std::filesystem::create_directories(folder);
        EXPECT_EQ(RunProgram({Tool(), "params", folder, "--set", "ip=" + address}).Exit, 0);
        EXPECT_EQ(RunProgram({Tool(), "build-image", folder}).Exit, 0);
        return ReadFileBytes(folder + "/bin/bank.bin");
    }
    std::string Status() const { return RunProgram({Tool(), "plan", "status", "lot", "--plant", Bench}).Out; }
};

std::string LastLine(const std::string& text) {
    const std::size_t end = text.find_last_not_of('\n');
    const std::size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end - (start == std::string::npos ? 0 : start + 1) + 1);
}

} // namespace

TEST(CmdPlant, TwoBenchesAtOnceOnOnePlanNeverGiveAnAddressTwice) {
    TPlantBench bench;
    ZE_NEED_PG_SERVER(bench.Server);
    bench.Prepare(6);
    std::vector<std::unique_ptr<TTempDir>> dirs;
    std::vector<std::unique_ptr<TSimulateProcess>> sims;
    std::vector<std::string> a, b;
    for (int i = 0; i < 6; ++i) {
        dirs.push_back(std::make_unique<TTempDir>());
        sims.push_back(std::make_unique<TSimulateProcess>(*dirs.back()));
        (i < 3 ? a : b).push_back(sims.back()->DevicePath());
    }
    TProcess one(bench.Station(bench.Dir / "one.jsonl", a), bench.Dir / "one.out");
    TProcess two(bench.Station(bench.Dir / "two.jsonl", b), bench.Dir / "two.out");
    EXPECT_EQ(one.Wait(), 0) << one.Text();
    EXPECT_EQ(two.Wait(), 0) << two.Text();
    std::set<std::string> expected, got;
    for (int i = 1; i <= 6; ++i)
        expected.insert(bench.ImageOf("192.168.10." + std::to_string(i)));
    for (auto& sim : sims) {
        const std::string memory = sim->StopAndReadMemory();
        got.insert(memory.size() >= ConfigOffset + 29 ? memory.substr(ConfigOffset, 29) : "");
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(LastLine(bench.Status()), "plan: 6 of 6 rows done, 0 claimed, 0 free");
    const TRunResult history = RunProgram({Tool(), "history", "--plant", bench.Bench, "--json"});
    EXPECT_EQ(history.Exit, 0) << history.Err;
    std::size_t records = 0;
    for (std::size_t at = history.Out.find("\"exit_code\":0"); at != std::string::npos;
         at = history.Out.find("\"exit_code\":0", at + 1))
        ++records;
    EXPECT_EQ(records, 6u) << history.Out;
    for (const std::string& shown : {one.Text(), two.Text(), history.Out, history.Err, bench.Status()})
        EXPECT_EQ(shown.find(Password), std::string::npos) << shown;
    EXPECT_NE(history.Out.find("\"file\":\"postgresql://bench:***@127.0.0.1:"), std::string::npos)
        << history.Out;
    // The lines a bench sent as they were written are known by their id: none is sent again.
    EXPECT_EQ(
        RunProgram({Tool(), "plant", "sync", "--records", bench.Dir / "one.jsonl", "--plant", bench.Bench})
            .Out,
        "plant: 0 record lines sent, 3 already there\n");
}

TEST(CmdPlant, ServerStoppedInARunTheLineWaitsAndIsSentOnce) {
    TPlantBench bench;
    ZE_NEED_PG_SERVER(bench.Server);
    bench.Prepare(2);
    TTempDir simDir;
    // Each reply held 300 ms: the run lasts long after its row was claimed and its port opened.
    TSimulateProcess sim(simDir, {"--latency", "300"});
    const std::string records = bench.Dir / "records.jsonl";
    TProcess station(bench.Station(records, {sim.DevicePath()}), bench.Dir / "station.out");
    ASSERT_TRUE(station.AwaitOutput("INIT OK")) << station.Text();
    bench.Server.Stop();
    EXPECT_EQ(station.Wait(), 0) << station.Text();
    EXPECT_NE(station.Text().find("the line waits in " + records + " (ze50321 plant sync sends it)"),
              std::string::npos)
        << station.Text();

    // Without the server no row can be claimed: a plan run refuses to start.
    const TRunResult refused = RunProgram(bench.Station(bench.Dir / "other.jsonl", {sim.DevicePath()}));
    EXPECT_EQ(refused.Exit, 3);
    EXPECT_EQ(refused.Err.rfind("ze50321 station: no row can be claimed: cannot connect to the plant "
                                "postgresql://bench:***@127.0.0.1:",
                                0),
              0u)
        << refused.Err;
    EXPECT_EQ(refused.Err.find(Password), std::string::npos);

    ASSERT_TRUE(bench.Server.Start()) << bench.Server.Log();
    EXPECT_EQ(LastLine(bench.Status()), "plan: 0 of 2 rows done, 1 claimed, 1 free");
    const std::vector<std::string> sync = {Tool(),  "plant",   "sync",     "--records",
                                           records, "--plant", bench.Bench};
    EXPECT_EQ(RunProgram(sync).Out, "plant: 1 record line sent, 0 already there\n");
    EXPECT_EQ(LastLine(bench.Status()), "plan: 1 of 2 rows done, 0 claimed, 1 free");
    EXPECT_EQ(RunProgram(sync).Out, "plant: 0 record lines sent, 1 already there\n");
    EXPECT_EQ(bench.Server.Sql("SELECT count(*) FROM records"), "1");
}

TEST(CmdPlant, WithoutTheServerAWatchingStationTakesNoMoreConverters) {
    TPlantBench bench;
    ZE_NEED_PG_SERVER(bench.Server);
    bench.Prepare(3);
    TTempDir firstDir, secondDir;
    TSimulateProcess first(firstDir), second(secondDir);
    const std::string dev = bench.Dir / "dev";
    std::filesystem::create_directory(dev);
    std::vector<std::string> args = bench.Station(bench.Dir / "records.jsonl", {first.DevicePath()});
    args.insert(args.begin() + 2, {"--watch", "--dev", dev, "--user-ports", dev});
    TProcess station(args, bench.Dir / "station.out");
    ASSERT_TRUE(station.AwaitOutput("(192.168.10.1): OK in")) << station.Text();
    bench.Server.Stop();
    std::filesystem::create_symlink(second.DevicePath(), dev + "/ttyZE1");
    ASSERT_TRUE(station.AwaitOutput("ttyZE1: Error: INIT cannot claim a row in the plant: the plant "
                                    "postgresql://bench:***@127.0.0.1:"))
        << station.Text();
    station.Signal(SIGINT);
    station.Wait();
    ASSERT_TRUE(bench.Server.Start()) << bench.Server.Log();
    EXPECT_EQ(LastLine(bench.Status()), "plan: 1 of 3 rows done, 0 claimed, 2 free");
    EXPECT_EQ(second.StopAndReadMemory().substr(ConfigOffset, 29), std::string(29, '\xff'));
}
