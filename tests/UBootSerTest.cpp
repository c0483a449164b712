/*
 * Tests the serial update wizard end to end. Each test links a pseudo-terminal into a temporary
 * device folder and shows the modal wizard. It then drives the wizard's buttons and check boxes
 * from inside the modal callback and afterwards checks the recorded message boxes and the file
 * written by a shell script placed at the updater's path. The fixture points the wizard's static
 * device, user-port and remote-port locations and its give-up time into the temporary directory in
 * SetUp, and restores them in TearDown. The pages advance in order: LbButton1 connects the chosen
 * port, LbButton2 moves to the options panel and LbButton4 starts the updater.
 */
#include "configurator/windows/UBootSer.h"
#include "common/UniqueFd.h"
#include "common/windows/MessageBox.h"
#include "configurator/ProjectPaths.h"
#include "configurator/windows/ConfiguratorWindows.h"
#include "configurator/windows/UVelmoreFirmWare.h"
#include "serial/ComPortProbe.h"
#include "serial/CommPort.h"
#include "tests/support/LoopbackServerPosix.h"

#include "tests/support/PseudoTerminalPairPosix.h"
#include "tests/support/QtHelpers.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pseudo-terminal whose slave side is linked into a device folder as name.
struct TVirtualPort : TPseudoTerminalPair {
    // The base constructor opens the pseudo-terminal first, then its slave path is linked as
    // folder/name so the wizard finds it when it scans that folder; a failed link throws, so no
    // test runs without its port.
    TVirtualPort(const std::string& folder, const std::string& name) {
        if (::symlink(SlavePath.c_str(), (folder + "/" + name).c_str()) != 0)
            throw std::runtime_error("cannot link the pseudo-terminal");
    }
};

// This test program as the port doctor names it.
std::string Holder() {
    // Takes the process name from /proc/self/comm, cut at its newline, and adds the pid, giving
    // the same "held by" text the port diagnostics print; a process named tests with pid 42 gives
    // "tests (pid 42)".
    return ReadFileBytes("/proc/self/comm").substr(0, ReadFileBytes("/proc/self/comm").find('\n')) +
           " (pid " + std::to_string(::getpid()) + ")";
}

class Wizard : public ::testing::Test {
protected:
    void SetUp() override {
        // "Prog Folder" holds a space on purpose, so every path handed to the updater has to
        // survive quoting.
        ASSERT_EQ(::mkdir((Dir / "dev").c_str(), 0777), 0);
        ASSERT_EQ(::mkdir((Dir / "Prog Folder").c_str(), 0777), 0);
        ExeFolder = Dir / "Prog Folder";
        // These are static members shared by every wizard, so TearDown must put them back or the
        // next test would scan this test's folders.
        TFBootSer::DeviceFolder = Dir / "dev";
        // Neither the ports folder nor the remote-ports file is created here; only the tests that
        // need them create them.
        TFBootSer::UserPortFolder = Dir / "ports";
        TFBootSer::RemotePorts = Dir / "remote-ports";
        // A long give-up time lets the updater script always finish before the wizard stops
        // waiting; the give-up test lowers it to 300 ms.
        TFBootSer::GiveUpMs = 20000;
        // The expected updater, MASTER and PROJECTS paths all sit under ExeFolder because the
        // windows object is built with a program path inside it.
        Windows = std::make_unique<TConfiguratorWindows>(ExeFolder + "/Velmora_RAZ2Idi");
        // This runs after the windows object exists, and the expected arguments find this project
        // folder at ExeFolder/PROJECTS/Plant 1.
        ASSERT_EQ(::mkdir((ProjectsDir + "/Plant 1").c_str(), 0777), 0);
        ProjectName = "/Plant 1";
        ProjectDir = ProjectsDir + ProjectName;
        // Called only once ProjectDir is set; the last updater argument is this project's bin/
        // folder.
        SetProjectPaths();
    }
    // The windows object goes first, then the static locations return to /dev, the user port
    // folder and no remote ports.
    void TearDown() override {
        Windows.reset();
        TFBootSer::DeviceFolder = "/dev";
        TFBootSer::UserPortFolder = ::UserPortFolder();
        TFBootSer::RemotePorts.clear();
    }

    // A stand-in updater that records the arguments it received, one a line, after sleeping.
    void InstallStandIn(int sleepSeconds = 0) {
        // The wizard starts the updater by this exact name; without the script the missing-updater
        // message appears instead.
        const std::string path = ExeFolder + "/Ser_50321_Update";
        std::ostringstream script;
        script << "#!/bin/sh\n";
        if (sleepSeconds)
            script << "sleep " << sleepSeconds << "\n";
        // Each argument goes on its own line of args.txt and "---" closes a run, so an argument
        // with spaces stays on one line and two runs can be told apart.
        script << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"" << ArgsFile() << "\"\n"
               << "echo --- >> \"" << ArgsFile() << "\"\n";
        WriteFileBytes(path, script.str());
        // Without the execute bit the start would fail like a missing updater.
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    std::string ArgsFile() const { return Dir / "args.txt"; }

    // Shows the wizard, runs the steps inside it, and closes it.
    void InWizard(std::function<void()> steps) {
        // The callback is registered before exec blocks in the modal loop. The steps run while the
        // dialog is shown, and done(2) then ends the loop; an ASSERT failing in steps only returns
        // from that lambda, so the dialog still closes.
        WhenModalShows([steps](QWidget*) {
            steps();
            FBootSer->done(2);
        });
        FBootSer->exec();
    }

    // Declared first, so the temporary directory exists before the other members and outlives
    // them.
    TTempDir Dir;
    std::string ExeFolder;
    // Message boxes raised during a test are read back from here; an empty list means the wizard
    // reported nothing.
    TMessageRecorder Messages;
    std::unique_ptr<TConfiguratorWindows> Windows;
};

} // namespace

// The four option words follow the check boxes in order: CB_Firm gives FW, CB_RFirm FR, CB_Proj
// PW, CB_RProj PR, and each unchecked box gives NO.
TEST_F(Wizard, ExecutePassesTheSevenArgumentsExactly) {
    TVirtualPort port(Dir / "dev", "ttyZE3");
    InstallStandIn();
    std::string parameters;
    InWizard([&] {
        // The combo names a device-folder port by its bare name, yet the updater receives the full
        // path.
        EXPECT_EQ(FBootSer->CB_Com->currentText().toStdString(), "ttyZE3");
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        // Next shows the options panel and hides the first page's Label1.
        EXPECT_TRUE(FBootSer->Panel1->isVisible());
        EXPECT_FALSE(FBootSer->Label1->isVisible());
        FBootSer->CB_RProj->setChecked(false);
        parameters = FBootSer->UpdaterParameters();
        FBootSer->LbButton4->click();
    });
    EXPECT_TRUE(Messages.Messages().empty());
    const std::string dev = Dir / "dev/ttyZE3";
    // Both paths are double-quoted in the string because "Prog Folder" and "Plant 1" contain
    // spaces. The script records each unquoted on one line, so each reached it as a single
    // argument.
    EXPECT_EQ(parameters, dev + " FW FR PW NO \"" + ExeFolder + "/MASTER/vod50321.sim\" \"" + ExeFolder +
                              "/PROJECTS/Plant 1/bin/\"");
    EXPECT_EQ(ReadFileBytes(ArgsFile()), dev + "\nFW\nFR\nPW\nNO\n" + ExeFolder + "/MASTER/vod50321.sim\n" +
                                             ExeFolder + "/PROJECTS/Plant 1/bin/\n---\n");
}

TEST_F(Wizard, APortInTheUserPortFolderIsListedAndUsedByItsFullPath) {
    ASSERT_EQ(::mkdir((Dir / "ports").c_str(), 0700), 0);
    TVirtualPort devPort(Dir / "dev", "ttyUSB0");
    TVirtualPort userPort(Dir / "ports", "ttyZE50321");
    InstallStandIn();
    const std::string linked = Dir / "ports/ttyZE50321";
    InWizard([&] {
        // Device-folder ports come first by bare name, then user-folder ports by full path.
        ASSERT_EQ(FBootSer->CB_Com->count(), 2);
        EXPECT_EQ(FBootSer->CB_Com->itemText(0).toStdString(), "ttyUSB0");
        EXPECT_EQ(FBootSer->CB_Com->itemText(1).toStdString(), linked);
        FBootSer->CB_Com->setCurrentIndex(1);
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        FBootSer->LbButton4->click();
    });
    EXPECT_TRUE(Messages.Messages().empty());
    // No box was touched, so all four default options are on: FW FR PW PR.
    EXPECT_EQ(ReadFileBytes(ArgsFile()), linked + "\nFW\nFR\nPW\nPR\n" + ExeFolder +
                                             "/MASTER/vod50321.sim\n" + ExeFolder +
                                             "/PROJECTS/Plant 1/bin/\n---\n");
}

// Remote ports after the local ones, by their names; the updater gets the URL. One whose server
// refuses the connection is refused with the doctor's words.
TEST_F(Wizard, RemotePortsAreListedByNameAndUsedByTheirUrl) {
    TVirtualPort devPort(Dir / "dev", "ttyUSB0");
    TLoopbackServer server;
    const std::string url = "socket://" + server.Endpoint();
    // A port on which nothing listens, so the connect attempt is refused.
    const std::string refused = "127.0.0.1:" + std::to_string(TLoopbackServer::UnusedPort());
    // Each line of the remote-ports file is a name, a space and a URL.
    WriteFileBytes(Dir / "remote-ports", "cabinet-1 " + url + "\ncabinet-2 socket://" + refused + "\n");
    InstallStandIn();
    InWizard([&] {
        ASSERT_EQ(FBootSer->CB_Com->count(), 3);
        EXPECT_EQ(FBootSer->CB_Com->itemText(0).toStdString(), "ttyUSB0");
        EXPECT_EQ(FBootSer->CB_Com->itemText(1).toStdString(), "cabinet-1");
        EXPECT_EQ(FBootSer->CB_Com->itemText(2).toStdString(), "cabinet-2");
        // cabinet-2 is tried first and refused with one message; cabinet-1 then connects, and the
        // run goes on through that port.
        FBootSer->CB_Com->setCurrentIndex(2);
        FBootSer->LbButton1->click();
        FBootSer->CB_Com->setCurrentIndex(1);
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        FBootSer->LbButton4->click();
    });
    // Only the refused port produced a message, and its detail carries the diagnosis for that
    // server.
    ASSERT_EQ(Messages.Texts(), std::vector<std::string>{"Error!! Com Port cannot be open."});
    EXPECT_EQ(
        Messages.Messages()[0].Detail,
        "socket://" + refused + "\n  server:    raw TCP server " + refused +
            "\n  answers:   no, cannot connect to " + refused +
            ": Connection refused\n             Nothing listens there: check the port number and that the "
            "server runs.\n");
    // Only the first recorded argument is compared: the device argument is the remote URL, not the
    // listed name.
    EXPECT_EQ(ReadFileBytes(ArgsFile()).substr(0, url.size() + 1), url + "\n");
}

TEST_F(Wizard, AllOptionsClearAndExecuteTwice) {
    TVirtualPort port(Dir / "dev", "ttyZE0");
    InstallStandIn();
    InWizard([&] {
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        for (QCheckBox* box : {FBootSer->CB_Firm, FBootSer->CB_RFirm, FBootSer->CB_Proj, FBootSer->CB_RProj})
            box->setChecked(false);
        // Two runs in one showing; the panel stays visible after each, and the second run picks up
        // CB_RFirm turned back on.
        FBootSer->LbButton4->click();
        FBootSer->CB_RFirm->setChecked(true);
        FBootSer->LbButton4->click();
        EXPECT_TRUE(FBootSer->Panel1->isVisible());
    });
    const std::string tail =
        ExeFolder + "/MASTER/vod50321.sim\n" + ExeFolder + "/PROJECTS/Plant 1/bin/\n---\n";
    const std::string dev = Dir / "dev/ttyZE0";
    // First run: all four boxes cleared gives NO NO NO NO. Second run: only CB_RFirm on gives NO
    // FR NO NO.
    EXPECT_EQ(ReadFileBytes(ArgsFile()),
              dev + "\nNO\nNO\nNO\nNO\n" + tail + dev + "\nNO\nFR\nNO\nNO\n" + tail);
}

TEST_F(Wizard, NextBeforeConnectAndAfterAFailedConnect) {
    InWizard([&] {
        // No port is linked, so the list is empty.
        EXPECT_EQ(FBootSer->CB_Com->count(), 0);
        // Next before any connect is refused with "Select one port." as an error.
        FBootSer->LbButton2->click();
        FBootSer->LbButton1->click(); // no port at all: the bare device folder fails to open
        FBootSer->LbButton2->click();
        EXPECT_FALSE(FBootSer->Panel1->isVisible());
    });
    // The three messages come in click order, and the options panel never appears.
    ASSERT_EQ(Messages.Messages().size(), 3u);
    EXPECT_EQ(Messages.Messages()[0].Text, "Select one port.");
    EXPECT_EQ(Messages.Messages()[0].Icon, TMessageIcon::Error);
    EXPECT_EQ(Messages.Messages()[1].Text, "Error!! Com Port cannot be open.");
    EXPECT_EQ(Messages.Messages()[1].Icon, TMessageIcon::Error);
    EXPECT_EQ(Messages.Messages()[2].Text, "Select one port.");
}

TEST_F(Wizard, HeldPortIsListedButRefused) {
    TVirtualPort port(Dir / "dev", "ttyZE1");
    // The port is opened by another handle before the wizard starts, so the wizard's Connect must
    // be refused.
    TComm holder;
    holder.SetDeviceName(port.SlavePath);
    holder.Open();
    // The list opens each port once, to see that it is there; nothing else opens it until Connect.
    const TUniqueFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(watch.Get(), 0);
    // The watch is added after the holder has opened the port, so only opens made by the wizard
    // are counted.
    ASSERT_GE(inotify_add_watch(watch.Get(), port.SlavePath.c_str(), IN_OPEN), 0);
    const auto opensSeen = [&watch] {
        int opens = 0;
        // The buffer is aligned for inotify_event so the casts below read aligned headers.
        alignas(inotify_event) char buffer[4096];
        // The descriptor is non-blocking, so read ends the loop once no events are pending. Each
        // record is a header plus len name bytes, and each counts as one open.
        for (ssize_t n; (n = read(watch.Get(), buffer, sizeof buffer)) > 0;)
            for (char* p = buffer; p < buffer + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++opens;
        return opens;
    };
    InWizard([&] {
        EXPECT_EQ(FBootSer->CB_Com->currentText().toStdString(), "ttyZE1");
        // Exactly one open: listing probes the port once and nothing touches it again before
        // Connect.
        EXPECT_EQ(opensSeen(), 1);
        // Listing gives the held port no tooltip; the refusal only comes at Connect.
        EXPECT_TRUE(FBootSer->CB_Com->itemData(0, Qt::ToolTipRole).toString().isEmpty());
        FBootSer->LbButton1->click();
        EXPECT_FALSE(FBootSer->Connected);
    });
    EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Error!! Com Port cannot be open."});
    // The message detail names this test program as the holder.
    EXPECT_NE(Messages.Messages()[0].Detail.find("  opens:     no, held by " + Holder() + "\n"),
              std::string::npos)
        << Messages.Messages()[0].Detail;
}

TEST_F(Wizard, ConnectHoldsThePortUntilNext) {
    TVirtualPort port(Dir / "dev", "ttyZE2");
    InWizard([&] {
        FBootSer->LbButton1->click();
        ASSERT_TRUE(FBootSer->Connected);
        // After Connect, a second handle cannot open the port, so the wizard holds it.
        TComm other;
        other.SetDeviceName(port.SlavePath);
        EXPECT_THROW(other.Open(), ECommError);
        FBootSer->LbButton2->click();
        // Next releases the port, and the other handle can then open it.
        EXPECT_FALSE(FBootSer->PortOpen());
        EXPECT_NO_THROW(other.Open());
    });
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(Wizard, SecondShowingStartsAgainButKeepsTheOptions) {
    TVirtualPort first(Dir / "dev", "ttyZE4");
    InWizard([&] {
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        FBootSer->CB_Firm->setChecked(false);
        FBootSer->CB_RProj->setChecked(false);
    });
    // Closing the wizard from the options page leaves no port open.
    EXPECT_FALSE(FBootSer->PortOpen());
    // A port added between showings has to appear, so the list is read again.
    TVirtualPort second(Dir / "dev", "ttyZE10");
    InWizard([&] {
        EXPECT_FALSE(FBootSer->Panel1->isVisible());
        EXPECT_TRUE(FBootSer->Label1->isVisible());
        EXPECT_FALSE(FBootSer->Connected);
        // The first page is enabled again, as on a first showing.
        for (QWidget* w : std::initializer_list<QWidget*>{FBootSer->CB_Com, FBootSer->LbButton1,
                                                          FBootSer->LbButton2, FBootSer->LbButton3})
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(FBootSer->Label1->text(), "Follow these steps to update the ZE50321 from RS232:");
        ASSERT_EQ(FBootSer->CB_Com->count(), 2);
        EXPECT_EQ(FBootSer->CB_Com->itemText(0), "ttyZE4");
        // ttyZE4 comes before ttyZE10 in the list.
        EXPECT_EQ(FBootSer->CB_Com->itemText(1), "ttyZE10");
        // The boxes keep the states set during the first showing.
        EXPECT_FALSE(FBootSer->CB_Firm->isChecked());
        EXPECT_TRUE(FBootSer->CB_RFirm->isChecked());
        EXPECT_TRUE(FBootSer->CB_Proj->isChecked());
        EXPECT_FALSE(FBootSer->CB_RProj->isChecked());
    });
}

TEST_F(Wizard, StandInOutlivingTheGiveUpTimeIsLeftRunning) {
    TVirtualPort port(Dir / "dev", "ttyZE5");
    // The script sleeps 3 s while the wizard waits only 300 ms.
    InstallStandIn(3);
    TFBootSer::GiveUpMs = 300;
    std::chrono::steady_clock::duration took{};
    InWizard([&] {
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        const auto t0 = std::chrono::steady_clock::now();
        FBootSer->LbButton4->click();
        took = std::chrono::steady_clock::now() - t0;
    });
    // The click blocks for at least the give-up time.
    EXPECT_GE(took, std::chrono::milliseconds(300));
    // The args file appears only when the script ends, so its absence shows the click returned
    // first.
    EXPECT_FALSE(PathExists(ArgsFile())) << "the wait did not give up before the stand-in ended";
    // Giving up is silent; no message is raised.
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(Wizard, MissingUpdaterIsReportedWithTheReason) {
    TVirtualPort port(Dir / "dev", "ttyZE6");
    InWizard([&] {
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        FBootSer->LbButton4->click();
    });
    ASSERT_EQ(Messages.Messages().size(), 1u);
    // No script was installed, so the message names the updater path and the system's reason.
    EXPECT_EQ(Messages.Messages()[0].Text,
              "Cannot start " + ExeFolder + "/Ser_50321_Update: No such file or directory");
}

TEST_F(Wizard, CoveredFirstPageIsOutOfKeyboardReach) {
    TVirtualPort port(Dir / "dev", "ttyZE7");
    InWizard([&] {
        FBootSer->LbButton1->setFocus();
        KeyClick(FBootSer->LbButton1, Qt::Key_Space, " "); // Connect
        KeyClick(FBootSer->LbButton1, Qt::Key_Tab);
        // Tab from Connect reaches LbButton3, then LbButton2, which Space presses as Next.
        ASSERT_EQ(FBootSer->focusWidget(), FBootSer->LbButton3);
        KeyClick(FBootSer->LbButton3, Qt::Key_Tab);
        ASSERT_EQ(FBootSer->focusWidget(), FBootSer->LbButton2);
        KeyClick(FBootSer->LbButton2, Qt::Key_Space, " "); // Next
        ASSERT_TRUE(FBootSer->Panel1->isVisible());
        // Twice round the whole chain, backwards and forwards, pressing Space on nothing but options.
        for (const Qt::Key key : {Qt::Key_Backtab, Qt::Key_Tab}) {
            for (int i = 0; i < 14; ++i) {
                QWidget* focus = FBootSer->focusWidget();
                // Every focus stop, backwards or forwards, must lie inside Panel1, so no control
                // of the covered first page can be focused.
                ASSERT_TRUE(focus && FBootSer->Panel1->isAncestorOf(focus))
                    << (focus ? focus->objectName().toStdString() : "no focus") << " has the focus";
                KeyClick(focus, key);
            }
        }
        // Return goes to the options page's own default, Execute, never to a covered Connect.
        EXPECT_TRUE(FBootSer->LbButton4->isDefault());
        EXPECT_FALSE(FBootSer->LbButton1->isDefault());
        // No key pressed Execute or reopened the port, and the wizard is still shown.
        EXPECT_FALSE(FBootSer->PortOpen());
        EXPECT_TRUE(FBootSer->isVisible());
    });
    EXPECT_TRUE(Messages.Messages().empty());
}

TEST_F(Wizard, RestoringTheMinimisedWizardStaysOnItsPage) {
    TVirtualPort port(Dir / "dev", "ttyZE8");
    InWizard([&] {
        FBootSer->LbButton1->click();
        FBootSer->LbButton2->click();
        // Minimising and restoring must not bring back the first page or reopen the port.
        FBootSer->setWindowState(Qt::WindowMinimized);
        FBootSer->setWindowState(Qt::WindowNoState);
        EXPECT_TRUE(FBootSer->Panel1->isVisible());
        EXPECT_FALSE(FBootSer->Label1->isVisible());
        // Connect stays disabled on the options page.
        EXPECT_FALSE(FBootSer->LbButton1->isEnabled());
        EXPECT_FALSE(FBootSer->PortOpen());
    });
}

TEST_F(Wizard, PathWithADoubleQuoteStartsNothing) {
    TVirtualPort port(Dir / "dev", "ttyZE9");
    InstallStandIn();
    const std::string quoted = Dir / "say \"hi\"";
    ASSERT_EQ(::mkdir(quoted.c_str(), 0777), 0);
    // Each case points one path variable at a folder whose name has a double quote, and names the
    // path the wizard would build from it: the sim file or the bin/ folder added.
    const struct {
        std::string* Value;
        std::string Named;
    } cases[] = {
        {&ExeDir, quoted},
        {&MasterDir, quoted + "/vod50321.sim"},
        {&ProjectDir, quoted + "/bin/"},
    };
    for (const auto& c : cases) {
        // The old value is restored right after the showing, so the next case changes only its own
        // path.
        const std::string kept = *c.Value;
        *c.Value = quoted;
        InWizard([&] {
            FBootSer->LbButton1->click();
            FBootSer->LbButton2->click();
            FBootSer->LbButton4->click();
        });
        *c.Value = kept;
        // Exactly one refusal per case, naming the path as built; Clear resets the list for the
        // next case.
        EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Cannot start the updater: the path " + c.Named +
                                                             " contains a double quote."});
        Messages.Clear();
    }
    // The script never ran in any of the three cases.
    EXPECT_FALSE(PathExists(ArgsFile()));
}

TEST_F(Wizard, ControlsCarryTheirTexts) {
    // Runs without showing the wizard; the texts are present once it is constructed.
    const std::pair<QLabel*, const char*> labels[] = {
        {FBootSer->Label2, "1 - Turn OFF the Device"},
        {FBootSer->Label3, "2 - Insert the Boot Jumper (see the manual)"},
        {FBootSer->Label4, "3 - Select the  COM port and press the connect button"},
        {FBootSer->Label5, "4 - Turn ON the Device"},
        {FBootSer->Label6, "5 - Check the BOOT led. It must blink quickly"},
        {FBootSer->Label7, "Update Device Options"},
    };
    for (const auto& [label, text] : labels)
        EXPECT_EQ(label->text().toStdString(), text);
    EXPECT_EQ(FBootSer->windowTitle(), "Update Firmware from Serial (RS232)");
    EXPECT_EQ(FBootSer->LbButton5->toolTip(), "Update COM Port List");
    EXPECT_EQ(FBootSer->LbButton4->text(), "Execute update firmware");
    EXPECT_EQ(FBootSer->CB_RFirm->text(), "Read Firmware when finish");
    EXPECT_EQ(FBootSer->CB_RProj->text(), "Read Project when finish");
}
