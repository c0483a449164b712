/*
 * Runs the update and read sequences without a window. TRun builds a TUpdateSequence over a
 * TFakeDisplay, which records each status triple shown (init, firmware, project codes), each
 * progress value and each pause. It routes the port to a TLoaderDevice, a simulated converter
 * whose memory is read back afterwards. TWorkspace lays out a firmware file and a project image in
 * temporary folders and turns the command words into arguments. Tests steer failures through
 * simulator options (silence, corruption, slow open, removal) and through the display's GiveUp
 * hook, which the sequence calls as it runs. They then check the shown triples, the transfer
 * records, the memory written and that no read-back file is left.
 */
#include "updater/UpdateSequence.h"

#include "updater/ReadSequence.h"
#include "updater/SequenceRecord.h"

#include "record/Sha256.h"
#include "tests/support/Bytes.h"
#include "tests/support/ScriptedPort.h"
#include "tests/support/SequenceSupport.h"
#include "tests/support/TempDir.h"
#include "updater/StatusTable.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// The sequences with a real worker on a converter in memory (its boot loader behind a scripted line).

namespace {

// With a port factory set this name only labels the port, as in the error reason the port error
// test checks.
const std::string Device = "COM7";

void MakeFolder(const std::string& path) {
    // create_directory fails on a folder that already exists or whose parent is missing, so each
    // folder must be new and is made after its parent.
    ASSERT_TRUE(std::filesystem::create_directory(path)) << path;
}

// A workspace like the configurator's: MASTER/vod50321.sim and a project bin folder with bank.bin.
struct TWorkspace {
    TTempDir Dir;
    // Members are initialised in declaration order, so Dir exists before the paths built from it.
    std::string Master = Dir / "MASTER";
    std::string Bin = Dir / "PROJECTS/p 1/bin";
    std::string Firmware = Master + "/vod50321.sim";
    // 1000 bytes fill 8 blocks of 128 with 24 bytes of padding; 29 bytes fill one block with 99.
    std::string FirmwareBytes = Pattern(1000, 1);
    std::string ImageBytes = Pattern(29, 2);

    TWorkspace() {
        MakeFolder(Master);
        MakeFolder(Dir / "PROJECTS");
        MakeFolder(Dir / "PROJECTS/p 1");
        MakeFolder(Bin);
        WriteFileBytes(Firmware, FirmwareBytes);
        WriteFileBytes(Bin + "/bank.bin", ImageBytes);
    }
    TUpdateArguments Args(const std::string& device, const char* fw, const char* fr, const char* pw,
                          const char* pr) const {
        return ParseUpdateArguments({device, fw, fr, pw, pr, Firmware, Bin + "/"});
    }
    bool NoReadBackLeft() const {
        // .b79 files are the read-back copies, named USB<stamp>.b79 beside the firmware and
        // ParGen_<stamp>.b79 in the bin folder, as the name-clash test shows.
        return FilesEndingWith(Master, ".b79").empty() && FilesEndingWith(Bin, ".b79").empty();
    }
};

struct TRun {
    TFakeDisplay Display;
    std::unique_ptr<TUpdateSequence> Sequence;
    // Prepare lets a test change hooks or timings before RunAutoUpdate. A null device leaves the
    // sequence's own factory, so the port is opened by its name, as the not-found test needs.
    TUpdateSequence& Prepare(const TUpdateArguments& args, TLoaderDevice* device,
                             const TUpdateTimings& timings = ShortTimings()) {
        Sequence = std::make_unique<TUpdateSequence>(args, Display, timings);
        Sequence->OnWorkerCreated = [](Tarm_SER& worker) { ShortenLinkTimings(worker); };
        if (device)
            Sequence->PortFactory = device->Factory();
        return *Sequence;
    }
    void Go(const TUpdateArguments& args, TLoaderDevice* device) {
        Prepare(args, device);
        Sequence->RunAutoUpdate();
    }
    // The last triple shown; Shows must not be empty.
    TLines Final() const { return Display.Shows.back(); }
};

} // namespace

TEST(UpdateSequence, FirmwareAndProjectWithReadBack) {
    TWorkspace ws;
    TLoaderDevice device;
    TRun run;
    run.Go(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);

    EXPECT_EQ(run.Sequence->End, TSequenceEnd::Finished);
    // Traced: start {0,1,1}, init OK {1,1,1}, firmware writing 3, reading back 4, OK 2; then the
    // project moves through the same 3, 4, 2.
    const std::vector<TLines> expected = {{0, 1, 1}, {1, 1, 1}, {1, 3, 1}, {1, 4, 1},
                                          {1, 2, 1}, {1, 2, 3}, {1, 2, 4}, {1, 2, 2}};
    EXPECT_EQ(run.Display.Shows, expected);
    EXPECT_TRUE(run.Sequence->ResetRequested);
    // The padding of the last block is written as zeros after the file's bytes.
    EXPECT_EQ(device.Memory(FirmwareRegionFirst, 1000), ws.FirmwareBytes);
    // The last block is padded with zero bytes.
    EXPECT_EQ(device.Memory(FirmwareRegionFirst + 1000, 24), std::string(24, '\0'));
    EXPECT_EQ(device.Memory(ConfigRegionFirst, 29), ws.ImageBytes);
    EXPECT_EQ(device.Memory(ConfigRegionFirst + 29, 99), std::string(99, '\0'));
    EXPECT_TRUE(ws.NoReadBackLeft());
    ASSERT_EQ(run.Sequence->Transfers.size(), 4u);
    // The four transfers are firmware write, firmware read, image write and image read, each in
    // whole 128-byte blocks: 1000 bytes take 8 blocks and read back as 1024, 29 bytes take one
    // block of 128.
    EXPECT_EQ(run.Sequence->Transfers[0].Blocks, 8);
    EXPECT_EQ(run.Sequence->Transfers[1].Bytes, 1024u);
    EXPECT_EQ(run.Sequence->Transfers[2].Blocks, 1);
    EXPECT_EQ(run.Sequence->Transfers[3].Bytes, 128u);
    // Every transfer leaves the bar full.
    EXPECT_EQ(run.Display.Progress.back(), 100);
}

TEST(UpdateSequence, FirmwareOnlyRequestsNoReset) {
    // The lower-case write word is accepted. PR without PW reads nothing, the project line ends at
    // 0 and no reset is requested, so the config region stays erased.
    for (const char* read : {"FR", "NO"}) {
        TWorkspace ws;
        TLoaderDevice device;
        TRun run;
        run.Go(ws.Args(Device, "fw", read, "NO", "PR"), &device);
        EXPECT_EQ(run.Final(), (TLines{1, 2, 0})) << read;
        EXPECT_FALSE(run.Sequence->ResetRequested) << read;
        EXPECT_EQ(device.Memory(FirmwareRegionFirst, 1000), ws.FirmwareBytes) << read;
        EXPECT_EQ(device.Memory(ConfigRegionFirst, 29), device.ErasedBytes(29)) << read;
        EXPECT_TRUE(ws.NoReadBackLeft()) << read;
    }
}

TEST(UpdateSequence, MissingFirmwareSkipsTheProject) {
    TWorkspace ws;
    std::filesystem::remove(ws.Firmware);
    TLoaderDevice device;
    TRun run;
    run.Go(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
    // A missing firmware file shows code 7 on the firmware line and the project is never
    // attempted, yet a reset is still requested.
    EXPECT_EQ(run.Display.Shows, (std::vector<TLines>{{0, 1, 1}, {1, 1, 1}, {1, 7, 1}}));
    EXPECT_TRUE(run.Sequence->ResetRequested);
    EXPECT_TRUE(run.Sequence->Transfers.empty());
    EXPECT_EQ(device.Memory(ConfigRegionFirst, 29), device.ErasedBytes(29));
}

TEST(UpdateSequence, MissingImageRequestsReset) {
    TWorkspace ws;
    std::filesystem::remove(ws.Bin + "/bank.bin");
    TLoaderDevice device;
    TRun run;
    run.Go(ws.Args(Device, "FW", "NO", "PW", "PR"), &device);
    EXPECT_EQ(run.Final(), (TLines{1, 2, 7}));
    EXPECT_TRUE(run.Sequence->ResetRequested);
    EXPECT_EQ(device.Memory(FirmwareRegionFirst, 1000), ws.FirmwareBytes);
}

TEST(UpdateSequence, ProjectFolderWithoutSeparatorFindsNoImage) {
    TWorkspace ws;
    TLoaderDevice device;
    TRun run;
    // The folder is passed without its trailing "/", so the image is not found and the project
    // line shows 7.
    run.Go(ParseUpdateArguments({Device, "NO", "NO", "PW", "PR", ws.Firmware, ws.Bin}), &device);
    EXPECT_EQ(run.Display.Shows, (std::vector<TLines>{{0, 0, 1}, {1, 0, 1}, {1, 0, 7}}));
    EXPECT_TRUE(run.Sequence->ResetRequested);
}

TEST(UpdateSequence, DeviceThatDoesNotOpenIsNotFound) {
    TWorkspace ws;
    TRun run;
    const auto started = std::chrono::steady_clock::now();
    // The null device leaves the real port, which fails to open this path; no pause is made, and
    // the time taken is recorded as a property for the report.
    run.Go(ws.Args(ws.Dir / "no-such-device", "FW", "FR", "PW", "PR"), nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.Sequence->End, TSequenceEnd::DeviceNotFound);
    EXPECT_EQ(run.Display.Shows, (std::vector<TLines>{{0, 1, 1}, {2, 1, 1}}));
    EXPECT_FALSE(run.Sequence->ResetRequested);
    EXPECT_EQ(run.Display.Pauses, 0);
    RecordProperty("InitWaitSeconds", std::to_string(seconds));
}

TEST(UpdateSequence, FirstFrameWaitsTheWholeInitTimeAfterTheOpen) {
    TWorkspace ws;
    TLoaderDevice device;
    TRun run;
    TUpdateTimings timings = ShortTimings();
    // With InitEndsOnceOpen false the whole InitWaitMs is waited even though the port in memory
    // opens at once.
    timings.InitEndsOnceOpen = false;
    timings.InitWaitMs = 300;
    run.Prepare(ws.Args(Device, "NO", "NO", "PW", "NO"), &device, timings);
    std::chrono::steady_clock::time_point started, firstFrame;
    run.Sequence->OnWorkerCreated = [&](Tarm_SER& worker) {
        started = std::chrono::steady_clock::now();
        worker.OnFrame = [&](bool sent, const std::string&) {
            // Only frames sent count, and the first one's time is kept; a default time_point marks
            // it as not yet seen.
            if (sent && firstFrame == std::chrono::steady_clock::time_point{})
                firstFrame = std::chrono::steady_clock::now();
        };
    };
    run.Sequence->RunAutoUpdate();
    EXPECT_EQ(run.Final(), (TLines{1, 0, 2}));
    // The converter gets its time after DTR rises even though the port opened at once.
    EXPECT_GE(firstFrame - started, std::chrono::milliseconds(timings.InitWaitMs));
}

// A port whose open outlasts the init wait (a network server's connect and line settings) is
// awaited, by the update and the read alike: it opens, and the converter is found.
TEST(UpdateSequence, AnOpenThatOutlastsTheInitWaitIsAwaited) {
    TWorkspace ws;
    TUpdateTimings timings = ShortTimings();
    timings.InitEndsOnceOpen = false;
    timings.InitWaitMs = 50;
    TLoaderDevice device;
    // The open takes 300 ms against a 50 ms init wait, and both sequences must still find the
    // converter.
    device.Line->OpenDelayMs = 300;
    TRun run;
    run.Prepare(ws.Args(Device, "NO", "NO", "PW", "NO"), &device, timings);
    run.Sequence->RunAutoUpdate();
    EXPECT_EQ(run.Final(), (TLines{1, 0, 2}));

    TLoaderDevice reader;
    reader.Line->OpenDelayMs = 300;
    TFakeDisplay display;
    TReadSequence sequence(Device, display, timings);
    sequence.OnWorkerCreated = [](Tarm_SER& worker) { ShortenLinkTimings(worker); };
    sequence.PortFactory = reader.Factory();
    EXPECT_TRUE(sequence.Open({ConfigRegion}));
    // Finish's argument asks for a reset; the read tests show one is granted only when the
    // converter was found.
    sequence.Finish(false);
}

TEST(UpdateSequence, CorruptedFirmwareIsCaughtByTheReadBack) {
    TWorkspace ws;
    TSimulatorOptions corrupting = TSimulatorOptions();
    // CorruptEvery = 1 makes the converter alter a byte in a stored block, so the read-back no
    // longer matches.
    corrupting.CorruptEvery = 1;
    TLoaderDevice device(corrupting);
    TRun run;
    run.Go(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
    EXPECT_EQ(run.Display.Shows,
              (std::vector<TLines>{{0, 1, 1}, {1, 1, 1}, {1, 3, 1}, {1, 4, 1}, {1, 6, 1}}));
    EXPECT_TRUE(run.Sequence->ResetRequested);
    EXPECT_EQ(device.Memory(ConfigRegionFirst, 29), device.ErasedBytes(29));
    EXPECT_TRUE(ws.NoReadBackLeft());
}

TEST(UpdateSequence, CorruptedImageIsCaughtByTheReadBack) {
    TWorkspace ws;
    // Long enough to hold the byte that the converter alters in a stored block.
    WriteFileBytes(ws.Bin + "/bank.bin", Pattern(200, 4));
    TSimulatorOptions corrupting = TSimulatorOptions();
    corrupting.CorruptEvery = 1;
    TLoaderDevice device(corrupting);
    TRun run;
    run.Go(ws.Args(Device, "NO", "FR", "PW", "PR"), &device);
    // The project mismatch shows 6; with no firmware written, no reset is requested.
    EXPECT_EQ(run.Display.Shows,
              (std::vector<TLines>{{0, 0, 1}, {1, 0, 1}, {1, 0, 3}, {1, 0, 4}, {1, 0, 6}}));
    EXPECT_FALSE(run.Sequence->ResetRequested);
    EXPECT_TRUE(ws.NoReadBackLeft());
}

TEST(UpdateSequence, EmptyFirmwareIsAnErrorWithoutReadBack) {
    TWorkspace ws;
    WriteFileBytes(ws.Firmware, "");
    TLoaderDevice device;
    TRun run;
    run.Go(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
    // An empty file shows firmware code 5 before any transfer or read-back, and a reset is still
    // requested.
    EXPECT_EQ(run.Display.Shows, (std::vector<TLines>{{0, 1, 1}, {1, 1, 1}, {1, 5, 1}}));
    EXPECT_TRUE(run.Sequence->ResetRequested);
    EXPECT_TRUE(run.Sequence->Transfers.empty());
    EXPECT_TRUE(ws.NoReadBackLeft());
}

TEST(UpdateSequence, ReadBackGoesBesideTheFirmwareAndIsRemoved) {
    TWorkspace ws;
    TLoaderDevice device;
    TRun run;
    TUpdateSequence& sequence = run.Prepare(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
    // A fixed stamp gives known read-back names, which must be gone after the run.
    sequence.Stamp = [] { return std::string("20243597345"); };
    sequence.RunAutoUpdate();
    EXPECT_EQ(run.Final(), (TLines{1, 2, 2}));
    EXPECT_TRUE(ws.NoReadBackLeft());
}

TEST(UpdateSequence, ReadBackNameInUseByAnotherUpdateIsLeftAlone) {
    TWorkspace ws;
    // Another update of the same firmware file reading back in the same millisecond: its file is
    // neither written into nor removed, and this update reads back under a later stamp.
    WriteFileBytes(ws.Master + "/USB20243597345.b79", "another update's");
    WriteFileBytes(ws.Bin + "/ParGen_20243597345.b79", "another update's");
    TLoaderDevice device;
    TRun run;
    TUpdateSequence& sequence = run.Prepare(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
    sequence.Stamp = [] { return std::string("20243597345"); };
    sequence.RunAutoUpdate();
    EXPECT_EQ(run.Final(), (TLines{1, 2, 2}));
    EXPECT_EQ(ReadFileBytes(ws.Master + "/USB20243597345.b79"), "another update's");
    EXPECT_EQ(ReadFileBytes(ws.Bin + "/ParGen_20243597345.b79"), "another update's");
    // Only the other update's file remains in MASTER, so this update's own read-back under a later
    // stamp was removed.
    EXPECT_EQ(FilesEndingWith(ws.Master, ".b79"), std::vector<std::string>{"USB20243597345.b79"});
}

TEST(UpdateSequence, ClosingDuringATransferThatNeverEndsGivesUp) {
    TWorkspace ws;
    TSimulatorOptions silent = TSimulatorOptions();
    silent.SilentAfter = 1; // the first block is stored, then nothing is answered
    TLoaderDevice device(silent);
    TRun run;
    const auto* display = &run.Display;
    // Give up once the write has been seen running for a while.
    run.Display.GiveUp = [display] {
        // Shows.back()[1] == 3 is the firmware write phase, and Turns counts the display's turns,
        // so the give-up comes well into the silent wait.
        return !display->Shows.empty() && display->Shows.back()[1] == 3 && display->Turns > 50;
    };
    run.Go(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
    EXPECT_EQ(run.Sequence->End, TSequenceEnd::Abandoned);
    EXPECT_EQ(run.Final(), (TLines{1, 3, 1}));
    EXPECT_EQ(run.Sequence->Worker(), nullptr);
    EXPECT_FALSE(run.Sequence->ResetRequested);
    // Giving up releases the worker and stops the display's ticking.
    EXPECT_FALSE(run.Display.Ticking);
    // What was done stays known: the block written, as an interrupted transfer.
    ASSERT_EQ(run.Sequence->Transfers.size(), 1u);
    const TTransferRecord& t = run.Sequence->Transfers[0];
    EXPECT_EQ(t.Region, FirmwareRegion);
    EXPECT_FALSE(t.Read);
    EXPECT_EQ(t.Blocks, 1);
    EXPECT_EQ(t.Bytes, 128u);
    EXPECT_GT(t.Seconds, 0);
    // The interrupted write is marked Failed and Interrupted; GivenUp is left for the sequence's
    // own give-up on a silent converter, as in the silent read test.
    EXPECT_TRUE(t.Failed && t.Interrupted && !t.GivenUp);
    EXPECT_EQ(t.PortError, "interrupted");
}

// The window writes from the files named on its command line: its record names the bytes as each
// write began, and says so when the file changed while it was written.
TEST(UpdateSequence, TheRecordNamesTheFileAsItsWriteBeganAndSaysItChanged) {
    TWorkspace ws;
    TLoaderDevice device;
    TRun run;
    const auto* display = &run.Display;
    const std::string replacement = ws.Firmware + ".new", newBytes = Pattern(1000, 9);
    bool replaced = false;
    std::error_code refused;
    // The GiveUp hook is used as a probe: on its first call in the write phase it swaps in new
    // firmware by rename and never asks to give up.
    run.Display.GiveUp = [&, display] {
        if (!replaced && !refused && !display->Shows.empty() && display->Shows.back()[1] == PhaseWriting) {
            WriteFileBytes(replacement, newBytes);
            // The error_code overload reports a refused rename without throwing, and the test is
            // then skipped.
            std::filesystem::rename(replacement, ws.Firmware, refused);
            replaced = !refused;
        }
        return false;
    };
    run.Go(ws.Args(Device, "FW", "NO", "PW", "NO"), &device);
    if (refused)
        GTEST_SKIP() << "the system refuses to replace a file the worker holds open (" << refused.message()
                     << "), so it cannot change during its write";
    ASSERT_TRUE(replaced);
    EXPECT_EQ(device.Memory(FirmwareRegionFirst, 1000), ws.FirmwareBytes);
    EXPECT_EQ(run.Sequence->FirmwareTaken.Bytes, ws.FirmwareBytes);
    EXPECT_TRUE(run.Sequence->FirmwareTaken.Changed);
    EXPECT_EQ(run.Sequence->ImageTaken.Bytes, ws.ImageBytes);
    EXPECT_FALSE(run.Sequence->ImageTaken.Changed);
    // The record line is JSON; it must hold the size and SHA-256 of the bytes taken when the write
    // began, flagged as changed, and never the new bytes' hash.
    const std::string line = UpdateRecordLine(SequenceRecord(*run.Sequence, TRecordContext()));
    EXPECT_NE(line.find("\"size\":1000,\"sha256\":\"" + Sha256Hex(ws.FirmwareBytes) +
                        "\",\"changed_during_transfer\":true}"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find(Sha256Hex(newBytes)), std::string::npos) << line;
}

TEST(UpdateSequence, GivingUpInTheInitWaitOrAPauseStartsNoTransfer) {
    TWorkspace ws;
    const struct {
        const char* Name;
        // Pauses starts at 0, so -1 gives up on the first call, before any pause.
        int PausesBeforeGivingUp; // -1: from the start, during the init wait
        std::uint64_t WriteFrames;
        TLines Final; // no line shows a transfer that was not started
    } cases[] = {{"init wait", -1, 0, {0, 1, 1}},
                 {"pause after INIT", 0, 0, {1, 1, 1}},
                 {"pause after the firmware write", 1, 8, {1, 3, 1}}};
    for (const auto& c : cases) {
        TLoaderDevice device;
        TRun run;
        const auto* display = &run.Display;
        run.Display.GiveUp = [display, &c] { return display->Pauses > c.PausesBeforeGivingUp; };
        run.Go(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
        EXPECT_EQ(run.Sequence->End, TSequenceEnd::Abandoned) << c.Name;
        EXPECT_EQ(run.Final(), c.Final) << c.Name;
        EXPECT_EQ(device.WriteFrames(), c.WriteFrames) << c.Name;
        EXPECT_EQ(device.ReadCommands(), 0u) << c.Name;
        EXPECT_EQ(run.Sequence->Worker(), nullptr) << c.Name;
    }
    // A read sequence whose display always gives up fails to open, refuses to read, ends as
    // Abandoned and never shows the project line as reading.
    TLoaderDevice device;
    TFakeDisplay display;
    display.GiveUp = [] { return true; };
    TReadSequence sequence(Device, display, ShortTimings());
    sequence.PortFactory = device.Factory();
    EXPECT_FALSE(sequence.Open({ConfigRegion}));
    EXPECT_FALSE(sequence.Read(ConfigRegion, 0, ws.Dir / "image"));
    EXPECT_EQ(sequence.End, TSequenceEnd::Abandoned);
    EXPECT_NE(sequence.Project, PhaseReading);
    EXPECT_EQ(device.ReadCommands(), 0u);
}

TEST(UpdateSequence, PortErrorDuringTheWriteIsAnError) {
    TWorkspace ws;
    // 20000 bytes take 157 blocks, so the device is removed well inside the write, once 3 blocks
    // are done.
    WriteFileBytes(ws.Firmware, Pattern(20000, 5));
    TLoaderDevice device;
    TRun run;
    TUpdateSequence& sequence = run.Prepare(ws.Args(Device, "FW", "FR", "PW", "PR"), &device);
    run.Display.GiveUp = [&] {
        if (sequence.Worker() && sequence.Firmware == PhaseWriting && sequence.Worker()->BlockCount >= 3)
            device.Remove();
        return false;
    };
    sequence.RunAutoUpdate();
    // The port error shows firmware code 5 and the project is not attempted.
    EXPECT_EQ(run.Display.Shows, (std::vector<TLines>{{0, 1, 1}, {1, 1, 1}, {1, 3, 1}, {1, 5, 1}}));
    EXPECT_TRUE(sequence.ResetRequested);
    ASSERT_EQ(sequence.Transfers.size(), 1u);
    EXPECT_TRUE(sequence.Transfers[0].Failed);
    // Taken away at any moment: the worker was writing or waiting for an acknowledge.
    const TTransferRecord& t = sequence.Transfers[0];
    EXPECT_TRUE(t.PortError == "Read error (Error: 5) " || t.PortError == "Write error (Error: 5) ")
        << t.PortError;
    EXPECT_EQ(t.PortErrorReason, Device + ": " + CommErrorText(5));
    // PortError ends with a space, so the joined text reads "... (Error: 5) - " followed by the
    // reason.
    EXPECT_EQ(PortFailureText(t), t.PortError + "- " + t.PortErrorReason);
    EXPECT_TRUE(ws.NoReadBackLeft());
}

TEST(UpdateSequence, ProgressFigures) {
    // The expected figures are the done fraction truncated and capped at 100, with 0 when start
    // equals end: 384 of 1000 gives 38, 1311 of 131071 gives 1. The last case needs the product
    // without 32-bit overflow, since 0x7FFFFFFF times 100 exceeds 32 bits yet 49 is expected.
    const struct {
        std::uint32_t Address, Start, End;
        int Percent;
    } cases[] = {
        {0x4000 + 384, 0x4000, 0x4000 + 1000, 38},
        {0x4000 + 1024, 0x4000, 0x4000 + 1000, 100},
        {0x4000 + 999, 0x4000, 0x4000 + 1000, 99},
        {0x4000 + 1000, 0x4000, 0x4000 + 1000, 100},
        {0x4000, 0x4000, 0x23FFF, 0},
        {0x4080, 0x4000, 0x4000, 0},
        {0x4000 + 128, 0x4000, 0x23FFF, 0}, // 128 of 131071: 0.09 truncated
        {0x4000 + 1311, 0x4000, 0x23FFF, 1},
        {0x3F80, 0x4000, 0x4000 + 1000, 100}, // below the start: a huge unsigned difference
        {0xFFFFFFFF, 0, 0xFFFFFFFE, 100},
        {0x7FFFFFFF, 0, 0xFFFFFFFF, 49},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressPercent(c.Address, c.Start, c.End), c.Percent)
            << std::hex << c.Address << " " << c.Start << " " << c.End;
}

// Reading 1000 bytes takes 8 whole blocks, so the file holds 1024 bytes of what was stored at
// 0x4000; no write frame is ever sent.
TEST(ReadSequence, ReadsWithoutWritingAndLeavesNoFileOfAReadThatDidNotEndWell) {
    TTempDir dir;
    TLoaderDevice device;
    device.SetMemory(0x4000, Pattern(1024, 7));
    TFakeDisplay display;
    TReadSequence sequence(Device, display, ShortTimings());
    sequence.OnWorkerCreated = [](Tarm_SER& worker) { ShortenLinkTimings(worker); };
    sequence.PortFactory = device.Factory();
    ASSERT_TRUE(sequence.Open({FirmwareRegion, ConfigRegion}));
    EXPECT_TRUE(sequence.Read(FirmwareRegion, 1000, dir / "fw"));
    EXPECT_EQ(ReadFileBytes(dir / "fw"), Pattern(1024, 7));
    // A length beyond its region is refused before a frame is sent.
    EXPECT_FALSE(sequence.Read(ConfigRegion, 0x4001, dir / "image"));
    EXPECT_FALSE(PathExists(dir / "image"));
    sequence.Finish(false);
    // The refused read shows project code 5 after the read in progress 4.
    EXPECT_EQ(display.Shows, (std::vector<TLines>{{0, 1, 1}, {1, 1, 1}, {1, 4, 1}, {1, 4, 5}}));
    EXPECT_FALSE(sequence.ResetRequested);
    ASSERT_EQ(sequence.Transfers.size(), 1u);
    EXPECT_EQ(sequence.Transfers[0].Blocks, 8);
    EXPECT_EQ(device.WriteFrames(), 0u);

    // An absent device gives init InitDeviceNotFound, and Finish(true) then requests no reset.
    TReadSequence absent(dir / "no-such-device", display, ShortTimings());
    EXPECT_FALSE(absent.Open({ConfigRegion}));
    EXPECT_EQ(absent.Init, InitDeviceNotFound);
    absent.Finish(true);
    EXPECT_FALSE(absent.ResetRequested);
}

TEST(ReadSequence, ASilentConverterGivenUpOrAbandoned) {
    for (const bool userGivesUp : {false, true}) {
        TTempDir dir;
        TSimulatorOptions options = TSimulatorOptions();
        // The converter answers three blocks and then goes silent.
        options.SilentAfter = 3;
        TLoaderDevice device(options);
        TFakeDisplay display;
        TUpdateTimings timings = ShortTimings();
        timings.GiveUpMs = userGivesUp ? 0 : 300;
        TReadSequence sequence(Device, display, timings);
        sequence.PortFactory = device.Factory();
        std::atomic<int> retries{0};
        sequence.OnWorkerCreated = [&retries](Tarm_SER& worker) {
            ShortenLinkTimings(worker);
            worker.OnRetry = [&retries](bool, std::uint32_t, std::int32_t) { ++retries; };
        };
        // When the user gives up, the hook fires after the first retry; otherwise the sequence's
        // own 300 ms limit ends the read with GivenUp after 3 blocks, and no partial file is left
        // either way.
        display.GiveUp = [&] { return userGivesUp && retries > 0; };
        ASSERT_TRUE(sequence.Open({FirmwareRegion}));
        EXPECT_FALSE(sequence.Read(FirmwareRegion, 0, dir / "fw"));
        EXPECT_FALSE(PathExists(dir / "fw")) << userGivesUp;
        if (userGivesUp) {
            EXPECT_EQ(sequence.End, TSequenceEnd::Abandoned);
            EXPECT_EQ(sequence.Worker(), nullptr);
        } else {
            EXPECT_EQ(sequence.Firmware, PhaseError);
            ASSERT_EQ(sequence.Transfers.size(), 1u);
            EXPECT_TRUE(sequence.Transfers[0].GivenUp);
            EXPECT_EQ(sequence.Transfers[0].Blocks, 3);
            sequence.Finish(true);
            EXPECT_TRUE(sequence.ResetRequested);
        }
    }
}
