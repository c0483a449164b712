/*
 * Connects a command to its plant. StartPlant makes the TPlant and, in one With call, ensures the
 * connection and checks the schema. When that works and a local file is given, it sends the file's
 * waiting lines. PlantStore and InstallPlantRecordStore then wrap the plant and the file in a
 * TPlantRecordStore.
 */
#include "plant/PlantStart.h"

#include "plant/PlantConninfo.h"
#include "plant/PlantRecords.h"
#include "plant/PlantSchema.h"

#include <cstdio>

TPlantStart StartPlant(const std::string& conninfo, const std::string& localFile) {
    TPlantStart start;
    start.Plant = std::make_shared<TPlant>(conninfo);
    start.Reachable = start.Plant->With([&](TPgConnection& connection) {
        // The && means the schema is checked only on a connection that was made. Why holds the
        // reason from whichever step failed.
        return connection.Ensure(start.Why) && CheckPlantSchema(connection, start.Why);
    });
    // An unreachable plant or no local file skips the sync, but the caller still gets a Plant to
    // build a store on.
    if (!start.Reachable || localFile.empty())
        return start;
    const TSyncResult synced = SyncPlantRecords(*start.Plant, localFile);
    // The note is left empty when the sync worked and sent nothing, so a start with nothing
    // waiting prints nothing.
    if (!synced.Ok)
        start.SyncNote = "plant: the waiting record lines were not sent: " + synced.Why;
    else if (synced.Sent > 0)
        start.SyncNote = SyncResultText(synced);
    return start;
}

std::shared_ptr<TRecordStore> PlantStore(const TPlantStart& start, const std::string& localFile,
                                         std::function<void(const std::string&)> warn) {
    return std::make_shared<TPlantRecordStore>(start.Plant, localFile, std::move(warn));
}

void InstallPlantRecordStore() {
    const std::string conninfo = ChosenPlant("");
    // With no plant chosen, the record store maker is left as it was.
    if (conninfo.empty())
        return;
    // Each store the maker builds runs its own StartPlant, check and sync included. The store is
    // built even when the plant is unreachable, so its lines wait in the file.
    SetRecordStoreMaker([conninfo](const std::string& file) -> std::unique_ptr<TRecordStore> {
        const auto warn = [](const std::string& text) {
            std::fprintf(stderr, "warning: %s\n", text.c_str());
        };
        const TPlantStart start = StartPlant(conninfo, file);
        if (!start.Reachable)
            warn("the plant cannot be used: " + start.Why);
        if (!start.SyncNote.empty())
            std::fprintf(stderr, "%s\n", start.SyncNote.c_str());
        return std::make_unique<TPlantRecordStore>(start.Plant, file, warn);
    });
}
