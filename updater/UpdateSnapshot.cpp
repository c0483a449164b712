/*
 * Takes an update's files once: reads each requested file whole, refuses an empty or oversized one
 * (and an image DecodeImage rejects), then copies the bytes into a new private folder under the
 * temporary directory, whose paths the workers open. The constructors check, then call MakeFolder,
 * then Copy, returning at the first refusal. Refuse keeps only the first reason and its exit code
 * and clears both copy paths. The destructor removes the folder and all it holds.
 */
#include "updater/UpdateSnapshot.h"

#include "common/FileContract.h"
#include "common/ProgramPath.h"
#include "common/Utf8Path.h"
#include "params/ImageDecoder.h"
#include "record/RecordFile.h"
#include "updater/ReadBackNames.h"
#include "updater/RegionMap.h"
#include "updater/UpdateExitCode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Numbered names tried for one stamp; if names 0 to 99 all exist, MakeFolder refuses with "every
// name is taken".
constexpr int MaxFolderAttempts = 100;

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using TFile = std::unique_ptr<std::FILE, TFileCloser>;

// Example: 4096 gives "0x1000"; 16 chars hold "0x", eight hex digits and the terminator.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// Why a file of size bytes does not fit region, or empty when it does.
std::string SizeProblem(std::size_t size, TRegionId region) {
    const TRegion r = RegionOf(region);
    // Size zero is tested first, so an empty file reads "is empty" rather than a size message.
    if (size == 0)
        return "is empty";
    if (size > r.Size())
        return "holds " + std::to_string(size) + " bytes, more than the " +
               (region == FirmwareRegion ? "firmware" : "configuration") + " region's " +
               std::to_string(r.Size()) + " (" + Hex(r.First) + " to " + Hex(r.Last) + ")";
    return std::string();
}

// The file's bytes, or why it cannot be taken.
TTakenFile Take(const std::string& path) {
    TTakenFile taken;
    bool missing = false;
    taken.Taken = ReadWholeFile(path, taken.Bytes, taken.Why, &missing);
    // A missing file gets the short reason, as in "the firmware file fw.sim does not exist".
    if (missing)
        taken.Why = "does not exist";
    return taken;
}

bool EndsWithSeparator(const std::string& folder) {
    // Only the last character is checked against PathSeparators; an empty folder counts as having
    // none.
    return !folder.empty() && std::strchr(PathSeparators, folder.back()) != nullptr;
}

} // namespace

TUpdateSnapshot::TUpdateSnapshot(const TUpdaterRequest& request) {
    if (request.FirmwareWrite) {
        const std::string what = "the firmware file " + request.FirmwareFile;
        FirmwareFile = Take(request.FirmwareFile);
        if (!FirmwareFile.Taken) {
            Refuse(ExitFirmwareFailed, what + " " + FirmwareFile.Why);
            return;
        }
        const std::string problem = SizeProblem(FirmwareFile.Bytes.size(), FirmwareRegion);
        if (!problem.empty()) {
            Refuse(ExitFirmwareFailed, what + " " + problem);
            return;
        }
    }
    if (request.ProjectWrite) {
        const std::string image = request.ProjectFolder + ImageFileName;
        const std::string what = "the image " + image;
        ImageFile = Take(image);
        if (!ImageFile.Taken) {
            std::string why = what + " " + ImageFile.Why;
            // ImageFileName is appended by plain concatenation, so "proj" gives "projbank.bin";
            // the hint explains such a miss.
            if (!EndsWithSeparator(request.ProjectFolder))
                why += " (PROJECT-FOLDER " + request.ProjectFolder + " does not end with a separator, and " +
                       ImageFileName + " is appended to it as it is)";
            Refuse(ExitProjectFailed, why);
            return;
        }
        std::string problem = SizeProblem(ImageFile.Bytes.size(), ConfigRegion);
        if (problem.empty()) {
            // Decoding runs only on a size that fits, so a refusal names a single problem.
            const TImageDecoding decoded = DecodeImage(
                reinterpret_cast<const std::uint8_t*>(ImageFile.Bytes.data()), ImageFile.Bytes.size());
            if (!decoded.Decoded)
                problem = "is no configuration image: it " + decoded.Why;
        }
        if (!problem.empty()) {
            Refuse(ExitProjectFailed, what + " " + problem);
            return;
        }
    }
    // Set before the folder is made: with both files requested, a scratch failure counts as the
    // firmware phase's.
    ScratchCode = request.FirmwareWrite ? ExitFirmwareFailed : ExitProjectFailed;
    // With neither file requested, no folder is made, both copies stay empty and nothing is
    // refused.
    if ((request.FirmwareWrite || request.ProjectWrite) && !MakeFolder())
        return;
    if (request.FirmwareWrite &&
        !Copy(FirmwareFile, "firmware-" + PathUtf8(Utf8Path(request.FirmwareFile).filename()), FirmwarePath))
        return;
    if (request.ProjectWrite)
        Copy(ImageFile, ImageFileName, ImagePath);
}

TUpdateSnapshot::TUpdateSnapshot(const std::string& what, const std::string& image) {
    // The caller's bytes are taken as given: nothing is read from disk or decoded here.
    ImageFile.Taken = true;
    ImageFile.Bytes = image;
    ScratchCode = ExitProjectFailed;
    const std::string problem = SizeProblem(image.size(), ConfigRegion);
    if (!problem.empty()) {
        Refuse(ExitProjectFailed, what + " " + problem);
        return;
    }
    if (MakeFolder())
        Copy(ImageFile, ImageFileName, ImagePath);
}

TUpdateSnapshot::~TUpdateSnapshot() {
    if (Folder.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(Utf8Path(Folder), ec);
}

void TUpdateSnapshot::Refuse(int code, const std::string& why) {
    // The first refusal wins; a later call leaves Code and Why as they are.
    if (!Why.empty())
        return;
    Code = code;
    Why = why;
    FirmwarePath.clear();
    ImagePath.clear();
}

bool TUpdateSnapshot::MakeFolder() {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec) {
        Refuse(ScratchCode, "cannot take the files: no temporary folder: " + ec.message());
        return false;
    }
    // Claimed by creating it: several updates at once never share one.
    const std::string stamp = CurrentReadBackStamp();
    std::string name;
    for (int n = 0; n < MaxFolderAttempts; ++n) {
        name = PathUtf8(temp / Utf8Path("ze50321-update-" + stamp + "-" + std::to_string(n)));
        if (std::filesystem::create_directory(Utf8Path(name), ec)) {
            // Access is narrowed to the owner alone.
            std::filesystem::permissions(Utf8Path(name), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ec);
            Folder = name;
            return true;
        }
        if (ec)
            break;
    }
    Refuse(ScratchCode, "cannot take the files: cannot create scratch folder " + name + ": " +
                            (ec ? ec.message() : std::string("every name is taken")));
    return false;
}

bool TUpdateSnapshot::Copy(const TTakenFile& file, const std::string& name, std::string& path) {
    const std::string copy = PathUtf8(Utf8Path(Folder) / Utf8Path(name));
    // Cleared so the strerror text below comes from this open, write or flush.
    errno = 0;
    const TFile out(OpenUtf8File(copy, "wb"));
    const bool written =
        out && std::fwrite(file.Bytes.data(), 1, file.Bytes.size(), out.get()) == file.Bytes.size();
    // The flush is checked so buffered bytes that fail to reach the file still refuse; TFile
    // closes the handle on either return.
    if (!written || std::fflush(out.get()) != 0) {
        Refuse(ScratchCode,
               "cannot take the files: cannot write scratch file " + copy + ": " + std::strerror(errno));
        return false;
    }
    // The path is set only once every byte was written and flushed.
    path = copy;
    return true;
}
