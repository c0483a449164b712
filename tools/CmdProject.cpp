/*
 * Implements `ze50321 project new`: it checks the command line, then makes
 * PROGRAM_FOLDER/PROJECTS/NAME through a TProjectSession, the way the configurator's New project
 * does. With --from-device the name is judged first. The converter's configuration is then read
 * and decoded through a TDeviceReader, and only a decoded read lets the folder be made, with those
 * values saved into its parameter file. Every outcome is gathered in a TProjectRun. The end and
 * refused helpers print its error and, under --json, turn it into the single document PrintJson
 * writes to standard output.
 */
#include "tools/Arguments.h"

#include "common/JsonWriter.h"
#include "common/Utf8Path.h"
#include "tools/Commands.h"
#include "tools/DeviceParams.h"
#include "tools/ParamSettings.h"

#include "configurator/NewProject.h"
#include "configurator/ProjectPaths.h"
#include "configurator/ProjectSession.h"
#include "params/ParamFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Exit code of every refusal or failure after the command line was accepted; a failed device read
// returns the reader's own code instead.
constexpr int ExitNotCreated = 1;

const char* const Help =
    "Usage: ze50321 project new [--json] PROGRAM_FOLDER NAME\n"
    "       ze50321 project new [--json] PROGRAM_FOLDER NAME --from-device DEVICE [--trace]\n"
    "                           [--give-up SECONDS] [--reset]\n\n"
    "Makes the project NAME as the configurator's New project does: the folder\n"
    "PROGRAM_FOLDER/PROJECTS/NAME (PROJECTS is made when missing) with its bin folder, no\n"
    "file in them. NAME is one folder name, taken as typed. Prints the project folder.\n\n"
    "With --from-device the converter's configuration region is read first (read\n"
    "commands only, its lines on standard error) and its image decoded; the project then\n"
    "gets the pargen.xml that Set Communication's OK writes for those values, so that\n"
    "'ze50321 build-image' compiles the same 29 bytes. A block that holds no image, or a\n"
    "read that fails, makes nothing. The read ends without the reset request unless\n"
    "--reset is given; --trace and --give-up are those of 'ze50321 read'. NAME is\n"
    "judged before the converter is read.\n\n"
    "With --json one JSON document goes to standard output (the project folder or null,\n"
    "the messages, with --from-device the read and the parameters, the error and the\n"
    "exit code); the text goes to standard error.\n\n"
    "Exit codes: 0 made; 1 refused (\"Name project not valid\", \"Name project not valid\n"
    "because directory already exists\"), the folder cannot be made, or (--from-device)\n"
    "device not found, the read failed, the block holds no image, or pargen.xml cannot be\n"
    "written; 64 usage; 130 Ctrl-C during the read (129 SIGHUP, 143 SIGTERM).\n";

// What project new did, for its document.
struct TProjectRun {
    // Set only with --from-device; its presence is what makes PrintJson add the read's members,
    // the parameters and the image.
    const TDeviceReader* Reader = nullptr; // with --from-device
    // Points at the decode result that lives inside RunProject, so PrintJson must be called before
    // RunProject returns.
    const TDeviceParams* Found = nullptr;
    // Stays empty on every failure, so the document shows folder null and created false; it is set
    // only once the folder and, with --from-device, its parameter file exist.
    std::string Folder; // once made
    // The refusal messages, already printed one per line on standard error by the refused helper.
    std::vector<std::string> Messages;
    std::string Error;
};

// With a reader, parameters is null unless the image was decoded, and image is an empty string
// when nothing was found.
void PrintJson(const TProjectRun& run, int code) {
    TJsonWriter json;
    json.BeginObject();
    if (run.Reader) {
        run.Reader->WriteJsonMembers(json);
        json.Key("parameters");
        if (run.Found && run.Found->Decoded) {
            json.BeginObject();
            for (const auto& [name, value] : ShownParameters(run.Found->Values))
                json.Member(name, value);
            json.EndObject();
        } else {
            json.Null();
        }
        json.Member("image", run.Found ? run.Found->ImageHex : std::string());
    }
    json.Key("folder");
    if (run.Folder.empty())
        json.Null();
    else
        json.String(run.Folder);
    // created is derived from the folder rather than kept separately, so the two can never
    // disagree.
    json.Member("created", !run.Folder.empty()).Key("messages").BeginArray();
    for (const auto& m : run.Messages)
        json.String(m);
    json.EndArray().Member("error", run.Error).Member("exit_code", code).EndObject();
    std::fputs(json.Text().c_str(), stdout);
}

} // namespace

int RunProject(const std::vector<std::string>& arguments) {
    std::vector<TOptionRule> rules = DeviceReadOptionRules();
    rules.push_back({"--from-device", true});
    TArguments parsed(arguments, rules, 3);
    if (parsed.Help) {
        std::fputs(Help, stdout);
        return 0;
    }
    const TDeviceReadOptions options = DeviceReadOptionsOf(parsed);
    const bool fromDevice = parsed.Has("--from-device");
    const std::string device = parsed.Value("--from-device").value_or("");
    // An empty --from-device value is refused, and the read options are refused without
    // --from-device because nothing would be read.
    if (fromDevice && device.empty())
        parsed.Refuse("--from-device needs a device path");
    else if (!fromDevice && (options.Trace || options.Reset || parsed.Has("--give-up")))
        parsed.Refuse("--trace, --give-up and --reset go with --from-device only");
    parsed.NeedPositional(3, "new, PROGRAM_FOLDER and NAME are needed");
    // Tested only while nothing has been refused yet, so an earlier complaint such as too few
    // positionals is the one reported.
    if (parsed.Error.empty() && parsed.Positional[0] != "new")
        parsed.Refuse("unknown subcommand '" + parsed.Positional[0] + "' (only new)");
    if (!parsed.Error.empty())
        return UsageError("project", parsed.Error, Help, options.Json);
    const std::vector<std::string>& args = parsed.Positional;
    // Trailing separators are stripped before the session derives its PROJECTS folder from the
    // program folder.
    const std::string programFolder = WithoutTrailingSeparators(args[1]);
    TProjectSession session;
    session.SetProgramFolder(programFolder);
    const std::string& projects = session.Project().ProjectsDir;
    TProjectRun run;
    // Shared exit path. The error is printed here only when there are no messages, since refused
    // has already printed those; in JSON mode the document carries the same code.
    const auto end = [&run, &options](int code) {
        if (!run.Error.empty() && run.Messages.empty())
            std::fprintf(stderr, "ze50321 project: %s\n", run.Error.c_str());
        if (options.Json)
            PrintJson(run, code);
        return code;
    };
    // Joins the messages into Error with "; ", so messages A and B give "A; B", then ends with
    // ExitNotCreated.
    const auto refused = [&run, &end](const std::vector<std::string>& messages) {
        run.Messages = messages;
        for (const auto& message : messages) {
            std::fprintf(stderr, "%s\n", message.c_str());
            run.Error += (run.Error.empty() ? "" : "; ") + message;
        }
        return end(ExitNotCreated);
    };

    std::optional<TParamValues> values;
    std::optional<TDeviceReader> reader;
    TDeviceParams found;
    if (fromDevice) {
        // The name is judged before the converter is read, and the read comes before anything is
        // made: a converter without an image leaves no project behind.
        if (const auto messages = NewProjectRefusals(projects, args[2]); !messages.empty())
            return refused(messages);
        reader.emplace(device, options, stderr);
        run.Reader = &*reader;
        found = ReadDeviceParams(*reader);
        run.Found = &found;
        // A failed read, or a block holding no image, returns the read's own exit code directly
        // and skips end, so the error is not printed twice; nothing has been made yet.
        if (!found.Decoded) {
            run.Error = found.Error; // the read has said it on the text already
            if (options.Json)
                PrintJson(run, found.Exit);
            return found.Exit;
        }
        values = found.Values;
    }
    // Its result only picks the wording of the error below, used when NewProject fails without
    // messages.
    const bool projectsMade = session.MakeProjectsFolder(); // as at the configurator's start: one level
    const TNewProjectOutcome outcome = session.NewProject(projects, args[2]);
    if (!outcome.Created) {
        // Example: with projects /p/PROJECTS and NAME x, when the PROJECTS folder could not be
        // made this gives "cannot make /p/PROJECTS/x: no PROJECTS folder".
        if (outcome.Messages.empty())
            run.Error = "cannot make " + projects + "/" + args[2] + ": " +
                        (projectsMade ? "the folder cannot be created" : "no PROJECTS folder");
        return refused(outcome.Messages);
    }
    if (values) {
        pugi::xml_document doc;
        BuildParamTree(doc, *values);
        try {
            SaveParamDocument(doc, outcome.Folder + PathSeparator + WindowParamFileName);
        } catch (const std::exception& e) {
            run.Error = e.what();
            std::error_code ec;
            // The error code is ignored because the removal is best effort; the run still reports
            // the save failure with ExitNotCreated and no folder.
            std::filesystem::remove_all(Utf8Path(outcome.Folder), ec); // made just now, and empty but for bin
            return end(ExitNotCreated);
        }
    }
    run.Folder = outcome.Folder;
    // In JSON mode the folder goes to standard error, so standard output holds only the document.
    std::fprintf(options.Json ? stderr : stdout, "%s\n", outcome.Folder.c_str());
    return end(0);
}
