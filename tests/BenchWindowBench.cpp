// Benchmark of the bench window against `ze50321 simulate --baud 115200` converters; not part of
// the test run. Run: bench/window [--converters N] [--kib N] [--idle SECONDS]
// N converters (default 16) at once through the window, each with N KiB of firmware (default 16)
// and the image, both read back: the process's CPU time (the window, its model and the station's
// threads; the simulators are processes of their own) per second of wall time, and how late a 10 ms
// timer of the user-interface thread fired at worst. Then "Watch for converters" with nothing new
// plugged on the real port list, SECONDS long (default 20): the same two figures.
#include "configurator/ProjectPaths.h"
#include "configurator/windows/BenchModel.h"
#include "configurator/windows/UBench.h"
#include "record/RecordPlace.h"
#include "serial/ComPortProbe.h"
#include "tests/support/Bytes.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string ToolPath() {
    if (std::getenv("ZE_PROGRAM_DIR"))
        return ProgramDir() + "/ze50321";
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string("./BenchWindowBench");
    dir.erase(dir.find_last_of('/') == std::string::npos ? 0 : dir.find_last_of('/'));
    return dir + "/../bin/ze50321";
}

// How late a timer of the user-interface thread fires, at worst, while it runs.
class TLateness {
public:
    static constexpr int IntervalMs = 10;
    TLateness() {
        Timer.setTimerType(Qt::PreciseTimer);
        Timer.setInterval(IntervalMs);
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            const qint64 late = Clock.restart() - IntervalMs;
            Worst = std::max(Worst, late);
        });
    }
    void Start() {
        Worst = 0;
        Clock.start();
        Timer.start();
    }
    qint64 Stop() {
        Timer.stop();
        return Worst;
    }

private:
    QTimer Timer;
    QElapsedTimer Clock;
    qint64 Worst = 0;
};

// Runs the event loop until the bench's station has ended, or bound seconds.
void AwaitEnd(TFBench& bench, int bound) {
    QEventLoop loop;
    QObject::connect(&bench, &TFBench::Ended, &loop, &QEventLoop::quit);
    QTimer::singleShot(bound * 1000, &loop, &QEventLoop::quit);
    if (bench.Running())
        loop.exec();
}

void RunFor(int seconds) {
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int converters = 16, kib = 16, idle = 20;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--converters"))
            converters = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--kib"))
            kib = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--idle"))
            idle = std::atoi(argv[i + 1]);
    }
    try {
        TTempDir dir;
        std::filesystem::create_directories(dir / "Prog/MASTER");
        std::filesystem::create_directories(dir / "Prog/PROJECTS/Bench/bin");
        std::filesystem::create_directories(dir / "dev");
        WriteFileBytes(dir / "Prog/MASTER/vod50321.sim", Pattern(static_cast<std::size_t>(kib) * 1024, 3));
        WriteFileBytes(dir / "Prog/PROJECTS/Bench/bin/bank.bin", ImageSample(4));
        ::setenv(RecordFileVariable, (dir / "records.jsonl").c_str(), 1);
        TProjectValues project;
        project.ExeDir = dir / "Prog";
        project.MasterDir = dir / "Prog/MASTER";
        project.ProjectsDir = dir / "Prog/PROJECTS";
        project.ProjectDir = dir / "Prog/PROJECTS/Bench";
        project.ProjectName = "/Bench";
        SetProjectPaths(project);

        std::vector<std::unique_ptr<TProcess>> simulators;
        for (int i = 0; i < converters; ++i) {
            const std::string name = "ttyUSB" + std::to_string(i);
            simulators.push_back(std::make_unique<TProcess>(
                std::vector<std::string>{ToolPath(), "simulate", "--baud", "115200", "--link",
                                         dir / ("dev/" + name)},
                dir / (name + ".out")));
            if (!simulators.back()->AwaitOutput("\n"))
                throw std::runtime_error("the simulator printed no device path");
        }

        TLateness lateness;
        // Twice: the CPU alone, then with the timer that measures the lateness (its own wake-ups,
        // a hundred a second, would count as the window's).
        for (const bool timed : {false, true}) {
            TFBench bench(project);
            bench.ListPorts = StationPortLister(dir / "dev", dir / "no-ports");
            bench.FillPorts();
            for (int i = 0; i < bench.Ports->count(); ++i)
                bench.Ports->item(i)->setCheckState(Qt::Checked);
            bench.show();
            app.processEvents();
            const double cpu = ProcessCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            if (timed)
                lateness.Start();
            bench.Start();
            AwaitEnd(bench, 600);
            const qint64 worst = timed ? lateness.Stop() : 0;
            const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
            const double used = ProcessCpuSeconds() - cpu;
            std::printf("%d converters at once%s: %s in %.1f s; CPU %.2f s, %.2f %% of one core", converters,
                        timed ? ", a 10 ms timer beside" : "", bench.Model().CountsText().c_str(), seconds,
                        used, 100.0 * used / seconds);
            if (timed)
                std::printf("; the user-interface thread's timer at worst %lld ms late",
                            static_cast<long long>(worst));
            std::printf("\n");
        }
        simulators.clear();

        {
            TFBench bench(project);
            bench.Watch->setChecked(true);
            bench.show();
            app.processEvents();
            bench.Start();
            RunFor(1); // the watch's first listing
            const double cpu = ProcessCpuSeconds();
            QElapsedTimer wall;
            wall.start();
            RunFor(idle);
            const double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
            const double used = ProcessCpuSeconds() - cpu;
            // The timer's own wake-ups would count as the watch's: it runs after the CPU's measure.
            lateness.Start();
            RunFor(5);
            const qint64 worst = lateness.Stop();
            bench.Stop();
            AwaitEnd(bench, 30);
            std::printf(
                "Watch for converters, nothing plugged (%s and the user's port folder): CPU %.3f s in "
                "%.1f s, %.3f %% of one core; the 10 ms timer, 5 s after, at worst %lld ms late\n",
                DefaultPortFolder, used, seconds, 100.0 * used / seconds, static_cast<long long>(worst));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench/window: %s\n", e.what());
        return 1;
    }
    return 0;
}
