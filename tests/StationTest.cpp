/*
 * Exercises the multi-port station against TUpdateDevice instances built from simulator options,
 * with TRecordedOutput capturing every event, row and summary line the station reports. The tests
 * cover one port failing without affecting the others, a close signal or a vanished port in the
 * middle of a write, the watch loop taking newly appearing ports, collapsing several names for one
 * device, network ports, taking the files once at start, output callbacks made outside the
 * station's lock, option-word parsing, and plans whose rows are picked by scanned labels. The
 * helpers at the top build simulator options, compare device memory with the expected files, and
 * index finished rows by port.
 */
#include "station/Station.h"
#include "record/Sha256.h"
#include "serial/ComPortProbe.h"
#include "serial/PortAdapter.h"
#include "station/AdapterColumn.h"
#include "station/DistinctDevices.h"
#include "station/PortWatch.h"
#include "station/StationSetup.h"
#include "tests/support/Await.h"
#include "tests/support/JsonFlat.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/StationSupport.h"
#include "tests/support/UpdateDevice.h"
#include "updater/CloseSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <future>
#include <map>
#include <memory>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// Device memory addresses where ExpectUpdated looks for the written firmware and the written
// image.
constexpr std::uint32_t FirmwareAddress = 0x4000, ImageAddress = 0x24000;

// Zero baud, zero silentAfter and an empty link are passed through unchanged; the first test gives
// one port silentAfter 3, and that port then fails with "FIRMWARE not acknowledged".
TSimulatorOptions Simulator(int baud = 0, int silentAfter = 0, const std::string& link = std::string()) {
    TSimulatorOptions o;
    o.Baud = baud;
    o.SilentAfter = silentAfter;
    o.LinkPath = link;
    return o;
}

// The firmware check reads exactly as many bytes as the firmware file holds, while the image check
// reads a fixed 29 bytes, so it only passes when ImageBytes is that long and matches byte for
// byte.
void ExpectUpdated(const TUpdateDevice& device, const TStationFiles& files) {
    EXPECT_EQ(device.Memory(FirmwareAddress, static_cast<std::uint32_t>(files.FirmwareBytes.size())),
              files.FirmwareBytes);
    EXPECT_EQ(device.Memory(ImageAddress, 29), files.ImageBytes);
}

// A port listed twice collapses into one map entry and the later row wins, so the callers' size
// assertions also catch a port being reported twice.
std::map<std::string, TPortRow> ByPort(const std::vector<TPortRow>& rows) {
    std::map<std::string, TPortRow> byPort;
    for (const auto& r : rows)
        byPort[r.Port] = r;
    return byPort;
}

// A signal flag that stays zero, for tests where no close signal is wanted.
const std::atomic<int> NoSignal{0};

} // namespace

// Four ports run together and only the third simulator goes silent after 3 frames; Run returns 2,
// the failed port's exit code, while the other three still report OK with exit code 0.
TEST(Station, UpdatesEveryPortAtOnceAndOneFailureTouchesNoOther) {
    const TStationFiles files(1000);
    std::vector<std::unique_ptr<TUpdateDevice>> devices;
    std::vector<std::string> ports;
    for (int i = 0; i < 4; ++i) {
        devices.push_back(std::make_unique<TUpdateDevice>(Simulator(0, i == 2 ? 3 : 0)));
        ports.push_back(devices.back()->Path());
    }
    TRecordedOutput output;
    TStation station(files.Job(300), output, NoSignal);
    EXPECT_EQ(station.Run(ports), 2);

    const auto rows = ByPort(station.Finished());
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const TPortRow& r = rows.at(ports[i]);
        SCOPED_TRACE(ports[i]);
        if (i == 2) {
            EXPECT_EQ(r.Result, "Error");
            EXPECT_EQ(r.Reason, "FIRMWARE not acknowledged");
            EXPECT_EQ(r.ExitCode, 2);
            continue;
        }
        EXPECT_EQ(r.Result, "OK");
        EXPECT_EQ(r.Reason, "");
        EXPECT_EQ(r.ExitCode, 0);
        EXPECT_TRUE(output.Showed(ports[i], "PROJECT", "OK"));
        ExpectUpdated(*devices[i], files);
    }
    // The summary names the failed port by its short name, followed by the reason it failed.
    EXPECT_EQ(output.SummaryLine, "3 OK, 1 Error: " + PortShortName(ports[2]) + " FIRMWARE not acknowledged");
    EXPECT_EQ(output.Code, 2);
    // After the run, no file ending in .b79 is left in either the files directory or the project
    // folder.
    EXPECT_EQ(FilesEndingWith(files.Dir.Path(), ".b79"), std::vector<std::string>{});
    EXPECT_EQ(FilesEndingWith(files.Folder, ".b79"), std::vector<std::string>{});
}

// Ctrl-C gives every running update up, and a port that vanishes fails alone.
TEST(Station, CloseSignalGivesEveryUpdateUpAndAVanishedPortFailsAlone) {
    // The same setup runs twice: once a SIGINT interrupts both writes, and once the first device
    // is removed while its write is in progress.
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "Ctrl-C" : "port vanishes");
        const TStationFiles files(16 * 1024); // a few seconds at 115200 bit/s
        TUpdateDevice a(Simulator(115200)), b(Simulator(115200));
        const std::vector<std::string> ports = {a.Path(), b.Path()};
        TCloseSignals closeSignals;
        TRecordedOutput output;
        TStation station(files.Job(), output, TCloseSignals::Asked());
        // Run blocks until every port finishes, so it runs on its own thread while this thread
        // waits for progress and then interrupts.
        auto run = std::async(std::launch::async, [&] { return station.Run(ports); });
        ASSERT_TRUE(Await([&] {
            return output.Showed(ports[0], "FIRMWARE", "Write in Progress...") &&
                   output.Showed(ports[1], "FIRMWARE", "Write in Progress...");
        }));
        // Events are appended from the station's worker threads, so the scan holds output.Lock; a
        // port counts as progressed only after a Progress event with a percentage above zero.
        const auto progressed = [&](const std::string& port) {
            std::lock_guard<std::mutex> lock(output.Lock);
            return std::any_of(output.Events.begin(), output.Events.end(), [&](const TStationEvent& e) {
                return e.Row.Port == port && e.Kind == TStationEventKind::Progress && e.Row.Percent > 0;
            });
        };
        if (signal) {
            // Waiting for real progress on both ports makes sure each transfer has written some
            // blocks before the signal, which the Finished check below depends on.
            ASSERT_TRUE(Await([&] { return progressed(ports[0]) && progressed(ports[1]); }));
            // closeSignals is still in scope here, and the station was given
            // TCloseSignals::Asked() as its signal flag.
            std::raise(SIGINT);
        } else
            a.Remove();
        ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
        // Run returns 130 when the signal interrupts it and 2 when only the removed port fails.
        EXPECT_EQ(run.get(), signal ? 130 : 2);
        const auto rows = ByPort(station.Finished());
        ASSERT_EQ(rows.size(), 2u);
        if (signal) {
            for (const auto& port : ports) {
                EXPECT_EQ(rows.at(port).Reason, "FIRMWARE interrupted");
                EXPECT_EQ(rows.at(port).ExitCode, 130);
            }
            // Each port's outcome keeps the blocks written before the signal.
            for (const TStationEvent& e : output.Events) {
                if (e.Kind != TStationEventKind::Finished)
                    continue;
                ASSERT_TRUE(e.Result.has_value());
                ASSERT_EQ(e.Result->Transfers.size(), 1u) << e.Row.Port;
                EXPECT_TRUE(e.Result->Transfers[0].Interrupted) << e.Row.Port;
                EXPECT_GT(e.Result->Transfers[0].Blocks, 0) << e.Row.Port;
            }
        } else {
            EXPECT_EQ(rows.at(ports[0]).Result, "Error");
            // rfind with position 0 checks that the reason begins with "FIRMWARE "; the rest of
            // the text depends on how the removal was noticed.
            EXPECT_EQ(rows.at(ports[0]).Reason.rfind("FIRMWARE ", 0), 0u) << rows.at(ports[0]).Reason;
            EXPECT_EQ(rows.at(ports[0]).ExitCode, 2);
            EXPECT_EQ(rows.at(ports[1]).Result, "OK");
            ExpectUpdated(b, files);
        }
        EXPECT_EQ(FilesEndingWith(files.Dir.Path(), ".b79"), std::vector<std::string>{});
    }
}

// Ports come from a temporary directory listed through ListPorts, and listings counts each poll so
// the test can wait for whole poll cycles.
TEST(Station, WatchTakesEachPortThatAppearsAndAgainOnlyAfterItCameBack) {
    const TStationFiles files(600);
    const TTempDir dev;
    std::atomic<int> listings{0};
    TWatchSettings watch;
    // Polling and redrawing every 10 ms keeps the waits on listings short.
    watch.PollMs = 10;
    watch.RedrawMs = 10;
    watch.ListPorts = [&] {
        ++listings;
        std::vector<std::string> ports;
        for (const auto& name : ListComPorts(dev.Path()))
            ports.push_back(ComPortPath(name, dev.Path()));
        return ports;
    };
    const std::string there = dev / "ttyThere", plugged = dev / "ttyPlugged";
    TUpdateDevice present(Simulator(0, 0, there));
    TRecordedOutput output;
    TStation station(files.Job(), output, NoSignal, watch);
    // Watch is given an empty list and runs until Stop, so it runs on its own thread.
    auto run = std::async(std::launch::async, [&] { return station.Watch({}); });
    ASSERT_TRUE(Await([&] { return listings > 1; }));

    auto first = std::make_unique<TUpdateDevice>(Simulator(0, 0, plugged));
    ASSERT_TRUE(Await([&] { return output.Ends(plugged).size() == 1; }));
    ExpectUpdated(*first, files);
    // Still plugged: not taken again however often the list is read.
    const int seen = listings;
    ASSERT_TRUE(Await([&] { return listings > seen + 3; }));
    EXPECT_EQ(output.Count(TStationEventKind::Taken, plugged), 1u);

    first.reset(); // pulled, and the next converter plugged in its place once the list has shown it gone
    // The second device reuses the same path, so it is created only after two more polls, once the
    // watch has seen the path disappear; otherwise the watch would see the path as never having
    // gone.
    const int gone = listings;
    ASSERT_TRUE(Await([&] { return listings > gone + 1; }));
    const TUpdateDevice second(Simulator(0, 0, plugged));
    ASSERT_TRUE(Await([&] { return output.Ends(plugged).size() == 2; }));
    ExpectUpdated(second, files);

    // Stop ends Watch, which returns 0 after two successful updates.
    station.Stop();
    ASSERT_EQ(run.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(run.get(), 0);
    EXPECT_EQ(output.Count(TStationEventKind::Taken, there), 0u);
    EXPECT_EQ(output.SummaryLine, "2 OK");
}

TEST(Station, TakesADeviceOnceWhateverTheLinksToIt) {
    const TTempDir dev;
    std::filesystem::create_directories(dev / "serial/by-id");
    WriteFileBytes(dev / "ttyUSB0", "");
    WriteFileBytes(dev / "ttyUSB1", "");
    std::filesystem::create_symlink(dev / "ttyUSB0", dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0");
    std::filesystem::create_symlink(dev / "ttyUSB1", dev / "serial/by-id/usb-Maker_Adapter_B2-if00-port0");
    const std::vector<std::string> listed = {dev / "serial/by-id/usb-Maker_Adapter_A1-if00-port0",
                                             dev / "serial/by-id/usb-Maker_Adapter_B2-if00-port0",
                                             dev / "ttyUSB0", dev / "ttyUSB1", dev / "ttyGone"};
    std::vector<std::pair<std::string, std::string>> same;
    // Each link is folded into the target name listed after it, and the target takes the link's
    // place in the output; ttyGone does not exist, so it has nothing to fold into and is kept as
    // it is.
    EXPECT_EQ(DistinctDevices(listed, &same),
              (std::vector<std::string>{dev / "ttyUSB0", dev / "ttyUSB1", dev / "ttyGone"}));
    EXPECT_EQ(same, (std::vector<std::pair<std::string, std::string>>{{listed[0], dev / "ttyUSB0"},
                                                                      {listed[1], dev / "ttyUSB1"}}));
    same.clear();
    // When the link's target is not listed, the link itself is kept; the repeated link is simply
    // dropped.
    EXPECT_EQ(DistinctDevices({listed[0], dev / "ttyUSB1", listed[0]}, &same),
              (std::vector<std::string>{listed[0], dev / "ttyUSB1"}));
    EXPECT_TRUE(same.empty()); // a name given twice is no second name

#ifndef _WIN32
    // The watch's identity of a name: the same while the link and its device stay, another once the
    // link is made again (a simulator started anew), none for a link to nothing.
    const std::string link = dev / "ttyLink";
    // DeviceIdentity is empty while the target is missing, and differs after the link is recreated
    // even though the same path is written again.
    std::filesystem::create_symlink(dev / "ttyUSB0", link);
    const std::string before = DeviceIdentity(link);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(DeviceIdentity(link), before);
    std::filesystem::remove(dev / "ttyUSB0");
    EXPECT_EQ(DeviceIdentity(link), "");
    WriteFileBytes(dev / "ttyUSB0", "");
    const std::string stale = DeviceIdentity(link);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(dev / "ttyUSB0", link);
    EXPECT_NE(DeviceIdentity(link), stale);
#endif
}

namespace {

// An output that, at its first progress of a firmware write, replaces the firmware file and the image
// as a build or a copy would.
class TReplacingOutput : public TRecordedOutput {
public:
    explicit TReplacingOutput(const TStationFiles& files) : Files(files) {}
    // Records the event first, then replaces the files only once, and only on a Progress event on
    // the FIRMWARE line.
    void Event(const TStationEvent& event) override {
        TRecordedOutput::Event(event);
        if (Replaced || event.Kind != TStationEventKind::Progress || event.Row.Line != "FIRMWARE")
            return;
        // New contents are built with other arguments and written under temporary names, then
        // renamed over the firmware file and the project's bank.bin, so each file is swapped in
        // one step.
        WriteFileBytes(Files.Dir / "new.sim", Pattern(Files.FirmwareBytes.size(), 8));
        WriteFileBytes(Files.Dir / "new.bin", ImageSample(9));
        std::filesystem::rename(Files.Dir / "new.sim", Files.Firmware);
        std::filesystem::rename(Files.Dir / "new.bin", Files.Folder + "bank.bin");
        Replaced = true;
    }
    const TStationFiles& Files;
    bool Replaced = false;
};

// GiveUpSeconds 0 together with the short timings and link timings keeps these runs fast; the
// station writes its records as JSON lines to the given path.
TStationSetup ShortSetup(const TStationFiles& files, const std::string& records) {
    TStationSetup setup;
    setup.FirmwareFile = files.Firmware;
    setup.ProjectFolder = files.Folder;
    setup.GiveUpSeconds = 0;
    setup.Timings = ShortTimings();
    setup.SetUpWorker = ShortenLinkTimings;
    setup.RecordsFile = records;
    return setup;
}

} // namespace

// The files are taken once when the station starts, for every port: replaced meanwhile, they change
// neither what the converters get nor what the record names.
// Ports behind a network server: one device for each host and port whatever the scheme, named by
// host and port in the table, described as their server, never taken by the watch.
TEST(Station, NetworkPortsAreOneDeviceAServerAndNeverAppear) {
    std::vector<std::pair<std::string, std::string>> same;
    EXPECT_EQ(DistinctDevices({"rfc2217://Cabinet:4001", "socket://cabinet:4001", "rfc2217://cabinet:4002",
                               "rfc2217://[::1]:4001", "rfc2217://[::1]:4001"},
                              &same),
              (std::vector<std::string>{"rfc2217://Cabinet:4001", "rfc2217://cabinet:4002",
                                        "rfc2217://[::1]:4001"}));
    EXPECT_EQ(same, (std::vector<std::pair<std::string, std::string>>{
                        {"socket://cabinet:4001", "rfc2217://Cabinet:4001"}}));
    const struct {
        const char* Port;
        const char* ShortName;
        const char* Adapter;
    } cases[] = {
        {"rfc2217://cabinet:4001", "cabinet:4001", "RFC 2217 server cabinet:4001"},
        {"socket://[fe80::1]:23", "[fe80::1]:23", "raw TCP server [fe80::1]:23"},
    };
    for (const auto& c : cases) {
        // The short name is the host and port, with IPv6 hosts kept in brackets.
        EXPECT_EQ(PortShortName(c.Port), c.ShortName);
        EXPECT_EQ(AdapterColumn(DescribePortAdapter(c.Port)), c.Adapter);
    }
    // The identity function always returns an empty string; Take returns only local paths, so a
    // network port is never handed out even when it appears in the listing.
    TPortWatch watch({}, {}, [](const std::string&) { return std::string(); });
    EXPECT_EQ(watch.Take({"rfc2217://cabinet:4001"}, {}), std::vector<std::string>{});
    EXPECT_EQ(watch.Take({}, {}), std::vector<std::string>{});
    EXPECT_EQ(watch.Take({"rfc2217://cabinet:4001", "/dev/ttyNew"}, {}),
              std::vector<std::string>{"/dev/ttyNew"});
}

TEST(Station, EveryPortGetsTheFilesAsTheyWereWhenTheStationStarted) {
    // At 115200 bit/s this write lasts long enough for TReplacingOutput to replace the files while
    // it is still running.
    const TStationFiles files(8 * 1024); // long enough at 115200 bit/s to be replaced mid-way
    const TTempDir temp;
    const TScratchFolder scratch(temp);
    TUpdateDevice a(Simulator(115200)), b(Simulator(115200));
    const std::string records = files.Dir / "records.jsonl";
    TReplacingOutput output(files);
    {
        TStationStart start = MakeStation(ShortSetup(files, records), output, NoSignal);
        // MakeStation either returns a station or an empty pointer together with a Refusal text,
        // which is printed if the assertion fails.
        ASSERT_TRUE(start.Station) << start.Refusal;
        EXPECT_EQ(start.Station->Run({a.Path(), b.Path()}), 0);
        // While the station exists, its copies of the files live in the scratch folder.
        EXPECT_FALSE(scratch.Entries().empty()) << "the files are taken while the station lives";
    }
    // The files were replaced during the run, yet both devices still match the original
    // TStationFiles contents.
    EXPECT_TRUE(output.Replaced);
    ExpectUpdated(a, files);
    ExpectUpdated(b, files);
    std::istringstream lines(ReadFileBytes(records));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        auto record = TJsonFlat::Parse(line);
        // Record values are raw JSON text, so strings include their quotes; the hash must be that
        // of the original firmware, not the replacement.
        EXPECT_EQ(record["firmware.sha256"], "\"" + Sha256Hex(files.FirmwareBytes) + "\"") << line;
        EXPECT_EQ(record["image.parameters.can-frame"], "\"2.0A\"") << line;
        // substr(1, 10) skips the opening quote and compares the first ten hex digits of the
        // image.
        EXPECT_EQ(record["image.hex"].substr(1, 10), "0400000005") << line;
    }
    // One record per port.
    EXPECT_EQ(count, 2);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{}) << "and removed with it";
}

// The output is called outside the station's lock: an output that waits for another thread (a
// window's) which calls into the station meanwhile does not deadlock it. Each finished event keeps
// its port's result after the port has gone.
TEST(Station, AnOutputThatWaitsForACallIntoTheStationDoesNotDeadlockIt) {
    const TStationFiles files(600);
    TUpdateDevice device;
    const TTempDir dev;
    const std::string missing = dev / "ttyMissing";
    // On each of its first three events, this output starts another thread that calls
    // Station->Finished() and waits up to five seconds for it; if the station held its lock while
    // calling the output, that call would block and Deadlocked would be set.
    class TWaitingOutput : public TRecordedOutput {
    public:
        void Event(const TStationEvent& event) override {
            TRecordedOutput::Event(event);
            if (Calls >= 3 || !Station)
                return;
            ++Calls;
            auto call = std::async(std::launch::async, [this] { return Station->Finished().size(); });
            if (call.wait_for(5s) != std::future_status::ready)
                Deadlocked = true;
        }
        TStation* Station = nullptr;
        int Calls = 0;
        std::atomic<bool> Deadlocked{false};
    } output;
    std::vector<TStationEvent> kept;
    {
        TStation station(files.Job(), output, NoSignal);
        output.Station = &station;
        // ttyMissing was never created, so that port fails and Run returns 1.
        EXPECT_EQ(station.Run({device.Path(), missing}), 1);
        // The pointer is cleared before the station is destroyed, so no later event calls into a
        // dead station.
        output.Station = nullptr;
        kept = output.Events;
    }
    EXPECT_EQ(output.Calls, 3);
    EXPECT_FALSE(output.Deadlocked);
    std::map<std::string, TPortResult> results;
    for (const TStationEvent& e : kept)
        if (e.Kind == TStationEventKind::Finished && e.Result)
            results[e.Row.Port] = *e.Result;
    ASSERT_EQ(results.size(), 2u);
    // The working port's result lists four transfers for the default job, and the results are
    // still read from events copied after the station is gone.
    EXPECT_EQ(results.at(device.Path()).Transfers.size(), 4u);
    EXPECT_EQ(results.at(device.Path()).Row.Result, "OK");
    EXPECT_EQ(results.at(missing).End, TSequenceEnd::DeviceNotFound);
    EXPECT_EQ(results.at(missing).Row.Reason, "INIT Device Not Found: does not exist");
}

TEST(StationSetup, OptionWordsInAnyOrderEachOnce) {
    const struct {
        const char* Text;
        bool Ok;
        // Expected values of FirmwareWrite, FirmwareRead, ProjectWrite and ProjectRead, in that
        // order; they are checked only when parsing succeeds.
        std::array<bool, 4> Flags; // FW FR PW PR
        std::string Why;
    } cases[] = {
        {"FW,FR,PW,PR", true, {true, true, true, true}, ""},
        {"PW,FR,FW,PR", true, {true, true, true, true}, ""},
        {"fw,NO,pw,no", true, {true, false, true, false}, ""},
        {"PW", true, {false, false, true, false}, ""},
        {"FW,FR,PW,RP",
         false,
         {},
         "--options FW,FR,PW,RP: unknown word 'RP' (the words are FW, FR, PW, PR and NO)"},
        {"FX,FR,PW,PR",
         false,
         {},
         "--options FX,FR,PW,PR: unknown word 'FX' (the words are FW, FR, PW, PR and NO)"},
        {"FW,FR,fw,PR", false, {}, "--options FW,FR,fw,PR: 'fw' is given twice"},
        {"FW,,PW", false, {}, "--options FW,,PW: an empty word (the words are FW, FR, PW, PR and NO)"},
        {"FW,PW,", false, {}, "--options FW,PW,: an empty word (the words are FW, FR, PW, PR and NO)"},
        {"FR,PW", false, {}, "--options FR,PW: FR reads the firmware back only together with FW"},
        {"FW,PR", false, {}, "--options FW,PR: PR reads the image back only together with PW"},
    };
    // Words are matched without regard to case and by position, and NO leaves a position off; NO
    // may appear more than once, but any other word given twice is refused.
    for (const auto& c : cases) {
        TUpdaterRequest r;
        r.FirmwareFile = "fw.sim";
        std::string why;
        EXPECT_EQ(ParseStationOptions(c.Text, r, why), c.Ok) << c.Text;
        EXPECT_EQ(why, c.Why) << c.Text;
        // Parsing only sets the four flags; FirmwareFile keeps the value set before the call.
        EXPECT_EQ(r.FirmwareFile, "fw.sim") << c.Text;
        if (c.Ok) {
            EXPECT_EQ((std::array<bool, 4>{r.FirmwareWrite, r.FirmwareRead, r.ProjectWrite, r.ProjectRead}),
                      c.Flags)
                << c.Text;
        }
    }
}

// With a labelled plan and labels scanned, a port taken before its label waits for it ("waiting
// for a label"), the label picks its row, and the row's image goes through a scratch folder of the
// port's own that is gone afterwards; a close signal ends the wait, nothing written.
TEST(StationPlan, APortWaitsForItsLabelAndTheLabelPicksTheRow) {
    const TStationFiles files(600);
    const TTempDir temp;
    const TScratchFolder scratch(temp);
    const std::string records = files.Dir / "records.jsonl", plan = files.Dir / "plan.csv";
    // A semicolon-separated plan with two rows, A and B, each with its own ip value.
    WriteFileBytes(plan, "label;ip\nA;192.168.10.77\nB;192.168.10.78\n");
    TStationSetup setup = ShortSetup(files, records);
    setup.Options = "PW,PR";
    setup.PlanFile = plan;
    setup.Labels = std::make_shared<TLabelQueue>();
    TUpdateDevice a, b;
    {
        TRecordedOutput output;
        TStationStart start = MakeStation(setup, output, NoSignal);
        ASSERT_TRUE(start.Station) << start.Refusal;
        auto run = std::async(std::launch::async, [&] { return start.Station->Run({a.Path(), b.Path()}); });
        // Labels are crossed, so port a gets row B and port b gets row A; each label is pushed
        // only after its port shows the waiting text on the INIT line.
        for (const auto& portAndLabel : {std::pair{a.Path(), "B"}, std::pair{b.Path(), "A"}}) {
            const std::string port = portAndLabel.first;
            ASSERT_TRUE(Await([&] { return output.Showed(port, "INIT", WaitingForLabelText); }, 30s)) << port;
            setup.Labels->Push(portAndLabel.second);
        }
        EXPECT_EQ(run.get(), 0) << output.SummaryLine;
        // The summary adds the plan count: both rows done, none claimed, none free.
        EXPECT_EQ(output.SummaryLine, "2 OK, plan: 2 of 2 rows done, 0 claimed, 0 free");
        EXPECT_EQ(output.Ends(a.Path()).at(0).Address, "192.168.10.78");
    }
    // Each device's image carries the address from the row its label picked, so a and b hold
    // different bytes at this offset.
    EXPECT_EQ(a.Memory(ImageAddress + 6, 4), "\xC0\xA8\x0A\x4E");
    EXPECT_EQ(b.Memory(ImageAddress + 6, 4), "\xC0\xA8\x0A\x4D");
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{});

    // A second station built from the same setup gets its own signal flag; setting it to SIGINT
    // while the port waits for a label makes Run return 130 without any frame being written to the
    // device.
    std::atomic<int> signal{0};
    TUpdateDevice c;
    TRecordedOutput output;
    TStationStart start = MakeStation(setup, output, signal);
    ASSERT_TRUE(start.Station) << start.Refusal;
    auto run = std::async(std::launch::async, [&] { return start.Station->Run({c.Path()}); });
    ASSERT_TRUE(Await([&] { return output.Showed(c.Path(), "INIT", WaitingForLabelText); }, 30s));
    signal = SIGINT;
    EXPECT_EQ(run.get(), 130);
    EXPECT_EQ(output.Ends(c.Path()).at(0).Reason, "INIT interrupted while waiting for a label");
    EXPECT_EQ(c.WriteFrames(), 0u);
}
