#pragma once

#include "plant/Plant.h"
#include "record/RecordStore.h"

#include <functional>
#include <memory>
#include <string>

// Stores one record line in the plant: the line as written and as JSONB, the columns history
// filters on, its own id (RecordLineId). In the same transaction a plan's update line finishes its
// row's claim: done when it ended OK with the image read back, free again when it failed. A line
// already stored changes nothing. inserted tells whether it was new.
bool StorePlantLine(TPgConnection& connection, const std::string& line, bool& inserted, std::string& why);

// The lines of the local record file not yet in the plant, sent (see StorePlantLine).
struct TSyncResult {
    bool Ok = false;
    std::size_t Sent = 0;    // lines stored now
    std::size_t Already = 0; // lines the plant held before
    std::string Why;
};
TSyncResult SyncPlantRecords(TPlant& plant, const std::string& file);

// "plant: 3 record lines sent, 12 already there"
std::string SyncResultText(const TSyncResult& result);

// The record of a plant: every line into the local record file first (the local record stays
// whole), then into the plant. When the plant cannot be reached the line waits in the file (a
// warning says so) for the next start or `ze50321 plant sync`. Read answers the plant's lines.
class TPlantRecordStore final : public TRecordStore {
public:
    TPlantRecordStore(std::shared_ptr<TPlant> plant, std::string file,
                      std::function<void(const std::string&)> warn);
    bool Append(const std::string& line, std::string& why) override;
    bool Read(TRecordLines& out, std::string& why) override;
    std::string Where() const override { return Plant->Shown(); }

private:
    std::shared_ptr<TPlant> Plant;
    std::string File;
    std::function<void(const std::string&)> Warn;
};
