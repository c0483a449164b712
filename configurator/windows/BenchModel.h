#pragma once

#include "station/BenchRows.h"
#include "station/StationOutput.h"

#include <QAbstractTableModel>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The role that gives a Progress cell's percentage as a number, for its bar.
constexpr int BenchPercentRole = Qt::UserRole + 1;
// The role that tells a row's outcome: 0 running, 1 OK, 2 failed.
constexpr int BenchOutcomeRole = Qt::UserRole + 2;

// The bench's converters as a table: one row per converter taken. Touched on the user-interface
// thread only; the station's events reach it through TBenchOutput. An event changes its own row
// (dataChanged of that row, or one row inserted), never the whole table: a day of 500 converters
// stays as quick as its first.
class TBenchModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TBenchModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // One event of the station.
    void Apply(const TStationEvent& event);
    // Events in the order they came: each row changed is redrawn once.
    void ApplyAll(const std::vector<TStationEvent>& events);
    // The running rows' elapsed time, redrawn.
    void Refresh();
    void Warn(const std::string& text);
    void Summarise(const std::string& text, int exitCode);

    const TBenchRows& Rows() const { return Bench; }
    // Row row as a screen reader reads it.
    std::string RowText(int row) const;
    // "2 running, 12 OK, 1 Error: ttyUSB4 FIRMWARE not acknowledged".
    std::string CountsText() const { return Bench.CountsText(); }

    // The clock the elapsed cells are counted by; tests fix it.
    std::function<std::chrono::steady_clock::time_point()> Now = [] {
        return std::chrono::steady_clock::now();
    };

signals:
    // After every event: the counts under the table changed (or may have).
    void CountsChanged();
    void Warned(const QString& text);
    // The station ended: its summary line and exit code.
    void Summarised(const QString& text, int exitCode);

private:
    TBenchRows Bench;
};

// What the station shows, handed to a model on the user-interface thread: the station's thread
// only queues; none of its calls waits for the window. Events and ticks are gathered and handed
// over together at most every GatherMs, so that a bench of converters costs the window a few
// redrawings a second, not one per percent of each.
class TBenchOutput : public TStationOutput {
public:
    static constexpr int GatherMs = 200;

    explicit TBenchOutput(TBenchModel& model) : Model(&model) {}
    void Event(const TStationEvent& event) override;
    void Tick(std::chrono::steady_clock::time_point now) override;
    void Warning(const std::string& text) override;
    void Summary(const std::vector<TPortRow>& finished, const std::string& text, int exitCode) override;

private:
    struct TGathered {
        std::mutex Lock;
        std::vector<TStationEvent> Events;
        bool Tick = false;
        bool Queued = false; // a hand-over is on its way
    };
    // Queues the hand-over unless one is on its way; the station's thread.
    void Queue();

    TBenchModel* Model;
    std::shared_ptr<TGathered> Gathered = std::make_shared<TGathered>();
};
