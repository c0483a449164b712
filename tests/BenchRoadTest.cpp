#include "configurator/ProjectPaths.h"
#include "configurator/windows/BenchModel.h"
#include "configurator/windows/ConfiguratorWindows.h"
#include "configurator/windows/HistoryModel.h"
#include "configurator/windows/UBench.h"
#include "configurator/windows/UBootSer.h"
#include "configurator/windows/UHistory.h"
#include "configurator/windows/UVelmoreFirmWare.h"
#include "record/RecordPlace.h"
#include "tests/support/Await.h"
#include "tests/support/Bytes.h"
#include "tests/support/QtHelpers.h"
#include "tests/support/SequenceSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateDevice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// The road through the bench on a real display, driven by the controls' accessible names as a
// screen reader finds them: Update a Bench in the main window, an address range, eight labels typed,
// every port ticked, Start; eight simulated converters, one of them falling silent. Screenshots of
// the bench mid-run and at its end go into $ZE_ROAD_SHOTS. tests/bench-road runs it under Xvfb.

namespace {

// As Pump, but through the event loop that the program runs (QApplication::exec), not processEvents.
bool RunLoop(const std::function<bool()>& condition, int seconds = 120) {
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        held = condition();
        if (held || clock.elapsed() > seconds * 1000)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return held;
}

bool Pump(const std::function<bool()>& condition, int seconds = 120) {
    return Await(
        [&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return condition();
        },
        std::chrono::seconds(seconds), std::chrono::milliseconds(2));
}

// Whether the screen shows anything but black where window's inside is.
bool Painted(QWidget* window) {
    const QRect inside = window->geometry();
    const QImage pixels =
        window->screen()->grabWindow(0, inside.x(), inside.y(), inside.width(), inside.height()).toImage();
    for (int y = 0; y < pixels.height(); y += 4)
        for (int x = 0; x < pixels.width(); x += 4)
            if (qGray(pixels.pixel(x, y)) > 16)
                return true;
    return false;
}

// The one control of window with that accessible name.
template <class T> T* Named(QWidget* window, const char* name) {
    T* found = nullptr;
    int count = 0;
    for (T* w : window->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisible()) {
            found = w;
            ++count;
        }
    EXPECT_EQ(count, 1) << name;
    return found;
}

void Type(QWidget* edit, const std::string& text) {
    edit->setFocus();
    for (const char c : text)
        KeyClick(edit, c);
    KeyClick(edit, Qt::Key_Return);
}

// What the screen shows of window, its frame included.
void Shot(QWidget* window, const std::string& path) {
    QCoreApplication::processEvents();
    const QRect frame = window->frameGeometry();
    const QPixmap pixels =
        window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    ASSERT_TRUE(pixels.save(QString::fromStdString(path), "PNG")) << path;
    std::printf("road: screenshot %s\n", path.c_str());
}

} // namespace

TEST(BenchRoad, EightConvertersOneFailingThroughTheWindows) {
    const char* shots = std::getenv("ZE_ROAD_SHOTS");
    if (!shots || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs a display and ZE_ROAD_SHOTS: tests/bench-road runs it under Xvfb";
    const TTempDir dir;
    std::filesystem::create_directories(dir / "Prog/MASTER");
    std::filesystem::create_directories(dir / "Prog/PROJECTS/Line 1");
    std::filesystem::create_directories(dir / "dev");
    WriteFileBytes(dir / "Prog/MASTER/vod50321.sim", Pattern(16000, 7));
    ::setenv(RecordFileVariable, (dir / "records.jsonl").c_str(), 1);
    TFBootSer::DeviceFolder = dir / "dev";
    TFBootSer::UserPortFolder = dir / "no-ports";

    std::vector<std::unique_ptr<TUpdateDevice>> converters;
    for (int i = 0; i < 8; ++i) {
        TSimulatorOptions o;
        o.Baud = 57600;
        o.SilentAfter = i == 5 ? 30 : 0;
        o.LinkPath = dir / ("dev/ttyUSB" + std::to_string(i));
        converters.push_back(std::make_unique<TUpdateDevice>(o));
    }

    TConfiguratorWindows windows(dir / "Prog/Velmora_RAZ2Idi");
    ProjectDir = dir / "Prog/PROJECTS/Line 1";
    ProjectName = "/Line 1";
    SetProjectPaths();
    FVelmoreFirmWare->ShowCaption(ProjectName);
    FVelmoreFirmWare->show();
    FVelmoreFirmWare->BenchMade = [](TFBench& bench) {
        bench.AdjustSetup = [](TStationSetup& setup) {
            setup.SetUpWorker = ShortenLinkTimings;
            setup.GiveUpSeconds = 1;
        };
    };
    Named<QAbstractButton>(FVelmoreFirmWare, "Update a Bench")->click();
    TFBench* bench = FVelmoreFirmWare->Bench.get();
    ASSERT_NE(bench, nullptr);
    bench->move(20, 20);
    ASSERT_TRUE(Pump([&] { return bench->isActiveWindow() || bench->isVisible(); }));

    Named<QAbstractButton>(bench, "Address range")->click();
    Named<QLineEdit>(bench, "First and last address")->setText("192.168.10.101-192.168.10.124");
    Named<QAbstractButton>(bench, "Address range")->click();
    for (int i = 1; i <= 8; ++i)
        Type(Named<QLineEdit>(bench, "Label"), "A-10" + std::to_string(i));
    QListWidget* ports = Named<QListWidget>(bench, "Ports");
    ASSERT_EQ(ports->count(), 8);
    for (int i = 0; i < ports->count(); ++i)
        ports->item(i)->setCheckState(Qt::Checked);
    Named<QAbstractButton>(bench, "Start")->click();
    ASSERT_TRUE(bench->Running());

    // Mid-run: the silent converter given up, the others well on their way.
    const TBenchRows& rows = bench->Model().Rows();
    ASSERT_TRUE(Pump([&] {
        if (rows.Tally().Errors() != 1 || rows.Size() != 8)
            return false;
        for (std::size_t r = 0; r < rows.Size(); ++r)
            if (rows.At(r).Result.empty() && (rows.At(r).Line != "FIRMWARE" || rows.At(r).Percent < 40))
                return false;
        return true;
    })) << bench->Model().CountsText();
    Shot(bench, std::string(shots) + "/bench-window.png");

    ASSERT_TRUE(Pump([&] { return !bench->Running(); }));
    EXPECT_EQ(bench->LastExitCode(), 2);
    EXPECT_EQ(rows.Tally().Ok(), 7);
    std::set<std::string> addresses;
    for (std::size_t r = 0; r < rows.Size(); ++r) {
        std::printf("road: %s\n", bench->Model().RowText(static_cast<int>(r)).c_str());
        if (rows.At(r).Result == ResultOk)
            addresses.insert(rows.At(r).Address);
    }
    EXPECT_EQ(addresses.size(), 7u);
    Shot(bench, std::string(shots) + "/bench-window-ended.png");

    // The record of the day in the History window, opened by its button from the program's own
    // event loop, as a click or a key reaches it there; the screen must show the window painted.
    QAbstractButton* historyButton = Named<QAbstractButton>(bench, "History");
    QTimer::singleShot(0, historyButton, [historyButton] { historyButton->click(); });
    TFHistory* history = nullptr;
    ASSERT_TRUE(RunLoop([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* h = qobject_cast<TFHistory*>(w); h && h->isVisible() && h->Read())
                history = h;
        return history != nullptr;
    }));
    EXPECT_EQ(history->Model->rowCount(), 8);
    // Where the window manager put it: moved, the window would be painted again anyway.
    EXPECT_TRUE(RunLoop([&] { return Painted(history); }, 20)) << "the History window is not painted";
    history->move(60, 60);
    Shot(history, std::string(shots) + "/history-window.png");
    history->close();
    bench->close();
    TFBootSer::DeviceFolder = "/dev";
}
