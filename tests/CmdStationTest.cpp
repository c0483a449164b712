/*
 * Runs the station command against simulated converters and checks its per-port lines, its summary
 * line and its JSON-lines record, and also command lines it refuses under --json. Ports can be
 * given twice or through a symlink, and each device must still be updated only once. A port that
 * does not exist must be reported in the line, the summary and the record. The last test starts a
 * watch that can find no device and ends it with SIGINT.
 */
#include "tests/support/Bytes.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

// The command: two converters at once, a line per event off a terminal, a record line per port.
TEST(CmdStation, UpdatesEveryPortAndRecordsEach) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "bin");
    WriteFileBytes(dir / "fw.sim", Pattern(700, 5));
    WriteFileBytes(dir / "bin/bank.bin", ImageSample(6));
    TTempDir one, two;
    TSimulateProcess first(one), second(two);
    const std::string a = first.DevicePath(), b = second.DevicePath();
    ASSERT_FALSE(a.empty() || b.empty());
    const std::string records = dir / "records.jsonl";
    // Port a is listed twice, yet the summary counts 2 OK and the record holds two lines, so the
    // repeat is not updated again.
    const TRunResult run = RunProgram(
        {Tool(), "station", "--records", records, "--label", "lot 7", dir / "fw.sim", dir / "bin/", a, b, a});
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
    // Searching back from size - 2 skips the final newline, so the text after the newline found is
    // the last line, here the summary.
    EXPECT_EQ(run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1), "2 OK\n") << run.Out;
    for (const auto& port : {a, b})
        EXPECT_NE(run.Out.find(port.substr(5) + ": PROJECT OK\n"), std::string::npos) << run.Out;

    std::istringstream lines(ReadFileBytes(records));
    std::vector<std::string> recorded;
    for (std::string line; std::getline(lines, line);)
        recorded.push_back(line);
    // ASSERT rather than EXPECT, because recorded[0] and recorded[1] are read below.
    ASSERT_EQ(recorded.size(), 2u) << ReadFileBytes(records);
    for (const auto& line : recorded) {
        EXPECT_NE(line.find("\"program\":\"ze50321 station\""), std::string::npos) << line;
        EXPECT_NE(line.find("\"exit_code\":0,\"label\":\"lot 7\""), std::string::npos) << line;
    }
    // The two sides differ exactly when one record names port a and the other does not, so a's
    // update was recorded once.
    const bool both = (recorded[0].find("\"port\":\"" + a + "\"") != std::string::npos) !=
                      (recorded[1].find("\"port\":\"" + a + "\"") != std::string::npos);
    EXPECT_TRUE(both) << recorded[0] << "\n" << recorded[1];
}

// Refused command lines, under --json with a document as well.
TEST(CmdStation, RefusesAnOptionTwiceAndRecordsWithNoRecord) {
    TTempDir dir;
    const struct {
        std::vector<std::string> Options;
        int Exit;
        std::string Error;
    } cases[] = {
        {{"--label", "a", "--label", "b"}, 64, "--label is given more than once"},
        {{"--records", dir / "r.jsonl", "--no-record"}, 64, "--records and --no-record exclude each other"},
        {{"--options", "NO,NO,NO,NO"}, 4, "Error!!! No update must do into device."},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {Tool(), "station", "--json"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        // The files and the port do not exist, so the reason matched must come from the options
        // alone.
        args.insert(args.end(), {dir / "fw.sim", dir / "bin/", "/dev/ttyUSB0"});
        const TRunResult run = RunProgram(args);
        EXPECT_EQ(run.Exit, c.Exit) << run.Err;
        // Standard output must be exactly the one-line document, with nothing before or after it.
        EXPECT_EQ(run.Out, "{\"error\":\"" + c.Error + "\",\"exit_code\":" + std::to_string(c.Exit) + "}\n");
        EXPECT_NE(run.Err.find(c.Error), std::string::npos) << run.Err;
    }
}

// A device given under two names is updated once and the second name said to be it; a port that
// does not open says why in its line, the summary and the record; a give-up below the acknowledge
// wait is warned of.
TEST(CmdStation, OneDeviceUnderTwoNamesAndAPortThatDoesNotOpen) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "bin");
    WriteFileBytes(dir / "fw.sim", Pattern(300, 5));
    WriteFileBytes(dir / "bin/bank.bin", ImageSample(6));
    TTempDir one;
    TSimulateProcess simulator(one);
    const std::string device = simulator.DevicePath(), link = dir / "ttyLink", missing = dir / "ttyMissing";
    ASSERT_FALSE(device.empty());
    // The symlink resolves to the simulator's device, so link and device name one converter.
    std::filesystem::create_symlink(device, link);
    const std::string records = dir / "records.jsonl";
    // link is listed before device, yet the message expected below says the update was done as
    // device.
    const TRunResult run = RunProgram({Tool(), "station", "--give-up", "5", "--records", records,
                                       dir / "fw.sim", dir / "bin/", link, device, missing});
    // Exit 1 is the device-not-found code that the missing port brings, even though the other
    // device succeeded.
    EXPECT_EQ(run.Exit, 1) << run.Out << run.Err;
    EXPECT_NE(run.Err.find("ze50321 station: warning: --give-up 5 is below the acknowledge wait (11 s): one "
                           "lost acknowledge ends the transfer\n"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Err.find("ze50321 station: " + link + " is the same device as " + device +
                           ": updated once, as " + device + "\n"),
              std::string::npos)
        << run.Err;
    EXPECT_NE(run.Out.find("ttyMissing: Error: INIT Device Not Found: does not exist in "), std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.substr(run.Out.rfind('\n', run.Out.size() - 2) + 1),
              "1 OK, 1 Error: ttyMissing INIT Device Not Found: does not exist\n")
        << run.Out;
    const std::string recorded = ReadFileBytes(records);
    EXPECT_NE(recorded.find("\"port_reason\":\"does not exist\""), std::string::npos) << recorded;
    // Two record lines, one for the device and one for the missing port; the symlink adds none.
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), '\n'), 2) << recorded;
}

TEST(CmdStation, CtrlCOnAnIdleWatchEndsIt130) {
    TTempDir dir;
    std::filesystem::create_directory(dir / "bin");
    WriteFileBytes(dir / "fw.sim", Pattern(300, 5));
    WriteFileBytes(dir / "bin/bank.bin", ImageSample(6));
    // --dev and --user-ports both point at the bin folder, which holds no device, so the watch
    // stays idle.
    TProcess station({Tool(), "station", "--watch", "--no-record", "--dev", dir / "bin", "--user-ports",
                      dir / "bin", dir / "fw.sim", dir / "bin/"},
                     dir / "out");
    // Waiting until the process catches SIGINT makes sure the signal comes after its handler is in
    // place.
    ASSERT_TRUE(Await([&] { return Catches(station.ProcessId(), SIGINT); }, std::chrono::seconds(30)));
    station.Signal(SIGINT);
    // 130 is 128 plus SIGINT's number 2.
    EXPECT_EQ(station.Wait(), 130) << station.Text();
    // The whole output must be the empty summary, with no port line.
    EXPECT_EQ(station.Text(), "0 OK\n");
}
