/*
 * Tests ze50321 update and the Ser_50321_Update window from start to end against simulated
 * converters. Successful runs are checked through the JSON record, the printed progress and
 * summary lines, and the simulator's memory, read after it is stopped. Faults come from simulator
 * options (refused, corrupted or silent frames). Other tests stop the tool with signals at chosen
 * moments, replace its input files during a transfer, or run four updates in parallel. TFiles
 * writes the files each test starts from, and Hex renders bytes in the form the record uses for
 * image.hex.
 */
#include "tests/support/Await.h"
#include "tests/support/Bytes.h"
#include "tests/support/JsonFlat.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateDevice.h"

#include <gtest/gtest.h>

#include "record/Sha256.h"
#include "tests/support/ScratchFolder.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Writes a 900-byte firmware and a 29-byte sample image. Bin keeps its trailing slash because
// bank.bin is appended to the folder as given.
struct TFiles {
    explicit TFiles(const TTempDir& dir)
        : Firmware(dir / "vod50321.sim"), Bin(dir / "bin/"), FirmwareBytes(Pattern(900, 1)),
          ImageBytes(ImageSample(2)) {
        ::mkdir((dir / "bin").c_str(), 0755);
        WriteFileBytes(Firmware, FirmwareBytes);
        WriteFileBytes(Bin + "bank.bin", ImageBytes);
    }
    std::string Firmware, Bin, FirmwareBytes, ImageBytes;
};

// The memory dump starts at address 0x4000 (the firmware bytes sit at index 0), so the image at
// 0x24000 lies 0x20000 bytes in.
constexpr std::size_t ConfigOffset = 0x24000 - 0x4000;

// Gives two lowercase hex digits per byte: bytes 0x04 and 0xAB give "04ab". Reading them as
// unsigned char keeps bytes above 0x7F from printing as sign-extended ints.
std::string Hex(const std::string& bytes) {
    std::string text;
    for (const unsigned char b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

} // namespace

TEST(CmdUpdate, UpdatesFirmwareAndProjectWithReadBack) {
    TTempDir dir;
    TFiles files(dir);
    TSimulateProcess simulator(dir);
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());
    // --label and --records make the run write one record line, which is read below as flattened
    // key paths.
    TProcess update({Tool(), "update", device, "FW", "FR", "PW", "PR", files.Firmware, files.Bin, "--label",
                     "SN-7", "--records", dir / "records.jsonl"},
                    dir / "update.out");
    ASSERT_TRUE(update.Started());
    EXPECT_EQ(update.Wait(), 0) << update.Text();
    const std::string out = update.Text();
    auto record = TJsonFlat::Parse(ReadFileBytes(dir / "records.jsonl"));
    // blocks is 18 because 900 firmware bytes fill 8 blocks of 128 (1024 bytes) that are written
    // and read back, plus one image block each way.
    const std::map<std::string, std::string> expected = {
        {"program", "\"ze50321 update\""},
        {"port", "\"" + device + "\""},
        {"label", "\"SN-7\""},
        {"adapter.vendor_id", "\"\""},
        {"firmware.name", "\"vod50321.sim\""},
        {"firmware.size", "900"},
        {"firmware.sha256", "\"930725885110c25004cabc9a6c37884638ac1997e1ef4fac254305c3dfb98657\""},
        {"image.hex", "\"" + Hex(files.ImageBytes) + "\""},
        {"image.parameters.can-frame", "\"2.0A\""},
        {"options[3]", "\"PR\""},
        {"lines.init", "\"OK\""},
        {"lines.project", "\"OK\""},
        {"transfers[1].direction", "\"read\""},
        {"blocks", "18"},
        {"retries", "0"},
        {"exit_code", "0"}};
    for (const auto& [path, value] : expected)
        EXPECT_EQ(record[path], value) << path;
    for (const char* line :
         {"INIT :     OK\n", "FIRMWARE : Write in Progress...\n", "FIRMWARE : Read in Progress...\n",
          "FIRMWARE : OK\n", "PROJECT :  Write in Progress...\n", "PROJECT :  OK\n",
          "[########################################] 100%\n", "Summary:\n",
          "  firmware write  : 8 blocks, 0 retries, 1024 bytes in ",
          "  project read    : 1 blocks, 0 retries, 128 bytes in "})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("% of 115200 bit/s"), std::string::npos) << out;

    // 0x24000 bytes run from 0x4000 through the image, so both the firmware and the image can be
    // compared.
    const std::string memory = simulator.StopAndReadMemory();
    ASSERT_EQ(memory.size(), 0x24000u);
    EXPECT_EQ(memory.substr(0, 900), files.FirmwareBytes);
    EXPECT_EQ(memory.substr(ConfigOffset, 29), files.ImageBytes);
    // No .b79 read-back file may remain in the test folder or in bin after a successful run.
    EXPECT_EQ(FilesEndingWith(dir.Path(), ".b79"), std::vector<std::string>{});
    EXPECT_EQ(FilesEndingWith(dir / "bin", ".b79"), std::vector<std::string>{});
    // The image file itself is left as it was.
    EXPECT_EQ(ReadFileBytes(files.Bin + "bank.bin"), files.ImageBytes);
}

TEST(CmdUpdate, ExitCodesOfFailures) {
    const struct {
        const char* Name;
        std::vector<std::string> Faults;
        std::vector<std::string> Words; // positions 2 to 5
        bool RemoveFirmware, RemoveImage, NoDevice;
        int Code;
        const char* Line;
    } cases[] = {
        {"device not found",
         {},
         {"FW", "FR", "PW", "PR"},
         false,
         false,
         true,
         1,
         "INIT :     Device Not Found\n"},
        {"firmware missing: refused before any frame",
         {},
         {"FW", "FR", "PW", "PR"},
         true,
         false,
         false,
         2,
         "ze50321 update: the firmware file "},
        {"firmware corrupted",
         {"--corrupt-every", "1"},
         {"FW", "FR", "PW", "PR"},
         false,
         false,
         false,
         2,
         "FIRMWARE : Error After Read\n"},
        {"image missing: refused before any frame",
         {},
         {"FW", "NO", "PW", "NO"},
         false,
         true,
         false,
         3,
         "ze50321 update: the image "},
        {"nothing to do",
         {},
         {"NO", "FR", "NO", "PR"},
         false,
         false,
         false,
         4,
         "Error!!! No update must do into device.\n"},
    };
    // Each case gets fresh files and a fresh simulator, so removals and faults do not carry over
    // to the next case.
    for (const auto& c : cases) {
        TTempDir dir;
        TFiles files(dir);
        // The removal happens after TFiles has written both files, so only the one named file is
        // missing.
        if (c.RemoveFirmware)
            ::unlink(files.Firmware.c_str());
        if (c.RemoveImage)
            ::unlink((files.Bin + "bank.bin").c_str());
        TSimulateProcess simulator(dir, c.Faults);
        // A path in the test folder that was never created serves as a port that does not exist.
        const std::string device = c.NoDevice ? dir / "no-such-device" : simulator.DevicePath();
        TProcess update({Tool(), "update", device, c.Words[0], c.Words[1], c.Words[2], c.Words[3],
                         files.Firmware, files.Bin},
                        dir / "update.out");
        EXPECT_EQ(update.Wait(), c.Code) << c.Name << "\n" << update.Text();
        EXPECT_NE(update.Text().find(c.Line), std::string::npos) << c.Name << "\n" << update.Text();
        if (c.NoDevice) { // the port doctor says why
            EXPECT_NE(update.Text().find(device + "\n  exists:    no\n"), std::string::npos) << update.Text();
        }
    }
}

TEST(CmdUpdate, CommandLinesItCannotUse) {
    TTempDir dir;
    const struct {
        std::vector<std::string> Args;
        int Code;
        const char* Text;
    } cases[] = {
        {{}, 4, "Usage: ze50321 update"},
        {{"--bogus", "/dev/null", "FW"}, 4, "unknown option '--bogus'"},
        {{"--help"}, 0, "130  interrupted by Ctrl-C"},
        {{"--give-up", "soon", "/dev/null", "FW"}, 4, "--give-up needs a number of seconds from 0 to 86400"},
    };
    // Each argument list follows update directly; --help exits 0, and its text lists code 130 for
    // Ctrl-C.
    for (const auto& c : cases) {
        std::vector<std::string> args = {Tool(), "update"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TProcess update(args, dir / "update.out");
        EXPECT_EQ(update.Wait(), c.Code) << update.Text();
        EXPECT_NE(update.Text().find(c.Text), std::string::npos) << update.Text();
    }
}

TEST(CmdUpdate, TraceShowsEveryFrame) {
    TTempDir dir;
    TFiles files(dir);
    // 128 zero bytes make exactly one block, so the single write frame carries 256 '0' hex digits.
    WriteFileBytes(files.Firmware, std::string(128, '\0'));
    TSimulateProcess simulator(dir);
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());
    TProcess update({Tool(), "update", "--trace", device, "FW", "NO", "NO", "NO", files.Firmware, files.Bin},
                    dir / "update.out");
    EXPECT_EQ(update.Wait(), 0) << update.Text();
    // The carriage return is printed as \r, followed by a real newline.
    const std::string frame = "> 00004000020080" + std::string(256, '0') + "00\\r\n";
    EXPECT_NE(update.Text().find(frame), std::string::npos) << update.Text();
    EXPECT_NE(update.Text().find("< 00 O.K.\\r\n"), std::string::npos) << update.Text();
}

TEST(CmdUpdate, ShowsEachResendAndGivesUpAConverterThatFellSilent) {
    TTempDir dir;
    TFiles files(dir);
    // Write frames 3 and 6 are refused; after the 7th frame the converter says nothing more.
    TSimulateProcess simulator(dir, {"--refuse-every", "3", "--silent-after", "7"});
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());
    // After frame 7 the converter falls silent, and with --give-up 1 one second without a block
    // ends the transfer.
    TProcess update(
        {Tool(), "update", "--give-up", "1", device, "FW", "FR", "PW", "PR", files.Firmware, files.Bin},
        dir / "update.out");
    EXPECT_EQ(update.Wait(), 2) << update.Text();
    const std::string text = update.Text();
    // Frame 3 (block 0x4100) is refused and resent as retry 1, and frame 6 (0x4200) as retry 2.
    // Frames 4, 5 and 7 acknowledge 0x4100, 0x4180 and 0x4200, so 5 blocks of 128 bytes (640
    // bytes) count as written.
    for (const char* expected : {"write of 0x004100 not acknowledged, sent again (retry 1)\n",
                                 "write of 0x004200 not acknowledged, sent again (retry 2)\n",
                                 "FIRMWARE : Error\n", "firmware write  : 5 blocks, 2 retries, 640 bytes in ",
                                 ", given up: no block written or read for 1 s\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    // The firmware write failed, so neither its read-back nor the project step starts.
    EXPECT_EQ(text.find("Read in Progress"), std::string::npos) << text;
    EXPECT_EQ(text.find("PROJECT :  Write"), std::string::npos) << text;
}

TEST(CmdUpdate, CloseSignalsGiveUpAndLeaveNoReadBackFile) {
    // Direct runs exit with 128 plus the signal number (SIGINT 2 gives 130, SIGTERM 15 gives 143,
    // SIGHUP 1 gives 129); the window exits 0.
    const struct {
        bool Window; // the updater's window instead of ze50321 update
        int Signal;
        int Code;
    } cases[] = {{false, SIGINT, 130},
                 {false, SIGTERM, 143},
                 {false, SIGHUP, 129},
                 {true, SIGTERM, 0},
                 {true, SIGHUP, 0}};
    for (const auto& c : cases) {
        TTempDir dir;
        TFiles files(dir);
        // Lets the files the tool takes during the run be listed afterwards; none may be left.
        const TScratchFolder scratch(dir);
        const std::string records = dir / "records.jsonl";
        ::setenv("ZE50321_RECORDS", records.c_str(), 1); // the window's record
        // The firmware's 8 blocks are written, then the read-back stops after its second block.
        TSimulateProcess simulator(dir, {"--silent-after", "10", "--trace"});
        const std::string device = simulator.DevicePath();
        ASSERT_FALSE(device.empty());
        std::vector<std::string> args = {device, "FW", "FR", "PW", "PR", files.Firmware, files.Bin};
        // The window takes the device and the words directly; for the tool, update and --give-up 0
        // are inserted after its path.
        args.insert(args.begin(), c.Window ? ProgramDir() + "/Ser_50321_Update" : Tool());
        if (!c.Window)
            args.insert(args.begin() + 1, {"update", "--give-up", "0"});
        TProcess update(args, dir / "update.out");
        const auto readBackExists = [&] { return !FilesEndingWith(dir.Path(), ".b79").empty(); };
        // Waiting for the read-back file and for the third read block (0x4100) to go unanswered
        // puts the signal inside the firmware read-back.
        ASSERT_TRUE(Await(readBackExists, 30s, 5ms)) << update.Text();
        ASSERT_TRUE(simulator.AwaitTrace("no answer to read 0x004100")) << simulator.Trace();
        update.Signal(c.Signal);
        EXPECT_EQ(update.Wait(), c.Code) << c.Signal << "\n" << update.Text();
        ::unsetenv("ZE50321_RECORDS");
        // The read-back file must be gone after the run, whichever signal ended it.
        EXPECT_FALSE(readBackExists()) << c.Signal;
        EXPECT_EQ(scratch.Entries(), std::vector<std::string>{}) << "the files taken are removed";
        // The record keeps what was done: the write, and the read-back as far as it went.
        auto record = TJsonFlat::Parse(PathExists(records) ? ReadFileBytes(records) : "{}");
        // 8 write blocks plus 2 read blocks give blocks 10; the read transfer holds 2 × 128 = 256
        // bytes.
        const std::map<std::string, std::string> expected = {{"lines.firmware", "\"Read in Progress...\""},
                                                             {"transfers[0].blocks", "8"},
                                                             {"transfers[1].direction", "\"read\""},
                                                             {"transfers[1].blocks", "2"},
                                                             {"transfers[1].bytes", "256"},
                                                             {"transfers[1].failed", "true"},
                                                             {"transfers[1].error", "\"interrupted\""},
                                                             {"blocks", "10"}};
        for (const auto& [path, value] : expected)
            EXPECT_EQ(record[path], value) << c.Signal << " " << path;
    }
}

// The files are taken once when the update starts: a firmware file and an image replaced while the
// converter is written change neither what it gets nor what the record names.
TEST(CmdUpdate, TheRecordNamesTheBytesTheConverterGotThoughTheFilesWereReplaced) {
    TTempDir dir;
    TFiles files(dir);
    const TScratchFolder scratch(dir);
    // --latency 20 slows each answer, so the files can be replaced while blocks are still going
    // out.
    TSimulateProcess simulator(dir, {"--latency", "20"});
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());
    const std::string records = dir / "records.jsonl";
    TProcess update({Tool(), "update", "--trace", "--records", records, device, "FW", "FR", "PW", "PR",
                     files.Firmware, files.Bin},
                    dir / "update.out");
    // The third block is on its way: replace both files, as a build or a copy would.
    ASSERT_TRUE(update.AwaitOutput("> 00004100020080")) << update.Text();
    // The new contents are written under other names and renamed over the originals, so each file
    // is replaced whole in one step.
    const std::string newFirmware = Pattern(900, 8), newImage = ImageSample(5);
    WriteFileBytes(dir / "new.sim", newFirmware);
    WriteFileBytes(dir / "new.bin", newImage);
    std::filesystem::rename(dir / "new.sim", files.Firmware);
    std::filesystem::rename(dir / "new.bin", files.Bin + "bank.bin");
    EXPECT_EQ(update.Wait(), 0) << update.Text();

    const std::string memory = simulator.StopAndReadMemory();
    ASSERT_EQ(memory.size(), 0x24000u);
    // The converter holds the bytes there were at the start, not the replacements.
    EXPECT_EQ(memory.substr(0, 900), files.FirmwareBytes);
    EXPECT_EQ(memory.substr(ConfigOffset, 29), files.ImageBytes);
    auto record = TJsonFlat::Parse(ReadFileBytes(records));
    // The record names the original bytes by hash and hex and carries no changed_during_transfer
    // key.
    EXPECT_EQ(record["firmware.sha256"], "\"" + Sha256Hex(files.FirmwareBytes) + "\"");
    EXPECT_EQ(record["image.hex"], "\"" + Hex(files.ImageBytes) + "\"");
    EXPECT_EQ(record.count("firmware.changed_during_transfer"), 0u);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{});
}

TEST(CmdUpdate, AStopDuringABlockIsNoRetry) {
    TTempDir dir;
    TFiles files(dir);
    // Three blocks are acknowledged; the fourth waits for an acknowledge that does not come.
    TSimulateProcess simulator(dir, {"--silent-after", "3", "--trace"});
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());
    TProcess update({Tool(), "update", device, "FW", "NO", "NO", "NO", files.Firmware, files.Bin},
                    dir / "update.out");
    // Blocks 0x4000, 0x4080 and 0x4100 are acknowledged; this trace line shows the tool waiting on
    // the fourth block, 0x4180.
    ASSERT_TRUE(simulator.AwaitTrace("no answer to write 0x004180: silent after 3 frames"))
        << simulator.Trace();
    // SIGTERM during that wait must end the run with 143 and must not count the unanswered block
    // as a retry.
    update.Signal(SIGTERM);
    EXPECT_EQ(update.Wait(), 143) << update.Text();
    EXPECT_EQ(update.Text().find("sent again"), std::string::npos) << update.Text();
}

TEST(CmdUpdate, CloseSignalsEndTheUpdaterWhileItsNothingToDoBoxIsUp) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        TTempDir dir;
        // Given only a port name, the window puts up its nothing-to-do box and waits.
        TProcess updater({ProgramDir() + "/Ser_50321_Update", "COM3"}, dir / "updater.out");
        // The signal is sent only once the process catches it, so its handler is in place.
        ASSERT_TRUE(Await([&] { return Catches(updater.ProcessId(), signal); }, 30s, 5ms));
        updater.Signal(signal);
        // Each of the three signals must close the window with exit 0 within 10 seconds.
        EXPECT_EQ(updater.Wait(10s), 0) << signal << "\n" << updater.Text();
    }
}

TEST(CmdUpdate, FourConvertersAtOnceEachGetsItsOwnFirmware) {
    constexpr int Count = 4;
    TTempDir dir;
    std::vector<std::unique_ptr<TSimulateProcess>> simulators;
    std::vector<std::unique_ptr<TProcess>> updates;
    std::vector<std::string> firmware;
    for (int i = 0; i < Count; ++i) {
        const std::string folder = dir / ("c" + std::to_string(i));
        ::mkdir(folder.c_str(), 0755);
        ::mkdir((folder + "/bin").c_str(), 0755);
        // Sizes 1000, 1130, 1260 and 1390 and a different seed for each converter make every
        // firmware differ, so a mix-up shows in memory.
        firmware.push_back(Pattern(1000 + 130 * static_cast<std::size_t>(i), 10 + i));
        WriteFileBytes(folder + "/fw.sim", firmware.back());
        WriteFileBytes(folder + "/bin/bank.bin", ImageSample(50 + static_cast<unsigned>(i)));
        simulators.push_back(std::make_unique<TSimulateProcess>(folder));
    }
    // All four updates are started before any is waited on, so they run at the same time.
    for (int i = 0; i < Count; ++i) {
        const std::string folder = dir / ("c" + std::to_string(i));
        const std::string device = simulators[static_cast<std::size_t>(i)]->DevicePath();
        ASSERT_FALSE(device.empty());
        updates.push_back(
            std::make_unique<TProcess>(std::vector<std::string>{Tool(), "update", device, "FW", "FR", "PW",
                                                                "PR", folder + "/fw.sim", folder + "/bin/"},
                                       folder + "/update.out"));
    }
    for (int i = 0; i < Count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        EXPECT_EQ(updates[k]->Wait(), 0) << updates[k]->Text();
        EXPECT_NE(updates[k]->Text().find("FIRMWARE : OK\n"), std::string::npos) << updates[k]->Text();
        EXPECT_NE(updates[k]->Text().find("PROJECT :  OK\n"), std::string::npos) << updates[k]->Text();
    }
    // Each converter's memory holds its own firmware and image, nothing of another's.
    for (int i = 0; i < Count; ++i) {
        const std::string memory = simulators[static_cast<std::size_t>(i)]->StopAndReadMemory();
        ASSERT_EQ(memory.size(), 0x24000u);
        // Only each firmware's own length is compared; the bytes after it in the region are not
        // checked.
        const std::size_t length = firmware[static_cast<std::size_t>(i)].size();
        EXPECT_EQ(memory.substr(0, length), firmware[static_cast<std::size_t>(i)]) << "converter " << i;
        EXPECT_EQ(memory.substr(ConfigOffset, 29), ImageSample(50 + static_cast<unsigned>(i)))
            << "converter " << i;
    }
}
