/*
 * Builds the one JSON line that describes a finished update, writing members through TJsonWriter
 * in a fixed order: the times, host and program, the port and adapter, the firmware, the image,
 * the options, the lines, the transfers with their totals, and then the duration, exit code, label
 * and any plan. The firmware and image sections describe the bytes the update took, which are
 * hashed and decoded here. A file that could not be taken or hashed is written with null fields
 * and an error text rather than failing the line. UtcIsoTime turns time points into the record's
 * millisecond UTC text through CivilDate's day-to-date arithmetic.
 */
#include "record/UpdateRecord.h"

#include "common/FileContract.h"
#include "common/JsonWriter.h"
#include "common/ProgramPath.h"
#include "common/UpdaterRequest.h"
#include "params/ImageBuilder.h"
#include "params/ImageDecoder.h"
#include "params/ShownParameters.h"
#include "record/Sha256.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilDate(std::int64_t days, int& year, unsigned& month, unsigned& day) {
    // Shifting the epoch to 0000-03-01 puts the leap day at the end of each year, and eras are
    // 400-year blocks of 146097 days. The adjusted division floors negative days into the era
    // before. Example: day 0 becomes 719468, which gives era 4, dayOfEra 135080, yearOfEra 369,
    // dayOfYear 306 and shifted 10, that is, 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    // Months count from March as 0, so shifted 10 and 11 are January and February, and those
    // months belong to the next civil year (hence the +1 below).
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of(PathSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path as the record keeps it: made absolute, so that a line read later names the file.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::u8path(path), error);
    // When an absolute path cannot be made, the path is kept as given rather than failing the
    // line.
    return error ? path : absolute.u8string();
}

void WriteAdapter(TJsonWriter& json, const TPortAdapter& a) {
    json.Key("adapter").BeginObject();
    json.Member("vendor_id", a.VendorId).Member("product_id", a.ProductId).Member("serial", a.Serial);
    json.Member("product", a.Product).Member("maker", a.Maker).EndObject();
}

void WriteChanged(TJsonWriter& json, const TTakenFile& file) {
    if (file.Changed)
        json.Member("changed_during_transfer", true);
}

void WriteFirmware(TJsonWriter& json, const TUpdateRecord& r) {
    json.Key("firmware");
    // Firmware that was not asked for is written as null instead of an object, which keeps it
    // apart from a take that failed.
    if (!r.FirmwareWrite) {
        json.Null();
        return;
    }
    json.BeginObject().Member("name", BaseName(r.FirmwareFile)).Member("path", Absolute(r.FirmwareFile));
    const TTakenFile& taken = r.Firmware;
    if (taken.Taken) {
        json.Member("size", static_cast<std::uint64_t>(taken.Bytes.size()));
        // A hashing failure becomes a null sha256 with the exception's text, and the size stays
        // written.
        try {
            json.Member("sha256", Sha256Hex(taken.Bytes));
        } catch (const std::exception& e) {
            json.Key("sha256").Null().Member("error", e.what());
        }
    } else {
        json.Key("size").Null().Key("sha256").Null().Member("error", taken.Why);
    }
    WriteChanged(json, taken);
    json.EndObject();
}

void WriteImage(TJsonWriter& json, const TUpdateRecord& r) {
    json.Key("image");
    if (!r.ProjectWrite) {
        json.Null();
        return;
    }
    // An image made from a plan's row names the plan, not the project's bank.bin it did not come from.
    json.BeginObject().Member("path", r.Plan ? r.Plan->Path : Absolute(r.ProjectFolder + ImageFileName));
    const TTakenFile& taken = r.Image;
    if (!taken.Taken) {
        json.Key("hex").Null().Key("parameters").Null().Member("error", taken.Why);
        WriteChanged(json, taken);
        json.EndObject();
        return;
    }
    const std::string& bytes = taken.Bytes;
    // The hex holds at most FullImageLength bytes of the taken image, while the decoding below is
    // given all of them.
    json.Member("hex", HexText(bytes.substr(0, FullImageLength)));
    const TImageDecoding decoded =
        DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    json.Key("parameters");
    if (decoded.Decoded) {
        json.BeginObject();
        for (const auto& [name, value] : ShownParameters(decoded.Values))
            json.Member(name, value);
        json.EndObject();
    } else {
        // An image that cannot be decoded still has its hex written; its parameters become null,
        // with the decoder's reason.
        json.Null().Member("error", decoded.Why);
    }
    WriteChanged(json, taken);
    json.EndObject();
}

void WriteTransfers(TJsonWriter& json, const std::vector<TRecordTransfer>& transfers) {
    // The totals are summed over all transfers and written after the array as top-level blocks and
    // retries; no transfers gives an empty array and totals of 0.
    std::int64_t blocks = 0, retries = 0;
    json.Key("transfers").BeginArray();
    for (const auto& t : transfers) {
        json.BeginObject().Member("region", t.Region).Member("direction", t.Direction);
        json.Member("blocks", t.Blocks).Member("retries", t.Retries).Member("bytes", t.Bytes);
        json.Member("seconds", t.Seconds).Member("failed", t.Failed).Member("given_up", t.GivenUp);
        json.Member("error", t.Error).EndObject();
        blocks += t.Blocks;
        retries += t.Retries;
    }
    json.EndArray().Member("blocks", blocks).Member("retries", retries);
}

} // namespace

const char* const ProgramVersion = ZE_PROGRAM_VERSION;

std::string UtcIsoTime(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const std::int64_t ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
    const std::int64_t msPerDay = 86400000;
    // This is floor division, so a moment before 1970 falls on the previous day and inDay stays
    // within 0..86399999. Example: ms -1 gives days -1 and inDay 86399999, which is
    // 1969-12-31T23:59:59.999Z.
    const std::int64_t days = (ms >= 0 ? ms : ms - msPerDay + 1) / msPerDay;
    const std::int64_t inDay = ms - days * msPerDay;
    int year = 0;
    unsigned month = 0, day = 0;
    CivilDate(days, year, month, day);
    // The 24-character text fits with room to spare for a year wider than four digits.
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", year, month, day,
                  static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                  static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
    return text;
}

std::string UpdateRecordLine(const TUpdateRecord& r) {
    TJsonWriter json;
    json.BeginObject().Member("start", UtcIsoTime(r.Start)).Member("end", UtcIsoTime(r.End));
    json.Member("host", r.Host)
        .Member("user", r.User)
        .Member("program", r.Program)
        .Member("version", r.Version);
    json.Member("port", r.Port);
    WriteAdapter(json, r.Adapter);
    WriteFirmware(json, r);
    WriteImage(json, r);
    json.Key("options").BeginArray();
    // Only the options that are set are written, always in this order; an update with none gives
    // an empty array.
    const std::pair<bool, const char*> options[] = {{r.FirmwareWrite, FirmwareWriteWord},
                                                    {r.FirmwareRead, FirmwareReadWord},
                                                    {r.ProjectWrite, ProjectWriteWord},
                                                    {r.ProjectRead, ProjectReadWord}};
    for (const auto& [on, word] : options)
        if (on)
            json.String(word);
    json.EndArray();
    json.Key("lines").BeginObject().Member("init", r.InitLine).Member("firmware", r.FirmwareLine);
    json.Member("project", r.ProjectLine).EndObject();
    if (!r.PortReason.empty())
        json.Member("port_reason", r.PortReason);
    WriteTransfers(json, r.Transfers);
    // End minus Start in seconds as a double; an End before Start gives a negative duration.
    const double duration = std::chrono::duration<double>(r.End - r.Start).count();
    json.Member("duration", duration).Member("exit_code", r.ExitCode).Member("label", r.Label);
    if (r.Plan)
        WritePlanRecord(json, *r.Plan);
    json.EndObject();
    return json.Text();
}
