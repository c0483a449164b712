#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <thread>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class THistoryModel;
class TRecordStore;
struct THistoryLoad;

// The record as a table, filtered as `ze50321 history` filters it: "Since", "Port", "Label",
// "Failed only", applied as they change. A row's every field on double-click (or Enter);
// "Export CSV..." writes the rows shown as `history --csv` writes them.
class TFHistory : public QDialog {
    Q_OBJECT
public:
    // Reads the record file at path on a thread of its own: the table fills once it is read, and the
    // window answers meanwhile. An empty path: no folder for the record is known.
    explicit TFHistory(const std::string& recordFile, QWidget* parent = nullptr);
    ~TFHistory() override;
    TFHistory(const TFHistory&) = delete;
    TFHistory& operator=(const TFHistory&) = delete;

    QLineEdit* SinceEdit;
    QLineEdit* PortEdit;
    QLineEdit* LabelEdit;
    QCheckBox* FailedBox;
    QTableView* Table;
    QLabel* Status;
    QPushButton* ExportButton;
    QPushButton* CloseButton;
    THistoryModel* Model;

    // True once the record is read (or found unreadable).
    bool Read() const { return Done; }
    // Writes the rows shown to path as `history --csv` writes them; false after telling the user why.
    bool ExportCsv(const std::string& path);
    void ExportCsvClick();
    // Shows every field of the row shown at row.
    void ShowLine(int row);

private:
    void ReadRecord();
    void Fill(THistoryLoad& load);
    void ApplyFilter();
    void ShowStatus();

    const std::string File;
    // Where the record is read from: the record file, or the plant that the program installed for it.
    std::unique_ptr<TRecordStore> Store;
    std::string Where;
    bool Done = false;
    std::string ReadError;
    std::string SinceRefusal;
    std::vector<std::string> Warnings;
    std::thread Reader;
};

// Opens the history of the record file that updates write (ZE50321_RECORDS where set, else the
// user's own), as a window of its own over parent that deletes itself when closed.
TFHistory* OpenRecordHistory(QWidget* parent);
