/*
 * A Qt table model over TBenchRows, and the output that carries the station's events to it across
 * threads. On the station's thread, Event and Tick add to a shared TGathered under its lock, and
 * Queue posts at most one hand-over to the model's thread. There a GatherMs timer waits, then
 * swaps out everything gathered and applies it. ApplyAll inserts a row for an event that adds one
 * and otherwise sends one dataChanged per changed row; Summary drains whatever is still gathered
 * before signalling the end.
 */
#include "configurator/windows/BenchModel.h"

#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QMetaObject>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

TBenchColumn ColumnOf(int column) {
    return static_cast<TBenchColumn>(column);
}

// 0 while Result is empty, 1 when it is ResultOk, 2 for any other result; BenchOutcomeRole answers
// these same numbers.
int OutcomeOf(const TPortRow& row) {
    return row.Result.empty() ? 0 : row.Result == ResultOk ? 1 : 2;
}

} // namespace

TBenchModel::TBenchModel(QObject* parent) : QAbstractTableModel(parent) {}

int TBenchModel::rowCount(const QModelIndex& parent) const {
    // No index has children: the table is flat.
    return parent.isValid() ? 0 : static_cast<int>(Bench.Size());
}

int TBenchModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : BenchColumnCount;
}

std::string TBenchModel::RowText(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= Bench.Size())
        return std::string();
    return BenchRowText(Bench.At(static_cast<std::size_t>(row)), Now());
}

QVariant TBenchModel::data(const QModelIndex& index, int role) const {
    // Invalid or out-of-range indexes answer an empty QVariant.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= BenchColumnCount)
        return QVariant();
    const TPortRow& row = Bench.At(static_cast<std::size_t>(index.row()));
    const TBenchColumn column = ColumnOf(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(BenchCellText(row, column, Now()));
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        // The first cell reads the whole row, its result with it; the others their own text.
        if (column == TBenchColumn::Port)
            return QString::fromStdString(BenchRowText(row, Now()));
        return QString::fromStdString(std::string(BenchColumnTitle(column)) + ": " +
                                      BenchCellText(row, column, Now()));
    case Qt::DecorationRole:
        // Icons appear only once a row has a result: a tick for OK, a critical sign otherwise.
        if (column == TBenchColumn::Result && OutcomeOf(row) != 0)
            return QApplication::style()->standardIcon(OutcomeOf(row) == 1 ? QStyle::SP_DialogApplyButton
                                                                           : QStyle::SP_MessageBoxCritical);
        return QVariant();
    case Qt::BackgroundRole:
        if (OutcomeOf(row) == 1)
            return QBrush(QColor(220, 245, 220));
        if (OutcomeOf(row) == 2)
            return QBrush(QColor(250, 215, 215));
        return QVariant();
    case Qt::TextAlignmentRole:
        if (column == TBenchColumn::BytesPerSecond || column == TBenchColumn::Elapsed)
            return QVariant::fromValue<int>(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case BenchPercentRole:
        // Only Progress cells give a number; the progress delegate paints every other cell as
        // usual.
        return column == TBenchColumn::Progress ? QVariant(row.Percent) : QVariant();
    case BenchOutcomeRole:
        return OutcomeOf(row);
    default:
        return QVariant();
    }
}

QVariant TBenchModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) &&
        section >= 0 && section < BenchColumnCount)
        return QString::fromLatin1(BenchColumnTitle(ColumnOf(section)));
    return QAbstractTableModel::headerData(section, orientation, role);
}

void TBenchModel::Apply(const TStationEvent& event) {
    ApplyAll({event});
}

void TBenchModel::ApplyAll(const std::vector<TStationEvent>& events) {
    std::vector<int> changed;
    for (const TStationEvent& event : events) {
        // Adds tells, before Apply, whether the event makes a new row. The new row's index is the
        // count before it (3 rows give row 3), and the insertion is announced around the change.
        if (Bench.Adds(event)) {
            const int row = static_cast<int>(Bench.Size());
            beginInsertRows(QModelIndex(), row, row);
            Bench.Apply(event);
            endInsertRows();
        } else {
            // Apply answers the row it changed.
            changed.push_back(static_cast<int>(Bench.Apply(event).Row));
        }
    }
    // Sorting and removing duplicates means ten progress events on row 2 give a single
    // dataChanged.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const int row : changed)
        emit dataChanged(index(row, 0), index(row, BenchColumnCount - 1));
    // One CountsChanged per non-empty batch.
    if (!events.empty())
        emit CountsChanged();
}

void TBenchModel::Refresh() {
    // Only the Elapsed cell of running rows changes with time.
    const int elapsed = static_cast<int>(TBenchColumn::Elapsed);
    for (const std::size_t row : Bench.RunningRows())
        emit dataChanged(index(static_cast<int>(row), elapsed), index(static_cast<int>(row), elapsed));
}

void TBenchModel::Warn(const std::string& text) {
    emit Warned(QString::fromStdString(text));
}

void TBenchModel::Summarise(const std::string& text, int exitCode) {
    emit Summarised(QString::fromStdString(text), exitCode);
}

void TBenchOutput::Queue() {
    // Called with Gathered's lock held.
    if (Gathered->Queued)
        return;
    Gathered->Queued = true;
    // The lambdas take the model pointer and a shared_ptr to Gathered, not this, so the gathered
    // state lives as long as a queued hand-over.
    TBenchModel* model = Model;
    QMetaObject::invokeMethod(
        model,
        [gathered = Gathered, model] {
            // The first hand-over of a burst waits a little for the rest of it.
            QTimer::singleShot(GatherMs, model, [gathered, model] {
                std::vector<TStationEvent> events;
                bool tick = false;
                {
                    std::lock_guard<std::mutex> lock(gathered->Lock);
                    events.swap(gathered->Events);
                    tick = gathered->Tick;
                    gathered->Tick = false;
                    // Queued is cleared under the same lock as the swap, so an event added
                    // afterwards starts a new hand-over and none is lost.
                    gathered->Queued = false;
                }
                // Applied outside the lock, so the station's thread is not held up while the table
                // changes.
                model->ApplyAll(events);
                if (tick)
                    model->Refresh();
            });
        },
        Qt::QueuedConnection);
}

void TBenchOutput::Event(const TStationEvent& event) {
    std::lock_guard<std::mutex> lock(Gathered->Lock);
    Gathered->Events.push_back(event);
    Queue();
}

void TBenchOutput::Tick(std::chrono::steady_clock::time_point) {
    std::lock_guard<std::mutex> lock(Gathered->Lock);
    // Ticks between hand-overs fold into one flag.
    Gathered->Tick = true;
    Queue();
}

void TBenchOutput::Warning(const std::string& text) {
    TBenchModel* model = Model;
    // A warning is not gathered: it goes to the queue at once.
    QMetaObject::invokeMethod(
        model, [model, text] { model->Warn(text); }, Qt::QueuedConnection);
}

void TBenchOutput::Summary(const std::vector<TPortRow>&, const std::string& text, int exitCode) {
    TBenchModel* model = Model;
    // The events still gathered are handed over first: the summary comes after the last of them.
    QMetaObject::invokeMethod(
        model,
        [gathered = Gathered, model, text, exitCode] {
            std::vector<TStationEvent> events;
            {
                std::lock_guard<std::mutex> lock(gathered->Lock);
                // Queued and Tick are left as they are: a hand-over already on its way still runs,
                // finds no events and passes over them without CountsChanged.
                events.swap(gathered->Events);
            }
            model->ApplyAll(events);
            model->Summarise(text, exitCode);
        },
        Qt::QueuedConnection);
}
