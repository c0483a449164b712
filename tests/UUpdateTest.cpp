/*
 * Drives the update window through its Qt event loop: each test builds a TFUpdate from command
 * words, shows it, and processes events until the sequence behind it reports an end or its tick
 * timer stops. Then it reads back labels, text colours, tool tips, the progress bar and the
 * accessible texts a screen reader gets. Most tests run against a simulated converter
 * (TUpdateDevice) reached by its path, one through a ser2net server. Every test sets
 * OnWorkerCreated before show() and before any events are processed, so the hook is in place for
 * the worker the sequence makes.
 */
#include "updater/windows/UUpdate.h"

#include "common/windows/MessageBox.h"
#include "tests/support/Await.h"
#include "tests/support/Bytes.h"
#include "tests/support/Ser2netPosix.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateDevice.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

// Processes events until done() holds, at most the bound.
bool ProcessUntil(const std::function<bool()>& done) {
    // Events are processed inside the poll, so the window's timers and queued signals fire while
    // the test waits; that is what moves the sequence forward here. The wait is bounded at 30 s
    // and checked every 2 ms.
    return Await(
        [&] {
            // done() is checked before processing, so a condition that already holds returns
            // without another round of events.
            if (done())
                return true;
            QCoreApplication::processEvents();
            return false;
        },
        std::chrono::seconds(30), std::chrono::milliseconds(2));
}

// WindowText is the palette role a label draws its text in, so the colours set by ShowStatus are
// read back from it.
QColor TextColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

void ExpectLine(const QLabel* label, const char* text, QColor colour) {
    EXPECT_EQ(label->text().toStdString(), text) << label->objectName().toStdString();
    // Colours are compared by name(), a "#rrggbb" string, so alpha is ignored and a failure prints
    // a readable value.
    EXPECT_EQ(TextColour(label).name().toStdString(), colour.name().toStdString())
        << label->objectName().toStdString() << " " << text;
}

} // namespace

// With no arguments the window shows the manual button panel, arms no timer, asks for no end and
// has no worker, and the recorder shows that no message box was raised.
TEST(UUpdate, EmptyWindowWithoutArguments) {
    TMessageRecorder messages;
    TFUpdate window({});
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle().toStdString(), "ZA50321 Serial Update");
    EXPECT_EQ(window.size(), QSize(442, 237));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.Panel_Button->isVisible());
    EXPECT_FALSE(window.Panel_Auto->isVisible());
    EXPECT_FALSE(window.Button2->isVisible());
    EXPECT_EQ(window.Button2->text().toStdString(), "Init");
    EXPECT_FALSE(window.T_Avvio_Auto->isActive());
    EXPECT_FALSE(window.T_Auto->isActive());
    EXPECT_FALSE(window.EndRequested());
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(window.UpdateSequence().Worker(), nullptr);
}

TEST(UUpdate, AutomaticWindowWaitsForItsStart) {
    // The seven words are the port, the four action words, the firmware file and the project
    // folder, in the order the sequence tests pass to ParseUpdateArguments.
    TFUpdate window({"/dev/ttyUSB0", "FW", "NO", "NO", "NO", "/M/vod50321.sim", "/P/bin/"});
    window.show();
    EXPECT_EQ(window.size(), QSize(402, 162));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_TRUE(window.Panel_Auto->isVisible());
    EXPECT_FALSE(window.Panel_Button->isVisible());
    EXPECT_EQ(window.windowTitle().toStdString(), "ZA50321 Serial Update");
    const struct {
        QLabel* Label;
        const char* Text;
    } texts[] = {{window.Label4, "INIT :"},         {window.LInit, "Waiting..."},
                 {window.Label6, "FIRMWARE :"},     {window.LFirm, "Waiting..."},
                 {window.Label8, "PROJECT :"},      {window.LProj, "Waiting..."},
                 {window.StaticText1, "Ver. 1.100"}};
    for (const auto& t : texts)
        EXPECT_EQ(t.Label->text().toStdString(), t.Text);
    EXPECT_EQ(window.GPB->minimum(), 0);
    EXPECT_EQ(window.GPB->maximum(), 100);
    EXPECT_EQ(window.GPB->value(), 0);
    // Once shown, only the one-shot 300 ms start timer runs; the 100 ms tick timer is idle and no
    // worker exists yet.
    EXPECT_TRUE(window.T_Avvio_Auto->isActive());
    EXPECT_TRUE(window.T_Avvio_Auto->isSingleShot());
    EXPECT_EQ(window.T_Avvio_Auto->interval(), 300);
    EXPECT_FALSE(window.T_Auto->isActive());
    EXPECT_EQ(window.T_Auto->interval(), 100);
    EXPECT_EQ(window.UpdateSequence().Worker(), nullptr);
    EXPECT_EQ(window.Arguments().PortName, "/dev/ttyUSB0");
}

TEST(UUpdate, NothingToDoShowsTheMessageAndEnds) {
    // Three command lines with nothing to write: the port alone, all four actions "NO", and only
    // the read words FR and PR with a Windows device-namespace port name. Reads alone do not count
    // as work.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"COM3"}, std::vector<std::string>{"COM3", "NO", "NO", "NO", "NO"},
          std::vector<std::string>{"\\\\.\\COM3", "NO", "FR", "NO", "PR", "f", "d/"}}) {
        TMessageRecorder messages;
        // The program still returns 0, showing the message once and with no icon.
        EXPECT_EQ(RunUpdaterProgram(args), 0);
        ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Error!!! No update must do into device."});
        EXPECT_EQ(messages.Messages()[0].Icon, TMessageIcon::None);

        // Built with the same words, the window asks for its end at once and never arms the start
        // timer.
        TFUpdate window(args);
        EXPECT_TRUE(window.EndRequested());
        EXPECT_FALSE(window.T_Avvio_Auto->isActive());
        EXPECT_EQ(window.UpdateSequence().Worker(), nullptr);
    }
}

TEST(UUpdate, ShowStatusSetsTextsAndColours) {
    TFUpdate window({"/dev/ttyUSB0", "FW"});
    const QColor normal = TextColour(window.LInit);
    // The arguments are the init, firmware and project codes; (1, 3, 7) shows OK in bright green,
    // a write in progress in dark green and a missing project file in red.
    window.ShowStatus(1, 3, 7);
    ExpectLine(window.LInit, "OK", QColor(0, 255, 0));
    ExpectLine(window.LFirm, "Write in Progress...", QColor(0, 128, 0));
    ExpectLine(window.LProj, "File Project not found", QColor(255, 0, 0));
    window.ShowStatus(2, 0, 4);
    ExpectLine(window.LInit, "Device Not Found", QColor(255, 0, 0));
    ExpectLine(window.LFirm, "Not Used", QColor(128, 128, 128));
    ExpectLine(window.LProj, "Read in Progress...", QColor(0, 0, 255));
    // A code the line does not have leaves the label as it is.
    window.ShowStatus(3, 1, 1);
    ExpectLine(window.LInit, "Device Not Found", QColor(255, 0, 0));
    ExpectLine(window.LFirm, "Waiting...", QColor(0, 0, 0));
    EXPECT_TRUE(normal.isValid());
}

TEST(UUpdate, RunsTheSequenceAgainstADevice) {
    TTempDir dir;
    const std::string firmware = dir / "vod50321.sim";
    std::string bytes(700, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13 + 5);
    WriteFileBytes(firmware, bytes);
    TUpdateDevice device;
    // The image is missing: the tick still runs once after the sequence and leaves the bar full.
    TFUpdate window({device.Path(), "FW", "FR", "PW", "PR", firmware, dir.Path() + "/"}, ShortTimings());
    window.UpdateSequence().OnWorkerCreated = [](Tarm_SER& worker) { ShortenLinkTimings(worker); };
    window.show();
    // The sequence's end is awaited first, then the tick timer's stop, since the bar is only full
    // after the tick's last run.
    ASSERT_TRUE(ProcessUntil([&] { return window.UpdateSequence().End != TSequenceEnd::NotRun; }));
    ASSERT_TRUE(ProcessUntil([&] { return !window.T_Auto->isActive(); }));
    EXPECT_FALSE(window.T_Avvio_Auto->isActive());
    ExpectLine(window.LInit, "OK", QColor(0, 255, 0));
    ExpectLine(window.LFirm, "OK", QColor(0, 255, 0));
    ExpectLine(window.LProj, "File Project not found", QColor(255, 0, 0));
    EXPECT_EQ(window.GPB->value(), 100);
    // A reset is requested because the firmware was written, even though the project image was not
    // found.
    EXPECT_TRUE(window.UpdateSequence().ResetRequested);
    // All 700 bytes must be in the firmware region from its first address.
    EXPECT_EQ(device.Memory(FirmwareRegionFirst, 700), bytes);
    EXPECT_TRUE(window.isVisible()); // stays open until the user closes it
}

// A screen reader reads each status line as its caption and current text, and the bar's value.
TEST(UUpdate, AccessibleStatusLinesAndProgressDuringAndAfterASequence) {
    TTempDir dir;
    const std::string firmware = dir / "vod50321.sim";
    WriteFileBytes(firmware, std::string(700, 'f'));
    TUpdateDevice device;
    TFUpdate window({device.Path(), "FW", "NO", "PW", "NO", firmware, dir.Path() + "/"}, ShortTimings());
    window.UpdateSequence().OnWorkerCreated = [](Tarm_SER& worker) { ShortenLinkTimings(worker); };
    const auto read = [](QWidget* w) {
        // The accessible name joins the caption and the line's text, as "INIT : Waiting...".
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name).toStdString();
    };
    const auto value = [&] {
        return QAccessible::queryAccessibleInterface(window.GPB)->valueInterface()->currentValue().toInt();
    };
    EXPECT_EQ("INIT : Waiting...", read(window.LInit));
    // What a reader finds while the sequence runs, sampled from inside its event processing.
    std::vector<std::string> firmwareLines;
    bool midway = false;
    QTimer sampler;
    // The sampler fires every millisecond while ProcessUntil runs events, so it sees the texts
    // shown between the sequence's steps; a firmware text is kept only when it differs from the
    // last one kept.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (firmwareLines.empty() || firmwareLines.back() != read(window.LFirm))
            firmwareLines.push_back(read(window.LFirm));
        // midway holds once any sample sees a value strictly between 0 and 100, so progress is
        // shown during the transfer and not only at its ends.
        midway = midway || (value() > 0 && value() < 100);
    });
    sampler.start(1);
    window.show();
    ASSERT_TRUE(ProcessUntil([&] { return window.UpdateSequence().End != TSequenceEnd::NotRun; }));
    sampler.stop();
    EXPECT_NE(std::find(firmwareLines.begin(), firmwareLines.end(), "FIRMWARE : Write in Progress..."),
              firmwareLines.end());
    EXPECT_TRUE(midway);
    EXPECT_EQ("INIT : OK", read(window.LInit));
    EXPECT_EQ("FIRMWARE : OK", read(window.LFirm));
    EXPECT_EQ("PROJECT : File Project not found", read(window.LProj));
    // The bar is read only after the tick timer stops, since its last run is what fills it.
    ASSERT_TRUE(ProcessUntil([&] { return !window.T_Auto->isActive(); }));
    EXPECT_EQ(100, value());
}

TEST(UUpdate, DeviceNotFoundStopsAtInitAfterTheWholeInitWait) {
    TTempDir dir;
    // The program's own timings: the converter's init time is waited out even when the port did
    // not open.
    const TUpdateTimings timings;
    TFUpdate window({dir / "no-such-device", "FW", "NO", "PW", "NO", dir / "f", dir.Path() + "/"}, timings);
    std::chrono::steady_clock::time_point started;
    // The clock starts when the worker is made, so the elapsed time checked below spans the whole
    // init wait.
    window.UpdateSequence().OnWorkerCreated = [&](Tarm_SER&) { started = std::chrono::steady_clock::now(); };
    window.show();
    ASSERT_TRUE(ProcessUntil([&] { return window.UpdateSequence().End != TSequenceEnd::NotRun; }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(timings.InitWaitMs));
    ExpectLine(window.LInit, "Device Not Found", QColor(255, 0, 0));
    // The tool tip carries the reason the port was not found.
    EXPECT_EQ(window.LInit->toolTip().toStdString(), "does not exist");
    ExpectLine(window.LFirm, "Waiting...", QColor(0, 0, 0));
    ExpectLine(window.LProj, "Waiting...", QColor(0, 0, 0));
    // A converter that was never found gets no reset request.
    EXPECT_FALSE(window.UpdateSequence().ResetRequested);
}

// The window on a converter behind ser2net (rfc2217://): the update as on a local port; a server
// that refuses the connection is "Device Not Found" with the server and why as the tool tip.
TEST(UUpdate, RunsTheSequenceThroughANetworkServer) {
    // Ser2net holds the program's path; without it the test is skipped rather than failed.
    if (!PathExists(Ser2net))
        GTEST_SKIP() << Ser2net << " is not installed (Debian's ser2net package)";
    TTempDir dir;
    const std::string firmware = dir / "vod50321.sim";
    const std::string bytes = Pattern(700, 9);
    WriteFileBytes(firmware, bytes);
    TUpdateDevice device;
    TSer2net server(dir, device.Path(), true);
    ASSERT_TRUE(server.Ready()) << "ser2net did not listen";
    // Nothing listens on an unused loopback port, so connecting to it is refused; that gives the
    // second case.
    const std::string refused = "127.0.0.1:" + std::to_string(TLoopbackServer::UnusedPort());
    const struct {
        std::string Device;
        const char* Init;
        std::string ToolTip;
    } cases[] = {
        {"rfc2217://127.0.0.1:" + std::to_string(server.Port), "OK", ""},
        {"rfc2217://" + refused, "Device Not Found",
         "does not answer: cannot connect to " + refused + ": Connection refused"},
    };
    // Each case builds its own window. The refused case writes nothing, so after the loop the
    // memory holds the first case's write.
    for (const auto& c : cases) {
        TFUpdate window({c.Device, "FW", "FR", "NO", "NO", firmware, dir.Path() + "/"}, ShortTimings());
        window.UpdateSequence().OnWorkerCreated = [](Tarm_SER& worker) { ShortenLinkTimings(worker); };
        window.show();
        ASSERT_TRUE(ProcessUntil([&] { return window.UpdateSequence().End != TSequenceEnd::NotRun; }));
        EXPECT_EQ(window.LInit->text().toStdString(), c.Init) << c.Device;
        EXPECT_EQ(window.LInit->toolTip().toStdString(), c.ToolTip) << c.Device;
    }
    EXPECT_EQ(device.Memory(FirmwareRegionFirst, 700), bytes);
}

TEST(UUpdate, ClosingTheWindowGivesUpATransferThatNeverEnds) {
    TTempDir dir;
    const std::string firmware = dir / "vod50321.sim";
    WriteFileBytes(firmware, std::string(300, '\x5a'));
    TSimulatorOptions silent = FastSimulator();
    // The converter answers once and then goes silent, so the firmware write never ends by itself.
    silent.SilentAfter = 1;
    TUpdateDevice device(silent);
    TFUpdate window({device.Path(), "FW", "FR", "NO", "NO", firmware, dir.Path() + "/"}, ShortTimings());
    window.UpdateSequence().OnWorkerCreated = [](Tarm_SER& worker) { ShortenLinkTimings(worker); };
    window.show();
    // Close as soon as the write is seen running.
    QTimer closer;
    // The closer checks every 5 ms, so the close comes while the worker waits on the silent
    // converter.
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (window.LFirm->text() == "Write in Progress...") {
            closer.stop();
            window.close();
        }
    });
    closer.start();
    ASSERT_TRUE(ProcessUntil([&] { return window.UpdateSequence().End != TSequenceEnd::NotRun; }));
    // Closing mid-transfer ends the sequence as Abandoned, releases its worker, hides the window
    // and leaves no sequence running.
    EXPECT_EQ(window.UpdateSequence().End, TSequenceEnd::Abandoned);
    EXPECT_EQ(window.UpdateSequence().Worker(), nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.SequenceRunning());
}
