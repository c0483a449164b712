#include "tests/support/Bytes.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The station with a plan: each converter its own row's image, read back from the simulators'
// memory and compared with what `params --set` and `build-image` give for that row.

namespace {

constexpr std::size_t ConfigOffset = 0x24000 - 0x4000;

struct TPlanBench {
    TTempDir Dir;
    std::string Project = Dir / "project", Plan = Dir / "plan.csv", Records = Dir / "records.jsonl";
    TPlanBench() { std::filesystem::create_directories(Dir / "project/bin"); }

    // The 29 bytes `params --set ip=ADDRESS` then `build-image` give, from the project's defaults.
    std::string ImageOf(const std::string& address) const {
        const std::string folder = Dir / ("expected-" + address);
        std::filesystem::create_directories(folder);
        EXPECT_EQ(RunProgram({Tool(), "params", folder, "--set", "ip=" + address}).Exit, 0);
        EXPECT_EQ(RunProgram({Tool(), "build-image", folder}).Exit, 0);
        return ReadFileBytes(folder + "/bin/bank.bin");
    }
    std::vector<std::string> Station(const std::vector<std::string>& options,
                                     const std::vector<std::string>& ports) const {
        const auto has = [&](const char* option) {
            return std::find(options.begin(), options.end(), option) != options.end();
        };
        std::vector<std::string> args = {Tool(), "station", "--give-up", "1"};
        if (!has("--options"))
            args.insert(args.end(), {"--options", "PW,PR"});
        if (!has("--no-record"))
            args.insert(args.end(), {"--records", Records});
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), {Dir / "fw.sim", Project + "/bin/"});
        args.insert(args.end(), ports.begin(), ports.end());
        return args;
    }
    // The station with labels typed into its standard input through a pipe.
    TRunResult StationWithLabels(const std::string& labels, const std::vector<std::string>& options,
                                 const std::vector<std::string>& ports) const {
        std::vector<std::string> args = {"/bin/sh", "-c", "printf '" + labels + "' | \"$0\" \"$@\""};
        for (const std::string& a : Station(options, ports))
            args.push_back(a);
        return RunProgram(args);
    }
};

// Simulators on their own folders; each one's configuration region once stopped.
struct TSimulators {
    TSimulators(std::size_t count, const std::vector<std::vector<std::string>>& faults = {}) {
        for (std::size_t i = 0; i < count; ++i) {
            Dirs.push_back(std::make_unique<TTempDir>());
            Sims.push_back(std::make_unique<TSimulateProcess>(
                *Dirs.back(), i < faults.size() ? faults[i] : std::vector<std::string>()));
            Ports.push_back(Sims.back()->DevicePath());
        }
    }
    std::vector<std::string> Images() {
        std::vector<std::string> images;
        for (auto& sim : Sims) {
            const std::string memory = sim->StopAndReadMemory();
            images.push_back(memory.size() >= ConfigOffset + 29 ? memory.substr(ConfigOffset, 29) : "");
        }
        return images;
    }
    std::vector<std::unique_ptr<TTempDir>> Dirs;
    std::vector<std::unique_ptr<TSimulateProcess>> Sims;
    std::vector<std::string> Ports;
};

std::string LastLine(const std::string& text) {
    return text.substr(text.rfind('\n', text.size() - 2) + 1);
}

} // namespace

// Rows in file order, and rows picked by the labels scanned (from a pipe); the row's label and
// address on each port's line.
TEST(CmdStationPlan, RowsByOrderAndByLabel) {
    const struct {
        std::string Labels; // "": no --labels
        std::vector<std::string> Addresses;
        std::string Summary;
    } cases[] = {
        {"", {"192.168.10.77", "192.168.10.78"}, "1 OK, plan: 2 of 3 rows done, 0 claimed, 1 free\n"},
        {"C\\nA\\n", {"192.168.10.79", "192.168.10.77"}, "1 OK, plan: 2 of 3 rows done, 0 claimed, 1 free\n"},
    };
    for (const auto& c : cases) {
        TPlanBench bench;
        // As a spreadsheet in a German locale saves it.
        WriteFileBytes(bench.Plan,
                       "\xEF\xBB\xBFlabel;ip\r\nA;192.168.10.77\r\n\r\n\"B\";192.168.10.78\r\nC ; "
                       "192.168.10.79\r\n");
        TSimulators sims(2);
        const TRunResult run =
            c.Labels.empty()
                ? RunProgram(bench.Station({"--plan", bench.Plan}, {sims.Ports[0]}))
                : bench.StationWithLabels(c.Labels, {"--plan", bench.Plan, "--labels", "-"}, {sims.Ports[0]});
        // The second converter after the first, so that the rows' order is the ports'.
        const TRunResult second =
            c.Labels.empty()
                ? RunProgram(bench.Station({"--plan", bench.Plan}, {sims.Ports[1]}))
                : bench.StationWithLabels(c.Labels.substr(3), {"--plan", bench.Plan, "--labels", "-"},
                                          {sims.Ports[1]});
        EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
        EXPECT_EQ(second.Exit, 0) << second.Out << second.Err;
        EXPECT_EQ(LastLine(second.Out), c.Summary) << second.Out;
        const std::string label = c.Labels.empty() ? "A" : "C";
        EXPECT_NE(run.Out.find(sims.Ports[0].substr(5) + " (" + label + ", " + c.Addresses[0] + "): OK in "),
                  std::string::npos)
            << run.Out;
        const std::vector<std::string> images = sims.Images();
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_EQ(images[i], bench.ImageOf(c.Addresses[i])) << c.Labels << " " << i;
    }
}

// Every refusal comes before any port is opened: no frame reaches the converter.
TEST(CmdStationPlan, RefusalsBeforeAnyFrame) {
    TPlanBench bench;
    TTempDir simDir;
    TSimulateProcess sim(simDir, {"--trace"});
    const std::string port = sim.DevicePath();
    ASSERT_FALSE(port.empty());
    const std::string source = bench.Plan;
    const struct {
        std::string Plan;
        std::vector<std::string> Options;
        int Exit;
        std::string Error;
    } cases[] = {
        {"ip\n192.168.10.256\n", {"--plan", source}, 3, "plan.csv line 2, column ip, "},
        {"ip\n192.168.10.77\n192.168.010.77\n", {"--plan", source}, 3, "192.168.010.77"},
        {"ip;colour\n192.168.10.77;red\n", {"--plan", source}, 3, "colour"},
        {"ip\n", {"--plan", source}, 3, source},
        {"", {"--ip-range", "192.168.10.9-192.168.10.1"}, 3, "192.168.10.9-192.168.10.1"},
        {"ip\n192.168.10.77\n", {"--plan", source, "--options", "PW"}, 4, "a plan needs PW and PR"},
        {"ip\n192.168.10.77\n", {"--plan", source, "--no-record"}, 64, "--plan and --no-record exclude"},
        {"ip\n192.168.10.77\n",
         {"--plan", source, "--ip-range", "192.168.10.1-192.168.10.2"},
         64,
         "--plan and --ip-range exclude each other"},
        {"ip\n192.168.10.77\n", {"--labels", "labels.txt"}, 64, "(--labels -)"},
        // A plan with labels and no label to come: the port is not written.
        {"label;ip\nA;192.168.10.77\n",
         {"--plan", source, "--labels", "-"},
         3,
         "no label: the labels' input ended"},
    };
    for (const auto& c : cases) {
        WriteFileBytes(bench.Plan, c.Plan);
        for (const bool json : {false, true}) {
            std::vector<std::string> options = c.Options;
            if (json)
                options.push_back("--json");
            const TRunResult run = RunProgram(bench.Station(options, {port}));
            EXPECT_EQ(run.Exit, c.Exit) << run.Out << run.Err;
            EXPECT_NE((run.Out + run.Err).find(c.Error), std::string::npos) << run.Out << run.Err;
        }
    }
    EXPECT_EQ(sim.Trace(), "");
    EXPECT_FALSE(PathExists(bench.Records));
}

// A converter that fails gives its row back (the record says so) and the next converter takes it;
// a plan with no free row writes nothing: no frame, its row says why, the exit code is not 0.
TEST(CmdStationPlan, FailedRowGivenBackAndPlanUsedUp) {
    TPlanBench bench;
    TSimulators first(3, {{"--refuse-every", "1"}, {}, {"--trace"}});
    const TRunResult run =
        RunProgram(bench.Station({"--ip-range", "192.168.10.77-192.168.10.78"}, first.Ports));
    EXPECT_EQ(run.Exit, 3) << run.Out << run.Err;
    EXPECT_NE(run.Out.find(first.Ports[2].substr(5) + ": Error: INIT plan used up in "), std::string::npos)
        << run.Out;
    EXPECT_EQ(LastLine(run.Out), "1 OK, 2 Error: " + first.Ports[0].substr(5) +
                                     " PROJECT not acknowledged; " + first.Ports[2].substr(5) +
                                     " INIT plan used up, plan: 1 of 2 rows done, 0 claimed, 1 free\n");
    EXPECT_EQ(first.Sims[2]->Trace(), "");
    const std::string recorded = ReadFileBytes(bench.Records);
    EXPECT_NE(
        recorded.find(
            "\"exit_code\":3,\"label\":\"\",\"plan\":{\"path\":\"--ip-range 192.168.10.77-192.168.10.78\","
            "\"line\":1,"),
        std::string::npos)
        << recorded;
    EXPECT_NE(recorded.find("\"image\":{\"path\":\"--ip-range 192.168.10.77-192.168.10.78\",\"hex\":"),
              std::string::npos)
        << recorded;
    first.Images();

    TSimulators again(2, {{}, {"--trace"}});
    const TRunResult next =
        RunProgram(bench.Station({"--ip-range", "192.168.10.77-192.168.10.78"}, {again.Ports[0]}));
    EXPECT_EQ(next.Exit, 0) << next.Out << next.Err;
    const TRunResult usedUp =
        RunProgram(bench.Station({"--ip-range", "192.168.10.77-192.168.10.78"}, {again.Ports[1]}));
    EXPECT_EQ(usedUp.Exit, 3) << usedUp.Out;
    EXPECT_EQ(LastLine(usedUp.Out), "0 OK, 1 Error: " + again.Ports[1].substr(5) +
                                        " INIT plan used up, plan: 2 of 2 rows done, 0 claimed, 0 free\n");
    EXPECT_EQ(again.Sims[1]->Trace(), "");
    EXPECT_EQ(again.Images()[0], bench.ImageOf("192.168.10.77"));
}

// Two stations at once on one plan and one record never hand out one row twice.
TEST(CmdStationPlan, TwoStationsAtOnce) {
    TPlanBench bench;
    TSimulators a(3), b(3);
    const std::vector<std::string> plan = {"--ip-range", "192.168.10.1-192.168.10.6"};
    TProcess one(bench.Station(plan, a.Ports), bench.Dir / "one.out");
    TProcess two(bench.Station(plan, b.Ports), bench.Dir / "two.out");
    EXPECT_EQ(one.Wait(), 0) << one.Text();
    EXPECT_EQ(two.Wait(), 0) << two.Text();
    std::set<std::string> expected, got;
    for (int i = 1; i <= 6; ++i)
        expected.insert(bench.ImageOf("192.168.10." + std::to_string(i)));
    for (auto* sims : {&a, &b})
        for (const std::string& image : sims->Images())
            got.insert(image);
    EXPECT_EQ(got, expected);
}
