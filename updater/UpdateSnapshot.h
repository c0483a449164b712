#pragma once

#include "common/UpdaterRequest.h"
#include "record/UpdateRecord.h"

#include <string>

// The files of an update taken once, before any port is opened: their bytes, checked, and private
// copies that the workers write from (a worker opens its file by name). A file replaced or rewritten
// while converters are updated then changes neither what they get nor what the record names. The
// copies and their folder go with the snapshot.
class TUpdateSnapshot {
public:
    // Takes the files request asks for: the firmware file with FW, the image with PW.
    explicit TUpdateSnapshot(const TUpdaterRequest& request);
    // An image made for one converter (its plan row's): image's bytes as bank.bin in a scratch
    // folder of its own; what names it in refusals and the record.
    TUpdateSnapshot(const std::string& what, const std::string& image);
    ~TUpdateSnapshot();
    TUpdateSnapshot(const TUpdateSnapshot&) = delete;
    TUpdateSnapshot& operator=(const TUpdateSnapshot&) = delete;

    // Empty when the update may start; else why not, naming the file ("the firmware file fw.sim is
    // empty"), and the exit code the update gives it: that of the phase the file belongs to.
    const std::string& Refusal() const { return Why; }
    int RefusalCode() const { return Code; }

    // The bytes taken; not Taken when not asked for.
    const TTakenFile& Firmware() const { return FirmwareFile; }
    const TTakenFile& Image() const { return ImageFile; }
    // The private copies; empty when not asked for or refused.
    const std::string& FirmwareCopy() const { return FirmwarePath; }
    const std::string& ImageCopy() const { return ImagePath; }

private:
    void Refuse(int code, const std::string& why);
    bool MakeFolder();
    bool Copy(const TTakenFile& file, const std::string& name, std::string& path);

    TTakenFile FirmwareFile, ImageFile;
    std::string FirmwarePath, ImagePath;
    std::string Folder;
    std::string Why;
    int Code = 0;
    int ScratchCode = 0; // the exit code when no copy can be made
};
