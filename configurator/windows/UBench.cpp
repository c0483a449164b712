/*
 * Builds the window that runs a station over a bench's converters, with set-up controls at the
 * top, a label entry, run buttons and a table that the station fills through TBenchOutput into
 * TBenchModel. Start turns the ticked options, the plan choice and the ports into a TStationSetup,
 * has MakeStation build the station, and runs the station's Watch or Run on the Runner thread.
 * When that call returns, the thread queues StationEnded onto the window's thread, which joins the
 * thread, releases the station and unlocks the controls. Stop goes through the station, while Give
 * up and closing set the shared Interrupted value; the label queue is shared with the station for
 * the window's whole life.
 */
#include "configurator/windows/UBench.h"

#include "common/UpdaterRequest.h"
#include "common/windows/MessageBox.h"
#include "configurator/windows/BenchModel.h"
#include "configurator/windows/BenchProgressDelegate.h"
#include "configurator/windows/Controls.h"
#include "configurator/windows/UBootSer.h"
#include "configurator/windows/UHistory.h"
#include "params/ParamFile.h"
#include "plan/PlanImage.h"
#include "record/RecordPlace.h"
#include "record/Sha256.h"
#include "serial/RemotePorts.h"
#include "station/BenchPlan.h"
#include "station/PortRow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <csignal>
#include <exception>
#include <utility>

namespace {

// How many hexadecimal digits of the firmware's SHA-256 are shown.
constexpr std::size_t ShownDigits = 16;

// What close signal Give up stands for: Ctrl-C's.
constexpr int GiveUpSignal = SIGINT;

// A label's text changed only when it changes: a new text lays the window out again.
void ShowText(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

// These labels start empty and are filled later. The accessible name gives screen readers a fixed
// name that the changing text cannot give.
QLabel* MakeText(QWidget* parent, const char* name, const QString& accessible) {
    QLabel* label = MakeLabel(parent, name, QString());
    label->setAccessibleName(accessible);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// "vod50321.sim, 4000 bytes, SHA-256 3a7bd3e2360a3d29...", or why it cannot be read.
std::string FirmwareDescription(const std::string& path) {
    // find_last_of gives npos when there is no separator, and npos + 1 wraps to 0. So
    // "C:\fw\a.sim" gives "a.sim", and a bare "a.sim" stays whole.
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    QFile file(QString::fromStdString(path));
    // A firmware file that cannot be opened becomes the text itself rather than an error, so the
    // window still opens.
    if (!file.open(QIODevice::ReadOnly))
        return name + ": cannot be read (" + file.errorString().toStdString() + ")";
    const QByteArray bytes = file.readAll();
    // The whole file is read and hashed, but only the first ShownDigits hexadecimal digits are
    // shown, followed by "...".
    const std::string digest =
        Sha256Hex(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return name + ", " + std::to_string(bytes.size()) + " bytes, SHA-256 " + digest.substr(0, ShownDigits) +
           "...";
}

// "Line1, address 192.168.0.10" (the address of its parameter file, or why it is not known).
std::string ProjectDescription(const TProjectValues& project) {
    std::string name = project.ProjectName;
    // A leading slash or backslash is dropped, e.g. "/Line1" becomes "Line1"; an empty name stays
    // empty.
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        name.erase(0, 1);
    // Any std::exception from reading the parameter file becomes part of the text, so a project
    // without a readable address still opens the window.
    try {
        const TParamValues values = ProjectParamValues(project.ProjectDir);
        return name + ", address " + values.AddIp[0] + "." + values.AddIp[1] + "." + values.AddIp[2] + "." +
               values.AddIp[3];
    } catch (const std::exception& e) {
        return name + ", address not known: " + e.what();
    }
}

// QFileDialog returns an empty string on Cancel, which the caller reads as "none chosen". The
// dialog opens at the current plan file.
std::string DefaultPlanChooser(QWidget* owner, const std::string& current) {
    return QFileDialog::getOpenFileName(owner, "Plan file", QString::fromStdString(current),
                                        "CSV files (*.csv);;All files (*)")
        .toStdString();
}

} // namespace

// Qt::Window makes this QDialog a top-level window with its own minimise and maximise buttons.
TFBench::TFBench(const TProjectValues& project, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
    setObjectName("FBench");
    std::string name = project.ProjectName;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\'))
        name.erase(0, 1);
    setWindowTitle(QString::fromStdString("Update a Bench - " + name));
    FirmwareFile = RequestFirmwareFile(project.MasterDir);
    ProjectFolder = RequestProjectFolder(project.ProjectDir);
    // These are the defaults of the replaceable hooks. Each hook is read only when it is called,
    // and ListPorts is also copied into the set-up at Start, so a test may replace any of them
    // after construction.
    ListPorts = StationPortLister(TFBootSer::DeviceFolder, TFBootSer::UserPortFolder);
    ChoosePlanFile = DefaultPlanChooser;
    HistoryOpener = [this] { OpenRecordHistory(this); };

    // Made in the order they are seen, so that Tab follows the eye.
    auto* what = new QGroupBox("What is written", this);
    FirmwareText = MakeText(what, "FirmwareText", "Firmware");
    // The descriptions are worked out once, here; a firmware file that changes while the window is
    // open is not shown again.
    FirmwareText->setText(QString::fromStdString(FirmwareDescription(FirmwareFile)));
    ProjectText = MakeText(what, "ProjectText", "Project");
    ProjectText->setText(QString::fromStdString(ProjectDescription(project)));
    CB_Firm = MakeOption(what, "CB_Firm", "Firmware");
    CB_RFirm = MakeOption(what, "CB_RFirm", "Read Firmware when finish");
    CB_Proj = MakeOption(what, "CB_Proj", "Project");
    CB_RProj = MakeOption(what, "CB_RProj", "Read Project when finish");
    auto* whatLayout = new QGridLayout(what);
    whatLayout->addWidget(MakeLabel(what, "FirmwareCaption", "Firmware:"), 0, 0);
    whatLayout->addWidget(FirmwareText, 0, 1, 1, 3);
    whatLayout->addWidget(MakeLabel(what, "ProjectCaption", "Project:"), 1, 0);
    whatLayout->addWidget(ProjectText, 1, 1, 1, 3);
    whatLayout->addWidget(CB_Firm, 2, 0, 1, 2);
    whatLayout->addWidget(CB_RFirm, 2, 2, 1, 2);
    whatLayout->addWidget(CB_Proj, 3, 0, 1, 2);
    whatLayout->addWidget(CB_RProj, 3, 2, 1, 2);

    auto* plan = new QGroupBox("Plan", this);
    NoPlan = new QRadioButton("No plan", plan);
    NoPlan->setObjectName("NoPlan");
    NoPlan->setAccessibleName("No plan");
    // Checked before the toggled handlers are connected, so no ShowPlan runs here. The first plan
    // text comes from the explicit call at the end of the constructor.
    NoPlan->setChecked(true);
    CsvPlan = new QRadioButton("CSV file", plan);
    CsvPlan->setObjectName("CsvPlan");
    CsvPlan->setAccessibleName("CSV file");
    PlanFile = new QLineEdit(plan);
    PlanFile->setObjectName("PlanFile");
    PlanFile->setAccessibleName("Plan file");
    ChoosePlan = MakeButton(plan, "ChoosePlan", "Choose...", "Choose the plan file");
    RangePlan = new QRadioButton("Address range", plan);
    RangePlan->setObjectName("RangePlan");
    RangePlan->setAccessibleName("Address range");
    AddressRange = new QLineEdit(plan);
    AddressRange->setObjectName("AddressRange");
    AddressRange->setAccessibleName("First and last address");
    AddressRange->setPlaceholderText("192.168.10.77-192.168.10.99");
    PlanText = MakeText(plan, "PlanText", "Plan rows");
    auto* planLayout = new QGridLayout(plan);
    planLayout->addWidget(NoPlan, 0, 0);
    planLayout->addWidget(CsvPlan, 1, 0);
    planLayout->addWidget(PlanFile, 1, 1);
    planLayout->addWidget(ChoosePlan, 1, 2);
    planLayout->addWidget(RangePlan, 2, 0);
    planLayout->addWidget(AddressRange, 2, 1, 1, 2);
    planLayout->addWidget(PlanText, 3, 0, 1, 3);
    planLayout->setColumnStretch(1, 1);
    PlanFile->setMinimumWidth(140);

    auto* ports = new QGroupBox("Ports", this);
    Watch = new QCheckBox("Watch for converters", ports);
    Watch->setObjectName("Watch");
    Watch->setAccessibleName("Watch for converters");
    RefreshPorts = MakeButton(ports, "RefreshPorts", "Update port list", "Update port list");
    Ports = new QListWidget(ports);
    Ports->setObjectName("Ports");
    Ports->setAccessibleName("Ports");
    Ports->setMaximumHeight(90);
    auto* portsLayout = new QGridLayout(ports);
    portsLayout->addWidget(Watch, 0, 0);
    portsLayout->addWidget(RefreshPorts, 0, 1, Qt::AlignRight);
    portsLayout->addWidget(Ports, 1, 0, 1, 2);

    auto* labelCaption = MakeLabel(this, "LabelCaption", "Label:");
    LabelEdit = new QLineEdit(this);
    LabelEdit->setObjectName("LabelEdit");
    LabelEdit->setAccessibleName("Label");
    LabelEdit->setPlaceholderText("scan or type a label, then Enter");
    labelCaption->setBuddy(LabelEdit);
    LabelsWaiting = MakeText(this, "LabelsWaiting", "Labels waiting");

    StartButton = MakeButton(this, "StartButton", "Start", "Start");
    StopButton = MakeButton(this, "StopButton", "Stop", "Stop");
    GiveUpButton = MakeButton(this, "GiveUpButton", "Give up", "Give up");
    HistoryButton = MakeButton(this, "HistoryButton", "History", "History");
    // With the other buttons not auto-default, Enter anywhere except the label field presses
    // Start, not whichever button has the focus.
    StartButton->setDefault(true); // Enter starts
    for (QPushButton* button : {StopButton, GiveUpButton, HistoryButton, ChoosePlan, RefreshPorts})
        button->setAutoDefault(false);

    Table = new TBenchModel(this);
    // Output refers to the model, so it can only be made once Table exists. The station writes its
    // progress through Output.
    Output = std::make_unique<TBenchOutput>(*Table);
    Converters = new QTableView(this);
    Converters->setObjectName("Converters");
    Converters->setAccessibleName("Converters");
    Converters->setModel(Table);
    Converters->setItemDelegateForColumn(static_cast<int>(TBenchColumn::Progress),
                                         new TBenchProgressDelegate(Converters));
    Converters->setSelectionBehavior(QAbstractItemView::SelectRows);
    Converters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Converters->setWordWrap(false);
    Converters->verticalHeader()->setVisible(false);
    // The row height follows the font plus 8 pixels, so the progress bars drawn by the delegate
    // keep some margin.
    Converters->verticalHeader()->setDefaultSectionSize(Converters->fontMetrics().height() + 8);
    Converters->horizontalHeader()->setStretchLastSection(true);
    // Starting widths in pixels for each column; the last column stretches to fill what is left.
    const std::pair<TBenchColumn, int> widths[] = {
        {TBenchColumn::Port, 90},           {TBenchColumn::Adapter, 130}, {TBenchColumn::Label, 90},
        {TBenchColumn::Address, 115},       {TBenchColumn::Line, 85},     {TBenchColumn::Progress, 120},
        {TBenchColumn::BytesPerSecond, 70}, {TBenchColumn::Elapsed, 70}};
    for (const auto& width : widths)
        Converters->setColumnWidth(static_cast<int>(width.first), width.second);
    Counts = MakeText(this, "Counts", "Counts");
    SummaryText = MakeText(this, "SummaryText", "Summary");
    Warnings = MakeText(this, "Warnings", "Warnings");

    auto* labelRow = new QHBoxLayout;
    labelRow->addWidget(labelCaption);
    labelRow->addWidget(LabelEdit, 1);
    labelRow->addWidget(LabelsWaiting, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(StartButton);
    buttons->addWidget(StopButton);
    buttons->addWidget(GiveUpButton);
    buttons->addStretch();
    buttons->addWidget(HistoryButton);
    auto* top = new QHBoxLayout;
    top->addWidget(what, 3);
    top->addWidget(plan, 3);
    top->addWidget(ports, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(labelRow);
    layout->addLayout(buttons);
    layout->addWidget(Converters, 1);
    layout->addWidget(Counts);
    layout->addWidget(SummaryText);
    layout->addWidget(Warnings);
    resize(1120, 620);

    // Lets eventFilter catch Enter in the label field before the default button does.
    LabelEdit->installEventFilter(this);
    connect(StartButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(StopButton, &QPushButton::clicked, this, [this] { Stop(); });
    connect(GiveUpButton, &QPushButton::clicked, this, [this] { GiveUp(); });
    // HistoryOpener is a std::function that may be left empty, so it is checked before it is
    // called.
    connect(HistoryButton, &QPushButton::clicked, this, [this] {
        if (HistoryOpener)
            HistoryOpener();
    });
    connect(RefreshPorts, &QPushButton::clicked, this, [this] { FillPorts(); });
    connect(ChoosePlan, &QPushButton::clicked, this, [this] {
        const std::string chosen = ChoosePlanFile(this, PlanFile->text().toStdString());
        if (chosen.empty())
            return;
        PlanFile->setText(QString::fromStdString(chosen));
        // If CSV was not checked, toggled already calls ShowPlan. If it was checked, no toggled
        // signal fires, so ShowPlan is called again to show the new file.
        CsvPlan->setChecked(true);
        ShowPlan();
    });
    for (QRadioButton* choice : {NoPlan, CsvPlan, RangePlan})
        connect(choice, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                ShowPlan();
        });
    connect(PlanFile, &QLineEdit::editingFinished, this, [this] {
        // Typing a file name selects the CSV plan, and setChecked's toggled signal shows it.
        // Otherwise, with the box already checked or the field empty, the plan is shown directly,
        // so it is never shown twice.
        if (!PlanFile->text().isEmpty() && !CsvPlan->isChecked())
            CsvPlan->setChecked(true);
        else
            ShowPlan();
    });
    connect(AddressRange, &QLineEdit::editingFinished, this, [this] {
        if (!AddressRange->text().isEmpty() && !RangePlan->isChecked())
            RangePlan->setChecked(true);
        else
            ShowPlan();
    });
    // The model signals on every count change. ShowText keeps the labels from being set again when
    // nothing changed.
    connect(Table, &TBenchModel::CountsChanged, this, [this] {
        ShowText(Counts, QString::fromStdString(Table->CountsText()));
        ShowLabels();
        // A converter that ended took its row for good or gave it back.
        const std::size_t ended =
            static_cast<std::size_t>(Table->Rows().Tally().Ok()) + Table->Rows().Tally().Errors();
        // The plan is shown again only when the number of ended converters changes, e.g. 3 ok and
        // 1 error make 4 against a shown 3. Progress ticks alone do not re-read it.
        if (ended != EndedShown) {
            EndedShown = ended;
            ShowPlan();
        }
    });
    // Each warning replaces the previous one rather than being added to it.
    connect(Table, &TBenchModel::Warned, this, [this](const QString& text) { Warnings->setText(text); });
    connect(Table, &TBenchModel::Summarised, this,
            [this](const QString& text, int) { SummaryText->setText("Ended: " + text); });

    FillPorts();
    ShowPlan();
    ShowLabels();
    // Stop and Give up stay disabled until a run starts.
    ShowRunning(false);
}

TFBench::~TFBench() {
    if (Runner.joinable()) {
        // The window goes with the program: its updates are given up, as closing it gives them up.
        Interrupted = GiveUpSignal;
        Runner.join();
    }
    Station.reset();
}

std::string TFBench::OptionWords() const {
    // One word per box, with "NO" for an unticked one. Firmware and Read Project ticked give
    // "FW,NO,NO,PR".
    return std::string(CB_Firm->isChecked() ? "FW" : "NO") + "," + (CB_RFirm->isChecked() ? "FR" : "NO") +
           "," + (CB_Proj->isChecked() ? "PW" : "NO") + "," + (CB_RProj->isChecked() ? "PR" : "NO");
}

std::vector<std::string> TFBench::TickedPorts() const {
    std::vector<std::string> ticked;
    for (int i = 0; i < Ports->count(); ++i)
        if (Ports->item(i)->checkState() == Qt::Checked)
            ticked.push_back(Ports->item(i)->data(Qt::UserRole).toString().toStdString());
    return ticked;
}

void TFBench::FillPorts() {
    // Ticks are carried across a refresh by matching the stored path or URL; a ticked port no
    // longer listed is dropped. With ListPorts empty, only remote ports are listed.
    const std::vector<std::string> ticked = TickedPorts();
    Ports->clear();
    for (const std::string& port : ListPorts ? ListPorts() : std::vector<std::string>()) {
        auto* item = new QListWidgetItem(QString::fromStdString(PortShortName(port)), Ports);
        item->setData(Qt::UserRole, QString::fromStdString(port));
        item->setToolTip(QString::fromStdString(port));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool was = std::find(ticked.begin(), ticked.end(), port) != ticked.end();
        item->setCheckState(was ? Qt::Checked : Qt::Unchecked);
    }
    // The remote ports last, by their names, as the wizard lists them; Watch never takes them.
    const std::string remoteFile =
        TFBootSer::RemotePorts.empty() ? RemotePortsFile() : TFBootSer::RemotePorts;
    for (const TRemotePort& port : ReadRemotePorts(remoteFile)) {
        auto* item = new QListWidgetItem(QString::fromStdString(port.Name), Ports);
        item->setData(Qt::UserRole, QString::fromStdString(port.Url));
        item->setToolTip(QString::fromStdString(port.Url));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool was = std::find(ticked.begin(), ticked.end(), port.Url) != ticked.end();
        item->setCheckState(was ? Qt::Checked : Qt::Unchecked);
    }
}

void TFBench::ShowPlan() {
    // Only the checked kind of plan passes its text, and the other is passed empty; with No plan,
    // both are empty.
    const std::string file = CsvPlan->isChecked() ? PlanFile->text().toStdString() : std::string();
    const std::string range = RangePlan->isChecked() ? AddressRange->text().toStdString() : std::string();
    // A chosen kind with nothing entered is reported here, without asking BenchPlanText.
    if (CsvPlan->isChecked() && file.empty())
        PlanText->setText("No plan file given");
    else if (RangePlan->isChecked() && range.empty())
        PlanText->setText("No address range given");
    else
        PlanText->setText(QString::fromStdString(BenchPlanText(file, range, ChosenRecordFile(""))));
}

void TFBench::ShowLabels() {
    const std::vector<std::string> waiting = Labels->Waiting();
    std::string text = "Labels waiting: ";
    if (waiting.empty())
        text += "none";
    for (std::size_t i = 0; i < waiting.size(); ++i)
        text += (i ? ", " : "") + waiting[i];
    ShowText(LabelsWaiting, QString::fromStdString(text));
}

void TFBench::QueueLabel() {
    // The queue is the one handed to the station in setup.Labels, so labels queued during a run
    // reach it. The field is cleared for the next scan.
    Labels->Push(LabelEdit->text().toStdString());
    LabelEdit->clear();
    ShowLabels();
}

void TFBench::ShowRunning(bool running) {
    // LabelEdit and HistoryButton are left out, so labels can still be queued and the history
    // opened during a run.
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Firm, CB_RFirm, CB_Proj, CB_RProj, NoPlan, CsvPlan,
                                                      PlanFile, ChoosePlan, RangePlan, AddressRange, Watch,
                                                      Ports, RefreshPorts, StartButton})
        w->setEnabled(!running);
    StopButton->setEnabled(running);
    GiveUpButton->setEnabled(running);
}

void TFBench::Start() {
    // Running() means Runner is still joinable, so a second Start before StationEnded does
    // nothing.
    if (Running())
        return;
    const bool watch = Watch->isChecked();
    const std::vector<std::string> ports = TickedPorts();
    // Watching needs no ticked port; a plain run needs at least one.
    if (!watch && ports.empty()) {
        ShowMessage("No port ticked: tick the ports to update, or Watch for converters.");
        return;
    }
    TStationSetup setup;
    setup.Options = OptionWords();
    setup.FirmwareFile = FirmwareFile;
    setup.ProjectFolder = ProjectFolder;
    setup.ListPorts = ListPorts;
    setup.Labels = Labels;
    if (CsvPlan->isChecked())
        setup.PlanFile = PlanFile->text().toStdString();
    if (RangePlan->isChecked())
        setup.IpRange = AddressRange->text().toStdString();
    if ((CsvPlan->isChecked() && setup.PlanFile.empty()) ||
        (RangePlan->isChecked() && setup.IpRange.empty())) {
        ShowMessage(CsvPlan->isChecked() ? "No plan file given." : "No address range given.");
        return;
    }
    ShowPlan();
    TBenchOutput* output = Output.get();
    // Captures Output rather than the window. Output is kept until the window goes, after the
    // station is released.
    setup.Warn = [output](const std::string& text) { output->Warning("Warning: " + text); };
    // AdjustSetup runs last, so it can override anything set above.
    if (AdjustSetup)
        AdjustSetup(setup);

    // A previous Give up left GiveUpSignal here. The station keeps a reference to this same atomic
    // and reads it during the run.
    Interrupted = 0;
    TStationStart start = MakeStation(setup, *Output, Interrupted);
    // On refusal nothing changes: no thread is started and the controls stay unlocked. The
    // problems are listed one per line in the message box.
    if (!start.Station) {
        std::string detail;
        for (const std::string& problem : start.Problems)
            detail += problem + "\n";
        ShowMessageBox(start.Refusal, "Update a Bench", TMessageIcon::Error, detail);
        return;
    }
    Station = std::move(start.Station);
    SummaryText->clear();
    Warnings->clear();
    ShowRunning(true);
    TStation* station = Station.get();
    // watch and ports are copied into the thread. The queued call carries this as its context, so
    // StationEnded runs on the window's thread.
    Runner = std::thread([this, station, watch, ports] {
        const int code = watch ? station->Watch(ports) : station->Run(ports);
        QMetaObject::invokeMethod(
            this, [this, code] { StationEnded(code); }, Qt::QueuedConnection);
    });
}

void TFBench::StationEnded(int exitCode) {
    if (Runner.joinable())
        Runner.join(); // its last step was to queue this
    // The station is released only after the join, since the thread used it until its last step.
    Station.reset();
    ExitCode = exitCode;
    ShowRunning(false);
    ShowPlan();
    // Emitted last, so a listener already sees Running() false and the exit code stored.
    emit Ended(exitCode);
}

void TFBench::Stop() {
    // Give up stays enabled, so a stop that takes too long can still be escalated.
    if (Station)
        Station->Stop();
    StopButton->setEnabled(false);
}

void TFBench::GiveUp() {
    // The station reads this atomic, set up at Start, as a Ctrl-C. Doing so when nothing runs
    // would leave a stale value, which Start clears anyway.
    if (Running())
        Interrupted = GiveUpSignal;
    StopButton->setEnabled(false);
    GiveUpButton->setEnabled(false);
}

void TFBench::reject() {
    // Escape calls reject; routing it through close makes it pass the same question in closeEvent.
    close();
}

void TFBench::closeEvent(QCloseEvent* event) {
    if (Running()) {
        const auto answer = QMessageBox::question(this, "Update a Bench",
                                                  "Updates are running. Give them up and close the window?",
                                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // The running updates end within their next turn; the window does not wait for them.
        GiveUp();
    }
    // Not QDialog's: its reject() would close again.
    event->accept();
}

bool TFBench::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses in the label field are taken; every other event goes on to QDialog.
    if (watched == LabelEdit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter key queue the label.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter here queues the label; it does not start.
            QueueLabel();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
