/*
 * Drives the bench window against simulated converters in a temporary device folder and checks
 * what it shows, names and records. The Bench fixture builds a project tree holding the firmware
 * and image files. It points the record file variable into the temporary folder and puts the
 * earlier value back after each test. MakeBench adds a port lister over that folder and shortened
 * timings. The tests tick ports, click Start and pump events until the station ends, then read the
 * model's columns, the counts, the summary and the simulators' memory. A last test checks that
 * each model event touches only its own row.
 */
#include "common/windows/MessageBox.h"
#include "configurator/ProjectPaths.h"
#include "configurator/ProjectSession.h"
#include "configurator/windows/BenchModel.h"
#include "configurator/windows/ConfiguratorWindows.h"
#include "configurator/windows/UBench.h"
#include "configurator/windows/UBootSer.h"
#include "configurator/windows/UVelmoreFirmWare.h"
#include "record/RecordPlace.h"
#include "record/Sha256.h"
#include "serial/ComPortProbe.h"
#include "tests/support/Await.h"
#include "tests/support/Bytes.h"
#include "tests/support/QtHelpers.h"
#include "tests/support/SequenceSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateDevice.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// These are the addresses ExpectUpdated reads back: the firmware over its full length, the image
// over 29 bytes.
constexpr std::uint32_t FirmwareAddress = 0x4000, ImageAddress = 0x24000;

// Baud, silentAfter and link go into the options unchanged. Converters expected to succeed get
// silentAfter 0, and ttyUSB1 gets 3 to fail.
TSimulatorOptions Simulator(const std::string& link = std::string(), int silentAfter = 0, int baud = 0) {
    TSimulatorOptions o;
    o.Baud = baud;
    o.SilentAfter = silentAfter;
    o.LinkPath = link;
    return o;
}

// Lets the window's thread run until condition holds (bounded: only a hang reaches the bound).
bool Pump(const std::function<bool()>& condition) {
    // Each try first runs queued events for up to 5 ms and then checks the condition. Await is
    // given a 60 second bound and a 1 ms step.
    return Await(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return condition();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(1));
}

class Bench : public ::testing::Test {
protected:
    // Lays out the folders SetProjectPaths is given and writes the firmware and image where the
    // bench reads them.
    void SetUp() override {
        std::filesystem::create_directories(Dir / "Prog/MASTER");
        std::filesystem::create_directories(Dir / "Prog/PROJECTS/Plant 1/bin");
        std::filesystem::create_directories(Dir / "dev");
        Project.ExeDir = Dir / "Prog";
        Project.MasterDir = Dir / "Prog/MASTER";
        Project.ProjectsDir = Dir / "Prog/PROJECTS";
        Project.ProjectDir = Dir / "Prog/PROJECTS/Plant 1";
        Project.ProjectName = "/Plant 1";
        SetProjectPaths(Project);
        WriteFileBytes(Project.MasterDir + "/vod50321.sim", Firmware);
        WriteFileBytes(Project.ProjectDir + "/bin/bank.bin", Image);
        // The earlier record file setting is kept so TearDown can restore it for the tests that
        // follow this one.
        const std::string before = EnvironmentValue(RecordFileVariable);
        OldRecords = before;
        ::setenv(RecordFileVariable, (Dir / "records.jsonl").c_str(), 1);
    }
    void TearDown() override { ::setenv(RecordFileVariable, OldRecords.c_str(), 1); }

    // A bench window on the test's device folder, its delays shortened.
    std::unique_ptr<TFBench> MakeBench() {
        // AdjustSetup is stored on the window, and every Start made from this bench receives the
        // shortened timings.
        auto bench = std::make_unique<TFBench>(Project);
        // Ports come only from the test's dev folder; the second folder is one that SetUp never
        // creates.
        bench->ListPorts = StationPortLister(Dir / "dev", Dir / "no-ports");
        bench->AdjustSetup = [](TStationSetup& setup) {
            setup.Timings = ShortTimings();
            setup.SetUpWorker = ShortenLinkTimings;
            // A short give-up time means a converter that falls silent is failed within a fraction
            // of a second.
            setup.GiveUpSeconds = 0.3;
        };
        // The list is filled after ListPorts is replaced, so it holds the simulators' links rather
        // than real ports.
        bench->FillPorts();
        return bench;
    }
    // Ticks exactly the given paths, matched against each item's UserRole data, and unticks every
    // other item. A path not in the list is simply ignored.
    static void Tick(TFBench& bench, const std::vector<std::string>& ports) {
        for (int i = 0; i < bench.Ports->count(); ++i) {
            QListWidgetItem* item = bench.Ports->item(i);
            const bool ticked = std::find(ports.begin(), ports.end(),
                                          item->data(Qt::UserRole).toString().toStdString()) != ports.end();
            item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
    // Returns one text per model row, in row order, as the display role gives it.
    static std::vector<std::string> Column(TFBench& bench, TBenchColumn column) {
        std::vector<std::string> texts;
        for (int row = 0; row < bench.Model().rowCount(); ++row)
            texts.push_back(
                bench.Model().index(row, static_cast<int>(column)).data().toString().toStdString());
        return texts;
    }
    void ExpectUpdated(const TUpdateDevice& device) {
        EXPECT_EQ(device.Memory(FirmwareAddress, static_cast<std::uint32_t>(Firmware.size())), Firmware);
        EXPECT_EQ(device.Memory(ImageAddress, 29), Image);
    }

    TTempDir Dir;
    TProjectValues Project;
    // Firmware is 900 bytes here. The closing test swaps in 20000 bytes at 9600 baud so an update
    // is still running when the window closes.
    std::string Firmware = Pattern(900, 5), Image = ImageSample(4);
    std::string OldRecords;
    // Catches message boxes instead of showing them, so the tests can read their texts.
    TMessageRecorder Messages;
};

} // namespace

TEST_F(Bench, ShowsWhatIsWrittenNamesEveryControlAndTabsAsSeen) {
    auto bench = MakeBench();
    EXPECT_EQ(bench->windowTitle().toStdString(), "Update a Bench - Plant 1");
    EXPECT_EQ(bench->FirmwareText->text().toStdString(),
              "vod50321.sim, 900 bytes, SHA-256 " + Sha256Hex(Firmware).substr(0, 16) + "...");
    EXPECT_EQ(bench->ProjectText->text().toStdString(), "Plant 1, address 192.168.0.10");
    // Each accessible name must belong to exactly one widget; a duplicate or a missing name fails
    // with that name.
    for (const char* name : {"Plan file", "Watch for converters", "Label", "Start", "Stop", "Give up",
                             "History", "Converters"}) {
        int found = 0;
        for (QWidget* w : bench->findChildren<QWidget*>())
            found += w->accessibleName() == name;
        EXPECT_EQ(found, 1) << name;
    }
    bench->show();
    // Tab order is read only after show, so it matches the order in which the controls are
    // visited.
    EXPECT_EQ(TabOrder(bench.get()),
              (std::vector<std::string>{"CB_Firm", "CB_RFirm", "CB_Proj", "CB_RProj", "NoPlan", "CsvPlan",
                                        "PlanFile", "ChoosePlan", "RangePlan", "AddressRange", "Watch",
                                        "RefreshPorts", "Ports", "LabelEdit", "StartButton", "HistoryButton",
                                        "Converters"}));
    // Enter in the label's edit queues the label; elsewhere it starts (here: no port to start on).
    bench->LabelEdit->setText(" A17 ");
    // Both Return and Enter queue the label. The spaces around " A17 " are trimmed, as the waiting
    // list shows.
    KeyClick(bench->LabelEdit, Qt::Key_Return);
    bench->LabelEdit->setText("A18");
    KeyClick(bench->LabelEdit, Qt::Key_Enter);
    EXPECT_EQ(bench->LabelsWaiting->text().toStdString(), "Labels waiting: A17, A18");
    // Queuing a label raises no message.
    EXPECT_TRUE(Messages.Texts().empty());
    // Return anywhere else starts. With no port ticked and no watch, the start is refused with a
    // message.
    KeyClick(bench->Converters, Qt::Key_Return);
    EXPECT_EQ(Messages.Texts(), (std::vector<std::string>{
                                    "No port ticked: tick the ports to update, or Watch for converters."}));
    int opened = 0;
    // Opening History goes through HistoryOpener, so no real window is created here.
    bench->HistoryOpener = [&] { ++opened; };
    bench->HistoryButton->click();
    EXPECT_EQ(opened, 1);
}

TEST_F(Bench, TickedPortsAtOnceAFailingPortToldApartFromTheOthers) {
    const std::vector<std::string> names = {"ttyUSB0", "ttyUSB1", "ttyUSB2"};
    std::vector<std::unique_ptr<TUpdateDevice>> devices;
    for (const std::string& name : names)
        devices.push_back(
            std::make_unique<TUpdateDevice>(Simulator(Dir / ("dev/" + name), name == "ttyUSB1" ? 3 : 0)));
    auto bench = MakeBench();
    std::vector<std::string> paths;
    for (const std::string& name : names)
        paths.push_back(Dir / ("dev/" + name));
    Tick(*bench, paths);
    bench->show();
    bench->StartButton->click();
    EXPECT_TRUE(bench->Running());
    // Start stays disabled while the station runs, so a second start cannot overlap the first.
    EXPECT_FALSE(bench->StartButton->isEnabled());
    ASSERT_TRUE(Pump([&] { return !bench->Running(); }));
    // Exit code 2 marks a run where at least one port failed; here one of the three did.
    EXPECT_EQ(bench->LastExitCode(), 2);
    ASSERT_EQ(bench->Model().rowCount(), 3);
    std::map<std::string, std::string> results;
    for (int row = 0; row < 3; ++row) {
        const auto at = [&](TBenchColumn c) {
            return bench->Model().index(row, static_cast<int>(c)).data().toString().toStdString();
        };
        // Results are keyed by port, so the check does not depend on which row each port lands in.
        results[at(TBenchColumn::Port)] = at(TBenchColumn::Result);
        const bool ok = at(TBenchColumn::Result) == "OK";
        // Told apart by the text and the icon, not by the colour alone.
        EXPECT_EQ(
            bench->Model().index(row, static_cast<int>(TBenchColumn::Result)).data(BenchOutcomeRole).toInt(),
            ok ? 1 : 2);
        EXPECT_FALSE(bench->Model()
                         .index(row, static_cast<int>(TBenchColumn::Result))
                         .data(Qt::DecorationRole)
                         .isNull());
        // Only successful rows are pinned to "100 %". A failed row's progress is compared with
        // itself because it stopped wherever the converter fell silent.
        EXPECT_EQ(at(TBenchColumn::Progress), ok ? "100 %" : at(TBenchColumn::Progress));
    }
    EXPECT_EQ(results,
              (std::map<std::string, std::string>{
                  {"ttyUSB0", "OK"}, {"ttyUSB1", "Error: FIRMWARE not acknowledged"}, {"ttyUSB2", "OK"}}));
    ExpectUpdated(*devices[0]);
    ExpectUpdated(*devices[2]);
    EXPECT_EQ(bench->Counts->text().toStdString(), "2 OK, 1 Error: ttyUSB1 FIRMWARE not acknowledged");
    EXPECT_EQ(bench->SummaryText->text().toStdString(),
              "Ended: 2 OK, 1 Error: ttyUSB1 FIRMWARE not acknowledged");
    // The three row texts are joined so the failed row is found whichever row holds it.
    const std::string failedRow =
        bench->Model().RowText(1) + bench->Model().RowText(0) + bench->Model().RowText(2);
    EXPECT_NE(failedRow.find("ttyUSB1, Error: FIRMWARE not acknowledged, "), std::string::npos) << failedRow;
    EXPECT_TRUE(bench->StartButton->isEnabled());
    EXPECT_FALSE(bench->StopButton->isEnabled());
}

TEST_F(Bench, WatchTakesEachConverterPluggedAndGivesItTheNextLabel) {
    auto bench = MakeBench();
    // Ports there when the watch starts are left alone: converters are plugged once it has looked.
    auto listings = std::make_shared<std::atomic<int>>(0);
    // Counts the listings so converters are plugged only after the watch has looked once. Ports
    // already there at its first look are left alone.
    bench->ListPorts = [lister = bench->ListPorts, listings] {
        ++*listings;
        return lister();
    };
    bench->Watch->setChecked(true);
    bench->show();
    bench->StartButton->click();
    ASSERT_TRUE(bench->Running());
    // Both labels are queued before any converter exists; each converter taken then uses the
    // oldest waiting label.
    for (const char* label : {"L-1", "L-2"}) {
        bench->LabelEdit->setText(label);
        KeyClick(bench->LabelEdit, Qt::Key_Return);
    }
    ASSERT_TRUE(Pump([&] { return *listings > 0; }));
    std::vector<std::unique_ptr<TUpdateDevice>> devices;
    devices.push_back(std::make_unique<TUpdateDevice>(Simulator(Dir / "dev/ttyUSB0")));
    // The second converter is plugged only after the first is OK, so ttyUSB0 gets L-1 and ttyUSB1
    // gets L-2.
    ASSERT_TRUE(Pump([&] { return bench->Model().Rows().Tally().Ok() == 1; }));
    devices.push_back(std::make_unique<TUpdateDevice>(Simulator(Dir / "dev/ttyUSB1")));
    ASSERT_TRUE(Pump([&] { return bench->Model().Rows().Tally().Ok() == 2; }));
    EXPECT_EQ(Column(*bench, TBenchColumn::Port), (std::vector<std::string>{"ttyUSB0", "ttyUSB1"}));
    EXPECT_EQ(Column(*bench, TBenchColumn::Label), (std::vector<std::string>{"L-1", "L-2"}));
    EXPECT_EQ(bench->LabelsWaiting->text().toStdString(), "Labels waiting: none");
    ExpectUpdated(*devices[0]);
    ExpectUpdated(*devices[1]);
    // A watch keeps running after its converters finish; only Stop ends it.
    EXPECT_TRUE(bench->Running()); // still watching
    bench->StopButton->click();
    ASSERT_TRUE(Pump([&] { return !bench->Running(); }));
    // Stopping a watch after only successes gives exit code 0.
    EXPECT_EQ(bench->LastExitCode(), 0);
    EXPECT_EQ(bench->SummaryText->text().toStdString(), "Ended: 2 OK");
}

TEST_F(Bench, PlanGivesEachConverterItsRowAndShowsTheRowsLeft) {
    const TUpdateDevice first(Simulator(Dir / "dev/ttyUSB0")), second(Simulator(Dir / "dev/ttyUSB1"));
    auto bench = MakeBench();
    bench->AddressRange->setText("192.168.10.77-192.168.10.79");
    // Three addresses, .77 to .79, make a three-row plan.
    bench->RangePlan->setChecked(true);
    EXPECT_EQ(bench->PlanText->text().toStdString(),
              "Next free row: line 1 (192.168.10.77); rows left: 3 of 3");
    Tick(*bench, {Dir / "dev/ttyUSB0", Dir / "dev/ttyUSB1"});
    bench->StartButton->click();
    ASSERT_TRUE(Pump([&] { return !bench->Running(); }));
    EXPECT_EQ(bench->LastExitCode(), 0);
    const std::vector<std::string> addresses = Column(*bench, TBenchColumn::Address);
    // The set ignores which port claimed which row; only the two lowest addresses must be used.
    EXPECT_EQ(std::set<std::string>(addresses.begin(), addresses.end()),
              (std::set<std::string>{"192.168.10.77", "192.168.10.78"}));
    EXPECT_EQ(bench->PlanText->text().toStdString(),
              "Next free row: line 3 (192.168.10.79); rows left: 1 of 3");
    EXPECT_NE(bench->SummaryText->text().toStdString().find("plan: 2 of 3 rows done"), std::string::npos)
        << bench->SummaryText->text().toStdString();

    // A CSV plan chosen in the file dialog.
    WriteFileBytes(Dir / "plan.csv", "label,ip\nA1,192.168.10.90\nA2,192.168.10.91\n");
    // The file dialog is replaced by a function returning the CSV path, so the Choose button fills
    // PlanFile and selects CsvPlan.
    bench->ChoosePlanFile = [&](QWidget*, const std::string&) { return Dir / "plan.csv"; };
    bench->ChoosePlan->click();
    EXPECT_TRUE(bench->CsvPlan->isChecked());
    EXPECT_EQ(bench->PlanFile->text().toStdString(), Dir / "plan.csv");
    EXPECT_EQ(bench->PlanText->text().toStdString(),
              "Next free row: line 2 (label A1, 192.168.10.90); rows left: 2 of 2");

    // A plan file that is not there refuses the start, saying why.
    bench->PlanFile->setText(QString::fromStdString(Dir / "missing.csv"));
    bench->CsvPlan->setChecked(true);
    // The CSV plan points at a file that does not exist, so Start shows exactly one message naming
    // it and the station does not run.
    bench->StartButton->click();
    EXPECT_FALSE(bench->Running());
    ASSERT_EQ(Messages.Messages().size(), 1u);
    EXPECT_NE(Messages.Messages()[0].Text.find("missing.csv"), std::string::npos)
        << Messages.Messages()[0].Text;
}

TEST_F(Bench, ClosingWhileUpdatesRunAsksThenGivesThemUp) {
    // Larger firmware at 9600 baud keeps the update running while the window is closed.
    Firmware = Pattern(20000, 5);
    WriteFileBytes(Project.MasterDir + "/vod50321.sim", Firmware);
    const TUpdateDevice slow(Simulator(Dir / "dev/ttyUSB0", 0, 9600));
    auto bench = MakeBench();
    Tick(*bench, {Dir / "dev/ttyUSB0"});
    bench->show();
    bench->StartButton->click();
    // Waits until the update has reached its FIRMWARE line, so the close really interrupts it.
    ASSERT_TRUE(Pump(
        [&] { return bench->Model().rowCount() == 1 && bench->Model().Rows().At(0).Line == "FIRMWARE"; }));
    // No must keep the window visible with the update going. Yes then hides it and gives the
    // update up.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        bool asked = false;
        // The handler clicks the chosen answer on the question box that close raises.
        WhenModalShows([&](QWidget* modal) {
            asked = true;
            if (auto* box = qobject_cast<QMessageBox*>(modal))
                box->button(answer)->click();
        });
        bench->close();
        EXPECT_TRUE(asked);
        EXPECT_EQ(bench->isVisible(), answer == QMessageBox::No);
    }
    ASSERT_TRUE(Pump([&] { return !bench->Running(); }));
    // A given-up run ends with 130, and its only row reads as interrupted.
    EXPECT_EQ(bench->LastExitCode(), 130);
    EXPECT_EQ(Column(*bench, TBenchColumn::Result),
              (std::vector<std::string>{"Error: FIRMWARE interrupted"}));
}

TEST_F(Bench, UpdateABenchBuildsTheImageAndOpensTheBenchOfTheProject) {
    // Points the boot window's device folder at the test folder. It is reset to "/dev" at the end
    // because it is shared state.
    TFBootSer::DeviceFolder = Dir / "dev";
    auto windows = std::make_unique<TConfiguratorWindows>(Dir / "Prog/Velmora_RAZ2Idi");
    ProjectName = "/Plant 1";
    ProjectDir = Project.ProjectDir;
    SetProjectPaths();
    // bank.bin is removed so the check after the click shows that opening the bench built the
    // image again.
    std::filesystem::remove(Project.ProjectDir + "/bin/bank.bin");
    pugi::xml_document doc;
    ASSERT_FALSE(ProcessSession().SaveParams(doc, TParamValues()));
    EXPECT_EQ(FVelmoreFirmWare->BtnBench->accessibleName().toStdString(), "Update a Bench");
    FVelmoreFirmWare->BtnBench->click();
    ASSERT_NE(FVelmoreFirmWare->Bench, nullptr);
    EXPECT_EQ(FVelmoreFirmWare->Bench->windowTitle().toStdString(), "Update a Bench - Plant 1");
    EXPECT_TRUE(FVelmoreFirmWare->Bench->isVisible());
    EXPECT_TRUE(std::filesystem::exists(Project.ProjectDir + "/bin/bank.bin"));

    // Closing the program while the bench updates asks the bench first; kept, nothing closes.
    const TUpdateDevice slow(Simulator(Dir / "dev/ttyUSB0", 0, 9600));
    TFBench& bench = *FVelmoreFirmWare->Bench;
    bench.FillPorts();
    Tick(bench, {Dir / "dev/ttyUSB0"});
    bench.StartButton->click();
    ASSERT_TRUE(bench.Running());
    FVelmoreFirmWare->show();
    WhenModalShows([](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::No)->click();
    });
    // Answering No to the bench's question makes the main window refuse to close, and both windows
    // stay shown.
    EXPECT_FALSE(FVelmoreFirmWare->close());
    EXPECT_TRUE(FVelmoreFirmWare->isVisible());
    EXPECT_TRUE(bench.isVisible());
    // Give up ends the update without a question, so the bench can then be released.
    bench.GiveUpButton->click();
    ASSERT_TRUE(Pump([&] { return !bench.Running(); }));
    FVelmoreFirmWare->Bench.reset();

    // With ProjectDir empty, the button opens no bench and reports "Project not valid".
    ProjectDir.clear(); // Open project found the folder gone
    FVelmoreFirmWare->BtnBench->click();
    EXPECT_EQ(FVelmoreFirmWare->Bench, nullptr);
    EXPECT_EQ(Messages.Texts(), (std::vector<std::string>{"Project not valid"}));
    windows.reset();
    // Restored because DeviceFolder outlives this test.
    TFBootSer::DeviceFolder = "/dev";
}

// A day of 500 converters: each event changes its own row (one row inserted, or one row's
// dataChanged), never the whole table.
TEST(BenchModel, AnEventChangesItsOwnRowOnly) {
    TBenchModel model;
    std::vector<std::string> seen;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { seen.push_back("reset"); });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, [&] { seen.push_back("layout"); });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
        seen.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
    });
    QObject::connect(
        &model, &QAbstractItemModel::dataChanged, [&](const QModelIndex& from, const QModelIndex& to) {
            seen.push_back("changed " + std::to_string(from.row()) + "-" + std::to_string(to.row()));
        });
    TStationEvent event;
    // 500 rows, each Taken then Finished OK. Ports repeat every 16, so each port owns many rows
    // and a new event must find its own row.
    for (int i = 0; i < 500; ++i) {
        event.Kind = TStationEventKind::Taken;
        event.Row.Port = "/dev/ttyUSB" + std::to_string(i % 16);
        event.Row.Result.clear();
        model.Apply(event);
        event.Kind = TStationEventKind::Finished;
        event.Row.Result = ResultOk;
        model.Apply(event);
    }
    ASSERT_EQ(model.rowCount(), 500);
    seen.clear();
    // The next converter on ttyUSB3, its progress twice in one hand-over, then once more.
    event.Kind = TStationEventKind::Taken;
    event.Row.Port = "/dev/ttyUSB3";
    event.Row.Result.clear();
    TStationEvent progress = event;
    progress.Kind = TStationEventKind::Progress;
    progress.Row.Percent = 5;
    // One batch with Taken and two progresses of 5 yields one insert and a single change; the
    // repeated progress adds nothing.
    model.ApplyAll({event, progress, progress});
    progress.Row.Percent = 7;
    // A progress applied on its own changes only row 500.
    model.Apply(progress);
    EXPECT_EQ(seen, (std::vector<std::string>{"inserted 500-500", "changed 500-500", "changed 500-500"}));
    // The new row is still running, and the 500 earlier rows are OK.
    EXPECT_EQ(model.CountsText(), "1 running, 500 OK");
}
