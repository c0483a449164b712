/*
 * Keeps every update read together with its prepared table row, and offers only those the filter
 * takes as rows of a Qt table model. SetRecords and SetFilter both end in Refilter, which rebuilds
 * Shown, the list of indices into Records the filter takes, kept in their held order. Record,
 * ShownRecords, rowCount and data all read through Shown, so view row n is Records[Shown[n]] and
 * its cells come from Rows[Shown[n]].
 */
#include "configurator/windows/HistoryModel.h"

namespace {

// The columns of numbers (EXIT, SECONDS) are aligned to the right.
constexpr int FirstNumberColumn = 6;

} // namespace

THistoryModel::THistoryModel(QObject* parent) : QAbstractTableModel(parent) {}

// Rows must run parallel to records, entry i being the row of update i, because data() indexes
// both vectors with the same Shown index.
void THistoryModel::SetRecords(std::vector<THistoryRecord> records,
                               std::vector<std::vector<std::string>> rows) {
    Records = std::move(records);
    Rows = std::move(rows);
    Refilter();
}

void THistoryModel::SetFilter(const THistoryFilter& filter) {
    Filter = filter;
    Refilter();
}

// Resetting the model makes attached views drop every index they held. Shown stays in the order of
// Records, and no records give zero rows.
void THistoryModel::Refilter() {
    beginResetModel();
    Shown.clear();
    for (std::size_t i = 0; i < Records.size(); ++i)
        if (Filter.Takes(Records[i]))
            Shown.push_back(static_cast<int>(i));
    endResetModel();
}

const THistoryRecord& THistoryModel::Record(int row) const {
    // Row must lie in [0, rowCount()); it is not checked here.
    return Records[static_cast<std::size_t>(Shown[static_cast<std::size_t>(row)])];
}

std::vector<THistoryRecord> THistoryModel::ShownRecords() const {
    std::vector<THistoryRecord> shown;
    shown.reserve(Shown.size());
    for (const int i : Shown)
        shown.push_back(Records[static_cast<std::size_t>(i)]);
    return shown;
}

int THistoryModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(Shown.size());
}

int THistoryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(HistoryTableHeader().size());
}

QVariant THistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const auto& row = Rows[static_cast<std::size_t>(Shown[static_cast<std::size_t>(index.row())])];
        return QString::fromStdString(row[static_cast<std::size_t>(index.column())]);
    }
    // Columns 6 and after are right-aligned; the rest get no alignment and keep the view's
    // default.
    if (role == Qt::TextAlignmentRole && index.column() >= FirstNumberColumn)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return QVariant();
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0)
        return QVariant();
    // Rows are numbered from 1 in the order shown, so after filtering the numbers do not match
    // positions in Records.
    if (orientation == Qt::Vertical)
        return section + 1;
    return section < columnCount()
               ? QString::fromStdString(HistoryTableHeader()[static_cast<std::size_t>(section)])
               : QVariant();
}
