#pragma once

#include "plant/Plant.h"
#include "record/RecordStore.h"

#include <functional>
#include <memory>
#include <string>

// A plant as a command starts with it: the connection made, its schema checked, and the lines that
// wait in the local record file sent. Reachable false (with Why) when the server cannot be reached
// or its schema does not fit: a run with records alone goes on (its lines wait in the file), a
// plan's run refuses to start.
struct TPlantStart {
    std::shared_ptr<TPlant> Plant;
    bool Reachable = false;
    std::string Why;
    std::string SyncNote; // "plant: 2 record lines sent, ..." when lines were waiting; else empty
};
TPlantStart StartPlant(const std::string& conninfo, const std::string& localFile);

// The store a command writes its lines to with a plant (see TPlantRecordStore).
std::shared_ptr<TRecordStore> PlantStore(const TPlantStart& start, const std::string& localFile,
                                         std::function<void(const std::string&)> warn);

// For a program that takes no options (the updater's window, the bench window): where
// $ZE50321_PLANT is set, every record line the program writes through ChosenRecordStore also goes to
// that plant, its warnings on standard error.
void InstallPlantRecordStore();
