/*
 * Tests the history window over a JSON-lines record file. Each test writes Records to a fresh
 * file, opens the window, waits until it has read the file, then checks the table model, the
 * status line, the filters and the CSV export. Exports are compared byte for byte with the CSV
 * printed by the command-line tool's history command with the same filters, so the two must filter
 * and format alike. The field dialog opened by double-click or Return and the report for an
 * unreadable record are covered too.
 */
#include "configurator/windows/UHistory.h"
#include "common/windows/MessageBox.h"
#include "configurator/windows/HistoryModel.h"
#include "configurator/windows/URecordLine.h"

#include "tests/support/Await.h"
#include "tests/support/Process.h"
#include "tests/support/QtHelpers.h"
#include "tests/support/TempDir.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Three updates (one failed, with a label a spreadsheet would take for a formula), a plan's claim
// between them and a last line cut short.
const std::string Records =
    "{\"start\":\"2026-12-09T08:00:00.000Z\",\"port\":\"/dev/ttyUSB0\",\"lines\":{\"init\":\"OK\","
    "\"firmware\":\"OK\",\"project\":\"OK\"},\"duration\":65.25,\"exit_code\":0,\"label\":\"SN-1\"}\n"
    "{\"start\":\"2026-12-10T09:30:00.000Z\",\"port\":\"/dev/ttyUSB1\",\"lines\":{\"init\":\"OK\","
    "\"firmware\":\"OK\",\"project\":\"Error\"},\"duration\":12.5,\"exit_code\":3,\"label\":\"=SN,2\"}\n"
    "{\"kind\":\"claim\",\"row\":1}\n"
    "{\"start\":\"2026-12-10T10:00:00.000Z\",\"port\":\"COM3\",\"adapter\":{\"serial\":\"A5\"},"
    "\"options\":[\"FW\",\"FR\"],\"transfers\":[],\"image\":null,\"exit_code\":0,\"label\":\"SN-3\\u001b\"}\n"
    "{\"start\":\"2026-12-10T11:00";

class History : public ::testing::Test {
protected:
    // Each test starts from the same file contents.
    void SetUp() override { WriteFileBytes(Path, Records); }

    // The window over file, once it has read it.
    std::unique_ptr<TFHistory> Open(const std::string& file) {
        auto window = std::make_unique<TFHistory>(file);
        window->show();
        // Events are processed and Read polled every millisecond for up to 30 s. A timeout is
        // recorded as a failure, but the window is still returned.
        EXPECT_TRUE(Await(
            [&] {
                QApplication::processEvents();
                return window->Read();
            },
            std::chrono::seconds(30), std::chrono::milliseconds(1)));
        return window;
    }

    // Display text of one column for every model row, in row order; column 2 is LABEL.
    static std::vector<std::string> Column(const TFHistory& window, int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < window.Model->rowCount(); ++row)
            cells.push_back(window.Model->index(row, column).data().toString().toStdString());
        return cells;
    }

    static std::vector<std::pair<std::string, std::string>> Fields(QWidget* modal) {
        std::vector<std::pair<std::string, std::string>> fields;
        // A dialog of any other type gives an empty list, so a wrong dialog fails the comparison
        // rather than crashing.
        if (auto* line = qobject_cast<TFRecordLine*>(modal))
            for (int row = 0; row < line->Fields->rowCount(); ++row)
                fields.emplace_back(line->Fields->item(row, 0)->text().toStdString(),
                                    line->Fields->item(row, 1)->text().toStdString());
        return fields;
    }

    TTempDir Dir;
    // Dir is declared first, so it exists when this path is built.
    const std::string Path = Dir / "records.jsonl";
};

TEST_F(History, FiltersAsTheToolAndExportsItsCsv) {
    const auto window = Open(Path);
    EXPECT_EQ(window->windowTitle().toStdString(), "History");
    std::vector<std::string> reached;
    // TabOrder gives object names, which are looked up to compare the accessible names reached by
    // Tab.
    for (const std::string& name : TabOrder(window.get()))
        reached.push_back(
            window->findChild<QWidget*>(QString::fromStdString(name))->accessibleName().toStdString());
    EXPECT_EQ(reached, (std::vector<std::string>{"Since", "Port", "Label", "Failed only", "Updates",
                                                 "Export CSV...", "Close"}));
    // Five lines, but the claim line is no update and the fifth, cut short, is skipped with a note
    // rather than failing the read.
    EXPECT_EQ(window->Status->text().toStdString(),
              "3 of 3 updates shown, from " + Path + "\n" + Path +
                  ": line 5 is cut short (the last one, not ended), skipped");
    std::vector<std::string> header;
    for (int column = 0; column < window->Model->columnCount(); ++column)
        header.push_back(window->Model->headerData(column, Qt::Horizontal).toString().toStdString());
    EXPECT_EQ(header, (std::vector<std::string>{"START", "PORT", "LABEL", "INIT", "FIRMWARE", "PROJECT",
                                                "EXIT", "SECONDS"}));
    std::vector<std::string> failed;
    for (int column = 0; column < 8; ++column)
        failed.push_back(window->Model->index(1, column).data().toString().toStdString());
    // Row 1 is the failed update: exit 3, duration shown as "12.5", label shown as written.
    EXPECT_EQ(failed, (std::vector<std::string>{"2026-12-10T09:30:00.000Z", "/dev/ttyUSB1", "=SN,2", "OK",
                                                "OK", "Error", "3", "12.5"}));
    // The control character in the label is shown escaped as \x1b.
    EXPECT_EQ(Column(*window, 2)[2], "SN-3\\x1b");

    const struct {
        std::string Since, Port, Label;
        bool Failed;
        std::vector<std::string> Labels;
    } cases[] = {
        {"", "", "", false, {"SN-1", "=SN,2", "SN-3\\x1b"}},
        {"2026-12-10", "", "", false, {"=SN,2", "SN-3\\x1b"}},
        {"2026-12-10T09:45", "", "", false, {"SN-3\\x1b"}},
        {"", "ttyUSB0", "", false, {"SN-1"}},
        {"", "/dev/ttyUSB1", "", false, {"=SN,2"}},
        {"", "COM3", "", false, {"SN-3\\x1b"}},
        {"", "", "=SN,2", false, {"=SN,2"}},
        {"", "", "", true, {"=SN,2"}},
        {"", "ttyUSB0", "", true, {}},
    };
    int exported = 0;
    for (const auto& c : cases) {
        window->SinceEdit->setText(QString::fromStdString(c.Since));
        window->PortEdit->setText(QString::fromStdString(c.Port));
        window->LabelEdit->setText(QString::fromStdString(c.Label));
        window->FailedBox->setChecked(c.Failed);
        // The table follows the edits at once; there is no apply step.
        EXPECT_EQ(Column(*window, 2), c.Labels) << c.Since << c.Port << c.Label << c.Failed;

        // Only non-empty filters are passed to the tool, just as empty edits filter nothing in the
        // window.
        std::vector<std::string> options = {Tool(), "history", "--records", Path, "--csv"};
        for (const auto& [option, value] :
             {std::pair{"--since", c.Since}, {"--port", c.Port}, {"--label", c.Label}})
            if (!value.empty())
                options.insert(options.end(), {option, value});
        if (c.Failed)
            options.push_back("--failed");
        const TRunResult tool = RunProgram(options);
        ASSERT_EQ(tool.Exit, 0) << tool.Err;
        // A separate file per case, so each export is checked on its own.
        const std::string csv = Dir / ("export" + std::to_string(++exported) + ".csv");
        EXPECT_TRUE(window->ExportCsv(csv));
        EXPECT_EQ(ReadFileBytes(csv), tool.Out) << c.Since << c.Port << c.Label << c.Failed;
    }

    // A date being typed holds nothing back, says why, and is no filter to export by.
    const TMessageRecorder messages;
    window->FailedBox->setChecked(false);
    window->PortEdit->clear();
    window->SinceEdit->setText("2026-12-1");
    // The port is cleared and failed-only is off, so the half-typed date leaves all three rows
    // shown.
    EXPECT_EQ(window->Model->rowCount(), 3);
    const std::string refusal =
        "Since takes an existing date (UTC) as 2026-12-10, 2026-12-10T14:30[:15[.123]] "
        "or 2026-12-13T04:22:54.371Z, not \"2026-12-1\"";
    EXPECT_NE(window->Status->text().toStdString().find("\n" + refusal + ": not applied\n"),
              std::string::npos)
        << window->Status->text().toStdString();
    // Export is refused with the same reason and creates no file.
    EXPECT_FALSE(window->ExportCsv(Dir / "refused.csv"));
    EXPECT_FALSE(PathExists(Dir / "refused.csv"));
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"The history cannot be exported: " + refusal});
}

TEST_F(History, ExportCsvWritesTheFileChosenAndSaysWhyItCannot) {
    const auto window = Open(Path);
    window->FailedBox->setChecked(true);
    const std::string chosen = Dir / "failed.csv";
    WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(chosen));
        // The file name chosen in the dialog is the one written.
        static_cast<QDialog*>(dialog)->accept(); // QFileDialog takes the name typed
    });
    window->ExportButton->click();
    EXPECT_EQ(ReadFileBytes(chosen),
              RunProgram({Tool(), "history", "--records", Path, "--csv", "--failed"}).Out);

    const TMessageRecorder messages;
    // A missing folder makes ExportCsv return false and raise a message with the system's reason.
    EXPECT_FALSE(window->ExportCsv(Dir / "no folder/failed.csv"));
    EXPECT_EQ(messages.Texts(),
              std::vector<std::string>{"The history cannot be written to " + (Dir / "no folder/failed.csv") +
                                       ": No such file or directory"});
}

TEST_F(History, ShowsEveryFieldOfALineOnDoubleClickOrEnter) {
    const auto window = Open(Path);
    // The filter holds a real escape character, yet it matches the label shown as \x1b; one row
    // remains.
    window->LabelEdit->setText("SN-3\x1b");
    ASSERT_EQ(window->Model->rowCount(), 1);
    // Nested keys are joined with dots and array items indexed; an empty array shows as [], null
    // as null, and fields keep their order in the line.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"start", "2026-12-10T10:00:00.000Z"},
        {"port", "COM3"},
        {"adapter.serial", "A5"},
        {"options[0]", "FW"},
        {"options[1]", "FR"},
        {"transfers", "[]"},
        {"image", "null"},
        {"exit_code", "0"},
        {"label", "SN-3\\x1b"},
    };
    std::vector<std::pair<std::string, std::string>> shown;
    std::string caption;
    const auto readAndClose = [&](QWidget* modal) {
        shown = Fields(modal);
        caption = modal->accessibleName().toStdString();
        modal->close();
    };
    QWidget* viewport = window->Table->viewport();
    // The centre of the label cell in row 0 is the point clicked.
    const QPoint cell = window->Table->visualRect(window->Model->index(0, 2)).center();
    WhenModalShows(readAndClose);
    // The press, release, double-click, release sequence of a real double click; releases carry no
    // held button.
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, cell, viewport->mapToGlobal(cell), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    EXPECT_EQ(caption, "Record line");
    EXPECT_EQ(shown, expected);

    shown.clear();
    // The callback is registered again before the second dialog.
    WhenModalShows(readAndClose);
    window->Table->setFocus();
    // Return on the focused table opens the same dialog for the current row.
    KeyClick(window->Table, Qt::Key_Return);
    EXPECT_EQ(shown, expected);
}

TEST_F(History, SaysWhyTheRecordCannotBeRead) {
    const TMessageRecorder messages;
    // The directory itself is given as the record file, so reading fails.
    const auto window = Open(Dir.Path());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_EQ(messages.Messages()[0].Caption, "History");
    EXPECT_EQ(messages.Texts()[0],
              "The record cannot be read: cannot read " + Dir.Path() + ": Is a directory");
    // The status line repeats the message text, export is disabled and no rows are shown.
    EXPECT_EQ(window->Status->text(), QString::fromStdString(messages.Texts()[0]));
    EXPECT_FALSE(window->ExportButton->isEnabled());
    EXPECT_EQ(window->Model->rowCount(), 0);
}

} // namespace
