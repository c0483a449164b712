#pragma once

#include "record/RecordFile.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where record lines are kept: what a line holds is made elsewhere (UpdateRecordLine,
// ClaimRecordLine); a store only writes whole lines and reads them back. The JSON-lines file is the
// first store; a plant's database (plant/) another, made by the programs that link it.
class TRecordStore {
public:
    virtual ~TRecordStore() = default;
    // Appends one line (JSON ending in a line break). False with why when it is not kept; a store
    // that keeps it for later (a database out of reach) answers true and says so through Warn.
    virtual bool Append(const std::string& line, std::string& why) = 0;
    // Every line kept, in the order kept, with warnings for lines that are no record.
    virtual bool Read(TRecordLines& out, std::string& why) = 0;
    // Where the lines are, as shown to the user: a path, or a connection with its password masked.
    virtual std::string Where() const = 0;
};

// The JSON-lines record file at path (see RecordFile.h).
class TRecordFileStore final : public TRecordStore {
public:
    explicit TRecordFileStore(std::string path) : Path(std::move(path)) {}
    bool Append(const std::string& line, std::string& why) override;
    bool Read(TRecordLines& out, std::string& why) override;
    std::string Where() const override { return Path; }

private:
    std::string Path;
};

// A line's own id: the SHA-256 of its text (its line break left out) in lower-case hex. A line sent
// twice has one id, and a store keeps it once.
std::string RecordLineId(const std::string& line);

// The records of a store read as JSON (ParseRecordLine), in its order, with the warnings of the
// lines left out.
struct TParsedRecords {
    std::vector<nlohmann::ordered_json> Records;
    std::vector<std::string> Warnings;
};
bool ReadParsedRecords(TRecordStore& store, TParsedRecords& out, std::string& why);

// How a program that links a plant's store makes one for a record file chosen as ChosenRecordFile
// chooses it; answers nullptr to keep the file alone. Installed once by the program's main before
// any thread starts (the updater's window and the bench window take $ZE50321_PLANT this way).
using TRecordStoreMaker = std::function<std::unique_ptr<TRecordStore>(const std::string& file)>;
void SetRecordStoreMaker(TRecordStoreMaker maker);

// The store a command writes to: the installed maker's, else the record file itself; nullptr when
// no file is known.
std::unique_ptr<TRecordStore> ChosenRecordStore(const std::string& recordsOption);
