/*
 * Implements the params command, which reads a project's communication parameters the way the Set
 * Communication window shows them, optionally changes them with NAME=VALUE settings and saves them
 * through the project session's checks. If the command line names --device, the whole command is
 * handed to RunParamsFromDevice before any parsing. Otherwise the values come from ReadAsWindow,
 * pass through ApplySetting once per setting and, with --set, go to SaveParams. The shown
 * parameters and, with --json, one JSON document follow. Under --json standard output holds only
 * the JSON, so the NAME=VALUE text moves to standard error.
 */
#include "tools/Arguments.h"

#include "common/JsonWriter.h"
#include "common/Utf8Path.h"
#include "tools/Commands.h"
#include "tools/DeviceParams.h"
#include "tools/ParamSettings.h"

#include "configurator/ProjectSession.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace {

// Returned both when SaveParams reports a failed check and when it throws; command-line problems
// take UsageError's code instead.
constexpr int ExitRefused = 1; // a check failed or the file cannot be written

const char* const Help =
    "Usage: ze50321 params [--json] PROJECT_FOLDER [--set NAME=VALUE ...]\n"
    "       ze50321 params --device DEVICE [--json] [--trace] [--give-up SECONDS] [--reset]\n"
    "\n"
    "Shows the project's communication parameters as the Set Communication window shows them (a\n"
    "missing or unreadable value takes the window's fallback, a missing or broken file the defaults),\n"
    "one NAME=VALUE a line. With --set the values are changed, the window's seventeen checks run in\n"
    "their order, and pargen.xml is written exactly as the window's OK writes it; when a check fails\n"
    "its message goes to standard error and nothing is written.\n"
    "\n"
    "Names and values:\n"
    "  can-bitrate=20K|50K|100K|125K|250K|500K|800K|1000K|22.22K\n"
    "  can-frame=2.0A|2.0B         CAN Bus 2.0A (CobID 11Bit) or 2.0B (CobID 29Bit)\n"
    "  ip=A.B.C.D                  the converter's IP ADDRESS\n"
    "  mask=A.B.C.D                SUBNET Mask\n"
    "  gateway=off|on|A.B.C.D      GATEWAY: off, on, or on with this address\n"
    "  gateway-address=A.B.C.D     the gateway's address without switching it\n"
    "  dest=A.B.C.D                IP ADDRESS DESTINATION\n"
    "  port=N                      Port, 0 to 65535\n"
    "  transport=tcp|udp\n"
    "  multiframe=on|off           Enable Multiframe in Ethernet\n"
    "  role=client-server|server   Client/Server or Only Server (shown with TCP)\n"
    "  udp-broadcast=on|off        UDP Broadcast (shown with UDP)\n"
    "Octets and the port are kept as typed (\"010\" stays \"010\"), as in the window.\n"
    "\n"
    "  --json   one JSON document on standard output: the parameters, whether the file was\n"
    "           written, the failed check, the exit code; the text goes to standard error\n"
    "\n"
    "With --device the parameters come from a converter's configuration image, read over the serial\n"
    "line ('ze50321 params --device --help' tells more).\n"
    "\n"
    "Exit codes: 0 shown or written; 1 a check failed or the file cannot be written; 64 usage.\n";

// What the window would show: its defaults, then the file's values with their fallbacks.
TParamValues ReadAsWindow(const TProjectSession& session, bool& exists) {
    // The document only lives for this read, and the values are copied out of read before it ends.
    pugi::xml_document doc;
    TWindowParams read;
    const TParamSource source = session.LoadParams(doc, read);
    // Any source other than NoFile counts as existing, including a file that did not load as File,
    // so file_existed can be true while only the defaults are returned.
    exists = source != TParamSource::NoFile;
    if (source != TParamSource::File)
        return TParamValues{}; // a file that does not parse leaves the defaults
    TParamValues v = read.Values;
    // The stored CAN bitrate goes through ShownCanBr, so the value reported and later saved is the
    // one the window would display.
    v.CanBr = ShownCanBr(v.CanBr);
    return v;
}

} // namespace

int RunParams(const std::vector<std::string>& arguments) {
    for (const auto& a : arguments) {
        // The scan stops at "--", so an argument after it that only looks like --device stays a
        // positional.
        if (a == "--")
            break;
        // Both the separate form "--device DEVICE" and the joined form "--device=DEVICE" switch to
        // reading from a converter.
        if (a == "--device" || a.rfind("--device=", 0) == 0)
            return RunParamsFromDevice(arguments);
    }
    // PROJECT_FOLDER, then with --set the settings.
    const bool setting = TArguments(arguments, {{"--json"}, {"--set"}}, arguments.size()).Has("--set");
    TArguments parsed(arguments, {{"--json"}, {"--set"}}, setting ? arguments.size() : 1);
    if (parsed.Help) {
        std::fputs(Help, stdout);
        return 0;
    }
    const bool json = parsed.Has("--json");
    parsed.NeedPositional(1, "PROJECT_FOLDER is needed");
    // With --set at least one NAME=VALUE must follow the folder, which makes a second positional
    // required.
    if (setting)
        parsed.NeedPositional(2, "--set needs NAME=VALUE");
    std::error_code ec;
    // The error_code overload keeps is_directory from throwing, so a path that cannot be examined
    // simply counts as not a folder. Positional may be empty once NeedPositional has recorded its
    // error, hence the test before indexing.
    if (!parsed.Positional.empty() && !std::filesystem::is_directory(Utf8Path(parsed.Positional[0]), ec))
        parsed.Refuse(parsed.Positional[0] + " is not a folder");
    // Every usage problem found so far is reported here at once, before any file is touched.
    if (!parsed.Error.empty())
        return UsageError("params", parsed.Error, Help, json);
    const std::string folder = WithoutTrailingSeparators(parsed.Positional[0]);
    const std::vector<std::string> settings(parsed.Positional.begin() + 1, parsed.Positional.end());
    TProjectSession session;
    session.UseProjectFolder(folder);
    const std::string path = session.ParamFilePath();

    bool exists = false;
    // Settings are applied on top of what the window would show, so a name that is not set keeps
    // the file's value or the default. The first setting ApplySetting rejects ends the command as
    // a usage error before anything is written.
    TParamValues values = ReadAsWindow(session, exists);
    for (const auto& s : settings) {
        std::string why;
        if (!ApplySetting(s, values, why))
            return UsageError("params", why, Help, json);
    }

    int code = 0;
    bool written = false;
    std::optional<TParamCheckFailure> failed;
    std::string error;
    if (setting) {
        // SaveParams returns the failed check, or nothing when the file was written. An exception
        // leaves failed empty and written false and puts its message in error.
        pugi::xml_document doc;
        try {
            failed = session.SaveParams(doc, values);
            written = !failed;
            if (failed)
                error = failed->Message;
        } catch (const std::exception& e) {
            error = e.what();
        }
        // A failed check and an exception both end with exit code 1.
        if (!written)
            code = ExitRefused;
        if (!error.empty())
            std::fprintf(stderr, "%s\n", error.c_str());
    }
    // Shown after a set only when it was written: what the window would now show.
    std::FILE* const text = json ? stderr : stdout;
    // After a refused set, values holds settings that never reached the file, so printing them as
    // parameters would misreport the file.
    if (!setting || written)
        for (const auto& [name, value] : ShownParameters(values))
            std::fprintf(text, "%s=%s\n", name.c_str(), value.c_str());
    if (json) {
        TJsonWriter doc;
        // Unlike the text, the JSON always carries the parameters. After a refused set these are
        // the values that were tried.
        doc.BeginObject().Member("file", path).Member("file_existed", exists).Key("parameters").BeginObject();
        for (const auto& [name, value] : ShownParameters(values))
            doc.Member(name, value);
        doc.EndObject().Member("written", written).Key("failed_check");
        // failed_check is an object only when a check failed; after an exception it is null and
        // the message is in error.
        if (failed)
            doc.BeginObject()
                .Member("number", failed->Number)
                .Member("field", failed->Field)
                .Member("message", failed->Message)
                .EndObject();
        else
            doc.Null();
        doc.Member("error", error).Member("exit_code", code).EndObject();
        std::fputs(doc.Text().c_str(), stdout);
    }
    return code;
}
