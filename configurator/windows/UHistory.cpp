/*
 * Shows the update record as a filterable table. The constructor builds the filter row, the table,
 * the status label and the buttons, then starts a reader thread that reads the store and formats
 * rows away from the GUI thread. The reader packs its outcome into a shared THistoryLoad and
 * queues Fill on the window's thread. Fill installs the current filter, hands records and rows to
 * the model and enables export. Each filter change reruns ApplyFilter, and ShowStatus rebuilds the
 * status from Done, ReadError, SinceRefusal and Warnings. Export writes the model's shown records
 * as CSV, and activating a row opens its fields in a modal TFRecordLine.
 */
#include "configurator/windows/UHistory.h"

#include "common/SafeFile.h"
#include "common/SystemError.h"
#include "common/windows/MessageBox.h"
#include "configurator/windows/HistoryModel.h"
#include "configurator/windows/URecordLine.h"
#include "record/RecordFile.h"
#include "record/RecordHistory.h"
#include "record/RecordPlace.h"
#include "record/RecordStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <cerrno>
#include <memory>

// What the reader thread hands to the window.
struct THistoryLoad {
    // Failed with Why set means there was no Store or Store->Read refused. Otherwise Records and
    // Rows run in parallel, Rows[i] being the table row of Records[i], and Warnings holds the
    // reader's notes on skipped lines.
    bool Failed = false;
    std::string Why;
    std::vector<THistoryRecord> Records;
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::string> Warnings;
};

namespace {

// Warnings listed under the table; the rest are counted.
constexpr std::size_t WarningsShown = 3;

// Adds a caption label and its edit to layout. The buddy lets the caption's & shortcut focus the
// edit, and the placeholder shows the form the filter expects.
QLineEdit* MakeFilterEdit(QWidget* parent, QLayout* layout, const char* name, const QString& caption,
                          const char* accessibleName, const QString& placeholder) {
    auto* label = new QLabel(caption, parent);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setAccessibleName(accessibleName);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption,
                        const char* accessibleName) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    // Enter in the table shows the row's line, it does not press a button.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// An empty recordFile leaves Store null, which ReadRecord reports as an unknown folder. Where
// falls back to the plain file name so the status can name something while the read runs.
TFHistory::TFHistory(const std::string& recordFile, QWidget* parent) : QDialog(parent), File(recordFile) {
    setObjectName("FHistory");
    setAccessibleName("History");
    setWindowTitle("History");
    if (!File.empty())
        Store = ChosenRecordStore(File);
    Where = Store ? Store->Where() : File;

    auto* filters = new QHBoxLayout;
    SinceEdit = MakeFilterEdit(this, filters, "SinceEdit", "&Since", "Since", "2026-12-10T14:30");
    PortEdit = MakeFilterEdit(this, filters, "PortEdit", "&Port", "Port", "ttyUSB0");
    LabelEdit = MakeFilterEdit(this, filters, "LabelEdit", "&Label", "Label", QString());
    FailedBox = new QCheckBox("&Failed only", this);
    FailedBox->setObjectName("FailedBox");
    FailedBox->setAccessibleName("Failed only");
    filters->addWidget(FailedBox);

    // The model is parented to the window and outlives no widget. The table only views it, and all
    // filtering happens in the model.
    Model = new THistoryModel(this);
    Table = new QTableView(this);
    Table->setObjectName("Table");
    Table->setAccessibleName("Updates");
    Table->setModel(Model);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::SingleSelection);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->setWordWrap(false);
    Table->setAlternatingRowColors(true);
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->horizontalHeader()->setStretchLastSection(true);
    // A double-click, or Enter on the current row (the style's activation, so never both at once).
    connect(Table, &QTableView::activated, this, [this](const QModelIndex& index) { ShowLine(index.row()); });

    // Plain text, so a path or a warning taken from the record is shown as written and not read as
    // markup.
    Status = new QLabel(this);
    Status->setObjectName("Status");
    Status->setAccessibleName("Updates shown");
    Status->setTextFormat(Qt::PlainText);
    Status->setWordWrap(true);
    Status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    ExportButton = MakeButton(this, "ExportButton", "&Export CSV...", "Export CSV...");
    // Enabled only by a successful Fill, so an export cannot run before records exist or after a
    // failed read.
    ExportButton->setEnabled(false);
    connect(ExportButton, &QPushButton::clicked, this, [this] { ExportCsvClick(); });
    CloseButton = MakeButton(this, "CloseButton", "Close", "Close");
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportButton);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(Table, 1);
    layout->addWidget(Status);
    layout->addLayout(buttons);
    resize(900, 560);

    // Edits made while the read is still running already set the model's filter, and Fill
    // reapplies them once the records arrive.
    connect(SinceEdit, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(PortEdit, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(LabelEdit, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
    connect(FailedBox, &QCheckBox::toggled, this, [this] { ApplyFilter(); });

    // Done is still false here, so the label reads "Reading the record <Where>...".
    ShowStatus();
    // Started last, once every widget that Fill touches exists.
    Reader = std::thread([this] { ReadRecord(); });
}

TFHistory::~TFHistory() {
    // The reader posts to this window: it ends before the window's events go with it.
    Reader.join();
}

// Runs on the reader thread and touches only Store and a local load, never a widget. The
// shared_ptr lets the queued lambda carry the records to the GUI thread without copying them.
void TFHistory::ReadRecord() {
    auto load = std::make_shared<THistoryLoad>();
    TRecordLines lines;
    if (!Store) {
        load->Failed = true;
        load->Why = "no folder for it is known (set ZE50321_RECORDS)";
    } else if (!Store->Read(lines, load->Why)) {
        load->Failed = true;
    } else {
        // The rows are formatted here so the GUI thread does not format each one.
        load->Records = HistoryRecords(lines.Lines);
        load->Rows.reserve(load->Records.size());
        for (const auto& record : load->Records)
            load->Rows.push_back(HistoryTableRow(record));
        load->Warnings = std::move(lines.Warnings);
    }
    // Queued, so Fill runs on the window's own thread, where widgets may be changed.
    QMetaObject::invokeMethod(
        this, [this, load] { Fill(*load); }, Qt::QueuedConnection);
}

// Done is set first so ShowStatus leaves the reading text in both outcomes. On failure the table
// stays empty and export stays disabled.
void TFHistory::Fill(THistoryLoad& load) {
    Done = true;
    if (load.Failed) {
        ReadError = load.Why;
        ShowStatus();
        ShowErrorBox("The record cannot be read: " + load.Why, "History");
        return;
    }
    Warnings = std::move(load.Warnings);
    // The filter first, so that the records are filtered once, as they arrive.
    ApplyFilter();
    // load is not used after the move.
    Model->SetRecords(std::move(load.Records), std::move(load.Rows));
    ShowStatus();
    Table->resizeColumnsToContents();
    ExportButton->setEnabled(true);
}

// Port and Label are passed as typed, while Since is trimmed first. A Since text that
// HistorySinceMoment rejects leaves filter.Since empty, so no date limit applies. SinceRefusal
// then keeps the reason for the status and blocks export.
void TFHistory::ApplyFilter() {
    THistoryFilter filter;
    const std::string since = SinceEdit->text().trimmed().toStdString();
    SinceRefusal.clear();
    if (!since.empty()) {
        filter.Since = HistorySinceMoment(since).value_or("");
        // While the date is being typed the table is not held back by a part of it.
        if (filter.Since.empty())
            SinceRefusal = "Since " + HistorySinceRefusal(since);
    }
    filter.Port = PortEdit->text().toStdString();
    filter.Label = LabelEdit->text().toStdString();
    filter.Failed = FailedBox->isChecked();
    Model->SetFilter(filter);
    ShowStatus();
}

// For example, with 12 records held and 5 passing the filter, the text is "5 of 12 updates shown,
// from <Where>". With 5 warnings, the first 3 are listed, followed by "and 2 more lines skipped".
void TFHistory::ShowStatus() {
    std::string text;
    if (!Done) {
        text = "Reading the record " + Where + "...";
    } else if (!ReadError.empty()) {
        text = "The record cannot be read: " + ReadError;
    } else {
        text = std::to_string(Model->rowCount()) + " of " + std::to_string(Model->Held()) +
               " updates shown, from " + Where;
        if (!SinceRefusal.empty())
            text += "\n" + SinceRefusal + ": not applied";
        for (std::size_t i = 0; i < Warnings.size() && i < WarningsShown; ++i)
            text += "\n" + Warnings[i];
        if (Warnings.size() > WarningsShown)
            text += "\nand " + std::to_string(Warnings.size() - WarningsShown) + " more lines skipped";
    }
    Status->setText(QString::fromStdString(text));
    // A screen reader reads the state along with the label's name.
    Status->setAccessibleDescription(Status->text());
}

// While Since is refused, export is refused as well, so the file cannot hold rows the user took to
// be limited by date.
bool TFHistory::ExportCsv(const std::string& path) {
    if (!SinceRefusal.empty()) {
        ShowErrorBox("The history cannot be exported: " + SinceRefusal, "History");
        return false;
    }
    if (!WriteFileReplacing(path, HistoryCsv(Model->ShownRecords()))) {
        // errno is read straight after the failed write, before the message box runs code that
        // could change it.
        const int code = errno;
        ShowErrorBox("The history cannot be written to " + path + ": " + SystemErrorText(code), "History");
        return false;
    }
    return true;
}

// Cancelling the dialog gives an empty path, and nothing is written.
void TFHistory::ExportCsvClick() {
    const QString path = QFileDialog::getSaveFileName(this, "Export CSV", QDir::homePath() + "/history.csv",
                                                      "CSV files (*.csv);;All files (*)");
    if (!path.isEmpty())
        ExportCsv(path.toStdString());
}

// A row outside the shown range is ignored. The line dialog lives on the stack and is gone when
// exec returns.
void TFHistory::ShowLine(int row) {
    if (row < 0 || row >= Model->rowCount())
        return;
    TFRecordLine line(Model->Record(row), this);
    line.exec();
}

// ChosenRecordFile picks the file. WA_DeleteOnClose deletes the window on close, so its destructor
// joins the reader then.
TFHistory* OpenRecordHistory(QWidget* parent) {
    auto* window = new TFHistory(ChosenRecordFile(""), parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}
