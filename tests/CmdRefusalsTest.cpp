/*
 * Runs the tool on a table of command lines it must refuse. For each one it checks the exit code,
 * that the reason appears on standard error, and that the command's usage text follows only where
 * the case says so. Under --json it also checks that the printed document carries the same reason
 * and exit code. A single traced simulator is the device for every case, and its trace must be
 * empty at the end, which shows that no case sent a frame. The fixture files are made once, before
 * the table runs.
 */
#include "tests/support/Bytes.h"
#include "tests/support/JsonFlat.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

// Command lines the tool refuses: each is refused before the port is opened, so the converter sees
// no frame, and every usage error follows one rule.

namespace {

// A folder that refuses new files even to root.
const std::string Unwritable = "/sys";

} // namespace

TEST(CmdRefusals, EachIsRefusedBeforeAnyFrameWithItsReason) {
    TTempDir dir;
    TSimulateProcess simulator(dir, {"--trace"});
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());
    // noImage ends with a separator, so bank.bin is appended inside it as .../empty/bank.bin, a
    // file that is never written. PROJECTS/Taken exists so that a new project of that name is
    // refused.
    const std::string programs = dir / "programs", firmware = dir / "fw.sim", noImage = dir / "empty/";
    ::mkdir(programs.c_str(), 0755);
    ::mkdir((programs + "/PROJECTS").c_str(), 0755);
    ::mkdir((programs + "/PROJECTS/Taken").c_str(), 0755);
    ::mkdir((dir / "empty").c_str(), 0755);
    // This 300-byte firmware passes every firmware check, so the cases that use it fail only on
    // their other arguments.
    WriteFileBytes(firmware, Pattern(300, 3));
    // Files an update must not start with: each is refused before the port is opened, naming why.
    const std::string bin = dir / "bin", emptyFw = dir / "empty.sim", longFw = dir / "long.sim";
    // Each folder gets one kind of bank.bin: a valid sample, an empty file, the 4 header bytes
    // alone, and 200 pattern bytes that do not begin with the header.
    for (const char* name : {"bin", "empty-image", "header", "random"})
        ::mkdir((dir / name).c_str(), 0755);
    WriteFileBytes(bin + "/bank.bin", ImageSample(1));
    WriteFileBytes(emptyFw, "");
    // 0x20001 is 131073 bytes, one more than the 131072 that the region from 0x4000 to 0x23FFF
    // holds, as the expected message states.
    WriteFileBytes(longFw, Pattern(0x20001, 3));
    WriteFileBytes(dir / "empty-image/bank.bin", "");
    // Holds only the 4 header bytes against the 29 an image needs, so the length check rejects it,
    // not the header check.
    WriteFileBytes(dir / "header/bank.bin", std::string("\x04\0\0\0", 4));
    WriteFileBytes(dir / "random/bank.bin", Pattern(200, 7));
    // Builds the nine words of an update with all four steps on; pr lets a case turn the project
    // read to NO and keep the rest.
    const auto update = [&](const std::string& fw, const std::string& folder, const char* pr = "PR") {
        return std::vector<std::string>{"update", "--json", device, "FW", "FR", "PW", pr, fw, folder};
    };
    // Builds a station line where only --options, the firmware and the folder vary; the device
    // comes last.
    const auto station = [&](const std::string& options, const std::string& fw, const std::string& folder) {
        return std::vector<std::string>{"station", "--json", "--options", options, fw, folder, device};
    };
    // Only the start of the message is matched, because the scratch file's name goes on after the
    // dash.
    const std::string scratchRefused = "cannot create scratch file " + Unwritable + "/ze50321-read-";
    const struct {
        std::vector<std::string> Args;
        bool UnwritableTemp; // TMPDIR where no scratch file can be made
        int Code;
        std::string Text; // in the errors, and in the document's error under --json
        bool WithHelp;    // the command's help follows the reason
    } cases[] = {
        {{"update", "--json", device, "NO", "NO", "PW", "NO"},
         false,
         4,
         "the seven arguments DEVICE FW FR PW PR FIRMWARE-FILE PROJECT-FOLDER/ are needed, 5 given",
         true},
        {{"update", "--give-up", "soon", device, "FW", "NO", "NO", "NO", firmware, noImage},
         false,
         4,
         "--give-up needs a number of seconds from 0 to 86400",
         true},
        {{"read", "--json", device, "project", dir / "f"}, true, 2, scratchRefused, false},
        {{"verify", "--json", device, firmware}, true, 2, scratchRefused, false},
        {{"params", "--json", "--device", device}, true, 1, scratchRefused, false},
        {{"project", "new", "--json", programs, "New", "--from-device", device},
         true,
         1,
         scratchRefused,
         false},
        {{"read", "--json", device, "firmware", Unwritable + "/ze.bin"},
         false,
         2,
         "cannot write " + Unwritable + "/ze.bin: Permission denied",
         false},
        {{"project", "new", "--json", programs, "Taken", "--from-device", device},
         false,
         1,
         "Name project not valid because directory already exists",
         false},
        {{"verify", "--json", device, firmware, noImage},
         false,
         3,
         "could not be compared: " + noImage + "bank.bin: no such file",
         false},
        {{"params", "--json", dir.Path(), "--set", "bogus=1"}, false, 64, "unknown parameter 'bogus'", true},
        {{"read", "--json", device, "bios", dir / "f"},
         false,
         64,
         "'bios' is neither firmware nor project",
         true},
        {update(firmware, noImage), false, 3, "the image " + noImage + "bank.bin does not exist", false},
        {update(firmware, bin), false, 3,
         "the image " + bin + "bank.bin does not exist (PROJECT-FOLDER " + bin +
             " does not end with a separator, and bank.bin is appended to it as it is)",
         false},
        {update(emptyFw, bin + "/"), false, 2, "the firmware file " + emptyFw + " is empty", false},
        {update(longFw, bin + "/"), false, 2,
         "the firmware file " + longFw +
             " holds 131073 bytes, more than the firmware region's 131072 (0x4000 to 0x23FFF)",
         false},
        {update(firmware, dir / "empty-image/", "NO"), false, 3,
         "the image " + dir / "empty-image/bank.bin is empty", false},
        {update(firmware, dir / "header/"), false, 3,
         "the image " + dir / "header/bank.bin is no configuration image: it holds 4 bytes, an image has 29",
         false},
        {update(firmware, dir / "random/"), false, 3,
         "the image " + dir / "random/bank.bin is no configuration image: it does not start with the image "
                              "header 04 00 00 00",
         false},
        {station("FW,FR,PW,PR", firmware, noImage), false, 3,
         "the image " + noImage + "bank.bin does not exist", false},
        {station("FW,NO,NO,NO", emptyFw, noImage), false, 2, "the firmware file " + emptyFw + " is empty",
         false},
        {station("NO,NO,PW,NO", firmware, dir / "header/"), false, 3, "it holds 4 bytes, an image has 29",
         false},
        {{"station", "--options", "FW,FR,PW,RP", firmware, bin + "/", device},
         false,
         64,
         "--options FW,FR,PW,RP: unknown word 'RP' (the words are FW, FR, PW, PR and NO)",
         true},
        {{"station", "--options", "FX,FR,PW,PR", firmware, bin + "/", device},
         false,
         64,
         "unknown word 'FX'",
         true},
        {{"station", "--options", "PW,FR,FW,FW", firmware, bin + "/", device},
         false,
         64,
         "--options PW,FR,FW,FW: 'FW' is given twice",
         true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        // The tool's path goes first and the case's words follow unchanged, so c.Args[0] is still
        // the command name used in the messages below.
        args.insert(args.begin(), Tool());
        // env sets TMPDIR to /sys for the tool's process alone, so the scratch file cannot be
        // created there.
        if (c.UnwritableTemp) // for the tool alone: the test's own folders are made in TMPDIR too
            args.insert(args.begin(), {"/usr/bin/env", "TMPDIR=" + Unwritable});
        const TRunResult r = RunProgram(args);
        // The command name plus the expected text labels each failure, since several cases share a
        // command.
        const std::string what = c.Args[0] + " " + c.Text;
        EXPECT_EQ(r.Exit, c.Code) << what << "\n" << r.Out << r.Err;
        EXPECT_NE(r.Err.find(c.Text), std::string::npos) << what << "\n" << r.Err;
        // Compares a bool with WithHelp, so the usage line must be present when help is expected
        // and absent otherwise.
        EXPECT_EQ(r.Err.find("Usage: ze50321 " + c.Args[0]) != std::string::npos, c.WithHelp) << what;
        // Only cases that pass --json are expected to print a document on standard output.
        if (std::find(c.Args.begin(), c.Args.end(), "--json") != c.Args.end()) {
            const auto doc = TJsonFlat::Parse(r.Out);
            // A missing error key yields npos, so the check fails instead of at() throwing.
            EXPECT_NE(doc.count("error") ? doc.at("error").find(c.Text) : std::string::npos,
                      std::string::npos)
                << what << "\n"
                << r.Out;
            // The flattened document keeps each value as text, so the code is compared as a
            // string; a missing key gives "" and fails.
            EXPECT_EQ(doc.count("exit_code") ? doc.at("exit_code") : "", std::to_string(c.Code)) << what;
        }
    }
    // --help right after --device is taken as a request for help, not as the device name, and the
    // output must start with the params usage.
    const TRunResult help = RunProgram({Tool(), "params", "--device", "--help"});
    EXPECT_EQ(help.Exit, 0) << help.Err;
    EXPECT_EQ(help.Out.rfind("Usage: ze50321 params --device DEVICE", 0), 0u) << help.Out;
    // The refused project new, run with an unwritable TMPDIR, must leave no New folder behind.
    EXPECT_FALSE(PathExists(programs + "/PROJECTS/New"));
    // One empty trace covers every case above, because all of them ran against this same
    // simulator.
    EXPECT_EQ(simulator.Trace(), "") << "no frame reached the converter";
}
