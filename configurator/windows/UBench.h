#pragma once

#include "configurator/ProjectPaths.h"
#include "station/LabelQueue.h"
#include "station/Station.h"
#include "station/StationSetup.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;
class TBenchModel;
class TBenchOutput;

// "Update a Bench": the station of `ze50321 station` on the converters of a bench, for one project.
// The station runs on its own threads; what it shows reaches the table through the model, queued
// to this window's thread. Closing while updates run asks first, then gives them up.
class TFBench : public QDialog {
    Q_OBJECT
public:
    // The project whose image (its bin/bank.bin, built before) and MASTER firmware are written.
    explicit TFBench(const TProjectValues& project, QWidget* parent = nullptr);
    ~TFBench() override;

    QLabel* FirmwareText;
    QLabel* ProjectText;
    QCheckBox* CB_Firm;
    QCheckBox* CB_RFirm;
    QCheckBox* CB_Proj;
    QCheckBox* CB_RProj;
    QRadioButton* NoPlan;
    QRadioButton* CsvPlan;
    QLineEdit* PlanFile;
    QPushButton* ChoosePlan;
    QRadioButton* RangePlan;
    QLineEdit* AddressRange;
    QLabel* PlanText;
    QCheckBox* Watch;
    QListWidget* Ports;
    QPushButton* RefreshPorts;
    QLineEdit* LabelEdit;
    QLabel* LabelsWaiting;
    QPushButton* StartButton;
    QPushButton* StopButton;
    QPushButton* GiveUpButton;
    QPushButton* HistoryButton;
    QTableView* Converters;
    QLabel* Counts;
    QLabel* SummaryText;
    QLabel* Warnings;

    // Opens the history of the record: the History window by default.
    std::function<void()> HistoryOpener = [] {};
    // The port list: the wizard's, of its folders.
    std::function<std::vector<std::string>()> ListPorts;
    // The plan file chosen in a file dialog; empty: none chosen. Tests replace it.
    std::function<std::string(QWidget* owner, const std::string& current)> ChoosePlanFile;
    // A last word on the station's set-up (tests shorten its delays); may be empty.
    std::function<void(TStationSetup&)> AdjustSetup;

    TBenchModel& Model() { return *Table; }
    // Updates run (Start until the station ended).
    bool Running() const { return Runner.joinable(); }
    // The station's exit code at its last end; -1 before.
    int LastExitCode() const { return ExitCode; }

    void Start();
    void Stop();
    void GiveUp();
    void QueueLabel();
    void FillPorts();
    void ShowPlan();

    void reject() override;

signals:
    // The station ended, with its exit code.
    void Ended(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::string OptionWords() const;
    std::vector<std::string> TickedPorts() const;
    void ShowLabels();
    void ShowRunning(bool running);
    void StationEnded(int exitCode);

    std::string FirmwareFile, ProjectFolder;
    TBenchModel* Table;
    std::unique_ptr<TBenchOutput> Output; // outlives the station
    std::shared_ptr<TLabelQueue> Labels = std::make_shared<TLabelQueue>();
    std::atomic<int> Interrupted{0};
    std::unique_ptr<TStation> Station;
    std::thread Runner;
    int ExitCode = -1;
    std::size_t EndedShown = 0; // converters ended when the plan was last shown
};
