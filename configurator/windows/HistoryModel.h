#pragma once

#include "record/RecordHistory.h"

#include <QAbstractTableModel>

#include <string>
#include <vector>

// The record's updates as a table of the columns `ze50321 history` prints. Holds every update read
// and shows those the filter takes: a filter changed costs one pass over what is held, no reading.
class THistoryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit THistoryModel(QObject* parent = nullptr);

    // Replaces what is held; rows are the updates' table rows (HistoryTableRow), one each.
    void SetRecords(std::vector<THistoryRecord> records, std::vector<std::vector<std::string>> rows);
    void SetFilter(const THistoryFilter& filter);

    // The update shown in row, and those shown, in their order.
    const THistoryRecord& Record(int row) const;
    std::vector<THistoryRecord> ShownRecords() const;
    int Held() const { return static_cast<int>(Records.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void Refilter();

    std::vector<THistoryRecord> Records;
    std::vector<std::vector<std::string>> Rows;
    std::vector<int> Shown; // indices into Records
    THistoryFilter Filter;
};
