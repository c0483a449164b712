#include "plant/PlantStart.h"
#include "updater/ProcessArguments.h"
#include "updater/windows/UUpdate.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Taken before Qt removes the options it knows.
    const std::vector<std::string> args = ProcessArguments(argc, argv);
    QApplication app(argc, argv);
    // The window takes no options: $ZE50321_PLANT sends its record line to a plant as well.
    InstallPlantRecordStore();
    RunUpdaterProgram(args);
    return 0;
}
