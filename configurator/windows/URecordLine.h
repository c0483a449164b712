#pragma once

#include "record/RecordHistory.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// Every field of one record line: a table of the field's path and its value.
class TFRecordLine : public QDialog {
    Q_OBJECT
public:
    TFRecordLine(const THistoryRecord& record, QWidget* parent = nullptr);

    QTableWidget* Fields;
    QPushButton* CloseButton;
};
