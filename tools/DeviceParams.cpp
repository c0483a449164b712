/*
 * Reads the first block of the converter's configuration region into a scratch file through a
 * TDeviceReader, decodes it as a configuration image, and reports the parameters as NAME=VALUE
 * lines, a JSON document, or both. RunParamsFromDevice checks the command line, builds the reader
 * with its text on standard error, and hands it to ReadDeviceParams. ReadDeviceParams calls the
 * reader in a fixed order: Open, Read, ShowOutcome, then Finish. Finish runs on every path once
 * the scratch file exists. A close signal's exit code replaces whatever the read decided, even a
 * successful decode.
 */
#include "tools/DeviceParams.h"

#include "common/JsonWriter.h"
#include "tools/Commands.h"
#include "tools/ParamSettings.h"

#include "common/FileContract.h"
#include "params/ImageBuilder.h"
#include "params/ImageDecoder.h"
#include "updater/StatusTable.h"

#include <cstdio>

namespace {

// The exit code when the block decoded into parameters.
constexpr int ExitDecoded = 0;
// The exit code for a missing device, a failed or abandoned read, a short reply, or a block that
// holds no image.
constexpr int ExitNoParams = 1;

std::string Help() {
    return "Usage: ze50321 params --device DEVICE [OPTIONS]\n"
           "\n"
           "Reads the configuration region's first block (0x024000) from a converter in its boot mode,\n"
           "sending nothing but read commands, decodes the configuration image in it and shows its\n"
           "parameters as 'ze50321 params PROJECT_FOLDER' does, one NAME=VALUE a line. A block that\n"
           "holds no image (erased, another header, a bit-rate code outside 1 to 9) is said so.\n"
           "\n"
           "Options:\n" +
           DeviceReadOptionsHelp(true) +
           "\n"
           "Exit codes: 0 shown; 1 device not found, the read failed or was given up, or the block holds\n"
           "no image; 64 usage; 130 Ctrl-C (129 SIGHUP, 143 SIGTERM).\n";
}

// Turns bytes into two upper-case hex digits each, with one space between bytes and none in front.
// For example, bytes 0x0A and 0xFF give "0A FF". The unsigned char cast stops bytes above 0x7F
// from printing as sign-extended values. An empty input gives an empty string.
std::string Hex(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", static_cast<unsigned char>(c));
        text += hex;
    }
    return text;
}

} // namespace

TDeviceParams ReadDeviceParams(TDeviceReader& reader) {
    TDeviceParams out;
    // Every path starts out as "no params". Only a decoded image or a signal code replaces this
    // value.
    out.Exit = ExitNoParams;
    // The scratch file outlives the reader's Finish below. Its destructor deletes the file when
    // this function returns.
    const TScratchFile scratch;
    if (!scratch.Problem().empty()) {
        // Before the port is opened: nothing could be read into it.
        out.Error = scratch.Problem();
        reader.Print("ze50321: " + out.Error);
        return out;
    }
    if (!reader.Open({ConfigRegion})) {
        out.Error = reader.FailureText();
    } else {
        std::string block;
        // FailureText is empty when the read never started and left no transfer record, device
        // error or interruption, so the fallback text covers that case.
        if (!reader.Read(ConfigRegion, BlockSize, scratch)) {
            out.Error = reader.FailureText();
            if (out.Error.empty())
                out.Error = "the read did not complete";
        } else if (!scratch.Contents(block)) {
            out.Error = "cannot read back " + scratch.Path();
            reader.ShowOutcome(ConfigRegion, PhaseError);
        } else if (block.size() != BlockSize) {
            // As read and verify refuse it: the bytes would stand at the wrong offsets.
            out.Error = "the converter's reply did not carry " + std::to_string(BlockSize) + " bytes";
            reader.ShowOutcome(ConfigRegion, PhaseError);
            reader.Print(out.Error + ".");
        } else {
            // The hex is set before decoding so that the JSON document still shows the bytes when
            // no image is found. Only the first FullImageLength bytes are kept.
            out.ImageHex = Hex(block.substr(0, FullImageLength));
            const TImageDecoding d =
                DecodeImage(reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
            out.Decoded = d.Decoded;
            out.Values = d.Values;
            if (d.Decoded) {
                out.Exit = ExitDecoded;
            } else {
                out.Error = "the configuration region " + d.Why;
                // Capitalises the leading 't' of "the configuration region" so the message can
                // open a printed sentence.
                out.Error[0] = 'T';
            }
            // A block that was read but holds no image gets its own outcome on the region's line,
            // distinct from a failed read.
            reader.ShowOutcome(ConfigRegion, d.Decoded ? PhaseOk : PhaseErrorAfterRead);
        }
        // Only the decode failure prints here. The short-reply branch prints its own line, and the
        // read failures leave ImageHex empty.
        if (!out.Decoded && !out.ImageHex.empty())
            reader.Print(out.Error + ".");
    }
    // Finish also runs after a failed Open. The sequence's own Finish does nothing when the device
    // was not found or the session was abandoned.
    reader.Finish();
    // A close signal or a user abandonment overrides even a successful decode, so the exit becomes
    // 128 plus the signal number.
    if (const int signalCode = reader.SignalExitCode())
        out.Exit = signalCode;
    return out;
}

// Refuses --set and any project folder next to --device, then reads and prints. Usage errors
// return before any port is touched.
int RunParamsFromDevice(const std::vector<std::string>& arguments) {
    std::vector<TOptionRule> rules = DeviceReadOptionRules();
    rules.push_back({"--device", true});
    rules.push_back({"--set"});
    TArguments parsed(arguments, rules, arguments.size());
    if (parsed.Help) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    const TDeviceReadOptions options = DeviceReadOptionsOf(parsed);
    const std::string device = parsed.Value("--device").value_or("");
    const char* const apart = "' does not go with --device (a project folder, --set)";
    // Only one refusal reason is given: --set is checked before a positional argument.
    if (parsed.Has("--set"))
        parsed.Refuse("'--set" + std::string(apart));
    else if (!parsed.Positional.empty())
        parsed.Refuse("'" + parsed.Positional[0] + apart);
    if (device.empty())
        parsed.Refuse("--device needs a device path");
    if (!parsed.Error.empty())
        return UsageError("params", parsed.Error, Help(), options.Json);
    // The lines and the progress go to standard error, so that standard output has the form
    // 'params PROJECT_FOLDER' gives (or holds the document).
    TDeviceReader reader(device, options, stderr);
    const TDeviceParams found = ReadDeviceParams(reader);
    if (found.Decoded) {
        // With --json, standard output must hold only the JSON document, so the NAME=VALUE lines
        // move to standard error.
        std::FILE* const out = options.Json ? stderr : stdout;
        for (const auto& [name, value] : ShownParameters(found.Values))
            std::fprintf(out, "%s=%s\n", name.c_str(), value.c_str());
        std::fflush(out);
    }
    if (options.Json) {
        TJsonWriter json;
        json.BeginObject();
        reader.WriteJsonMembers(json);
        json.Key("parameters");
        // "parameters" is null whenever decoding failed. "image" is an empty string when nothing
        // was read.
        if (found.Decoded) {
            json.BeginObject();
            for (const auto& [name, value] : ShownParameters(found.Values))
                json.Member(name, value);
            json.EndObject();
        } else {
            json.Null();
        }
        json.Member("image", found.ImageHex)
            .Member("error", found.Error)
            .Member("exit_code", found.Exit)
            .EndObject();
        std::fputs(json.Text().c_str(), stdout);
    }
    // The same value the JSON document carries as "exit_code".
    return found.Exit;
}
