/*
 * Shows one history record's fields as a read-only, two-column table, with one row per field path
 * and value taken from HistoryFields. A default Close button accepts the dialog.
 */
#include "configurator/windows/URecordLine.h"

#include "common/TerminalText.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFRecordLine::TFRecordLine(const THistoryRecord& record, QWidget* parent) : QDialog(parent) {
    setObjectName("FRecordLine");
    setAccessibleName("Record line");
    setWindowTitle("Record line");

    const auto fields = HistoryFields(record);
    // The row count is fixed from the fields up front, so each setItem below fills an existing
    // row.
    Fields = new QTableWidget(static_cast<int>(fields.size()), 2, this);
    Fields->setObjectName("Fields");
    Fields->setAccessibleName("Fields");
    Fields->setHorizontalHeaderLabels({"Field", "Value"});
    Fields->verticalHeader()->hide();
    Fields->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Fields->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int i = 0; i < static_cast<int>(fields.size()); ++i) {
        const auto& field = fields[static_cast<std::size_t>(i)];
        Fields->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(field.first)));
        // Visibly, so that a line break or an escape in a value cannot disguise it.
        Fields->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(VisibleText(field.second))));
    }
    Fields->resizeColumnsToContents();
    // Stretching is set after the resize, so the Value column takes the width left over by the
    // Field column.
    Fields->horizontalHeader()->setStretchLastSection(true);

    CloseButton = new QPushButton("Close", this);
    CloseButton->setObjectName("CloseButton");
    CloseButton->setAccessibleName("Close");
    // As the default button, Enter anywhere in the dialog closes it.
    CloseButton->setDefault(true);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Fields);
    layout->addWidget(CloseButton, 0, Qt::AlignRight);
    resize(640, 560);
}
