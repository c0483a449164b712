/*
 * Implements the ports command, which lists serial ports from a device folder, a user port folder
 * and the remote ports file, checks them with the port doctor, or edits the remote ports file.
 * --add and --remove are handled first by EditRemotePorts, without the usual option parsing.
 * Otherwise local paths are gathered, remote URLs are appended after them, and each entry is
 * either printed or passed to DiagnosePort. The JSON document is built in both modes but written
 * to standard output only under --json, with the text then going to standard error.
 */
#include "tools/Arguments.h"
#include "tools/Commands.h"

#include "serial/ComPortProbe.h"
#include "serial/PortDiagnosis.h"
#include "serial/RemotePorts.h"
#include "tools/DiagnosisJson.h"

#include <cstdio>

namespace {

constexpr int ExitAllOpen = 0;
// Also returned by EditRemotePorts when adding or removing a remote port fails.
constexpr int ExitSomeDoNotOpen = 1;
constexpr int ExitUsage = 64;

// Used inside the help text, so the help still reads sensibly when no configuration folder is
// known.
std::string RemotePortsFileText() {
    const std::string file = RemotePortsFile();
    return file.empty() ? std::string("(no folder known: set XDG_CONFIG_HOME)") : file;
}

// ports --add NAME URL, ports --remove NAME.
int EditRemotePorts(const std::vector<std::string>& arguments) {
    // RunPorts calls this only when arguments[0] is --add or --remove.
    const bool add = arguments[0] == "--add";
    // The counts are exact: --add NAME URL makes three arguments and --remove NAME makes two, so
    // anything extra is refused.
    if (arguments.size() != (add ? 3u : 2u)) {
        std::fprintf(stderr, "ze50321 ports: %s\n",
                     add ? "--add needs NAME and URL, and nothing else"
                         : "--remove needs NAME, and nothing else");
        return ExitUsage;
    }
    std::string why;
    const std::string file = RemotePortsFile();
    if (add ? AddRemotePort(file, arguments[1], arguments[2], why)
            : RemoveRemotePort(file, arguments[1], why)) {
        std::printf("%s %s in %s\n", add ? "Added" : "Removed", arguments[1].c_str(), file.c_str());
        return 0;
    }
    std::fprintf(stderr, "ze50321 ports: %s\n", why.c_str());
    return ExitSomeDoNotOpen;
}

std::string Help() {
    return "Usage: ze50321 ports [--json] [--dev DIR] [--user-ports DIR]\n"
           "       ze50321 ports [--json] [--dev DIR] [--user-ports DIR] --check [DEVICE]\n"
           "       ze50321 ports --user-folder\n"
           "       ze50321 ports --add NAME URL | --remove NAME\n\n"
           "Lists the serial ports that exist, one device path per line, in natural order\n"
           "(/dev/ttyS2 before /dev/ttyS10): ttyS*, ttyUSB*, ttyACM*, ttyAMA*, rfcomm*, the\n"
           "links in serial/by-id/ and links tty* to a pseudo-terminal (such as the converter\n"
           "simulator's), then the ports linked in your own port folder (where a virtual port\n"
           "goes when /dev is not yours to write), then your remote ports, \"URL (NAME)\". A port\n"
           "held by another program is listed too. Any listed path or URL can be given to the\n"
           "updater as its device.\n\n"
           "Remote ports are serial ports behind a network server, rfc2217://HOST:PORT or\n"
           "socket://HOST:PORT, kept one a line, \"NAME URL\", in " +
           RemotePortsFileText() +
           ".\n"
           "  --add NAME URL    adds a remote port (the URL checked, the NAME not taken)\n"
           "  --remove NAME     removes the remote port NAME\n"
           "  --dev DIR         look in DIR instead of /dev\n"
           "  --user-ports DIR  take DIR as your port folder\n"
           "  --user-folder     print your port folder (" +
           UserPortFolder() +
           ") and stop\n"
           "  --check           the port doctor: says of DEVICE (or of every listed port) whether\n"
           "                    it exists, is a terminal and opens for this user, and if not why:\n"
           "                    for a URL, whether the server answers and takes 115200 8N1 and\n"
           "                    DTR on, or the refusal, the time-out or the name that does not resolve;\n"
           "                    the permission and its group (with the command that joins it), the\n"
           "                    programs holding it, a running ModemManager; and what is behind it,\n"
           "                    a pseudo-terminal or an adapter with its driver and USB product name\n"
           "  --json            one JSON document on standard output: {\"ports\": [{\"path\": ...}]},\n"
           "                    with --check each port with its findings and their \"text\"\n\n"
           "Exit codes: 0 listed, or every checked port opens; 1 a checked port does not open\n"
           "(or --check found no port); 64 usage.\n";
}

} // namespace

int RunPorts(const std::vector<std::string>& arguments) {
    if (!arguments.empty() && (arguments[0] == "--add" || arguments[0] == "--remove"))
        return EditRemotePorts(arguments);
    // This first parse accepts every argument as a positional and only detects --check. The real
    // parse then accepts one positional DEVICE with --check and none otherwise.
    const bool check = TArguments(arguments, {{"--check"}}, arguments.size()).Has("--check");
    TArguments parsed(arguments,
                      {{"--json"}, {"--check"}, {"--user-folder"}, {"--dev", true}, {"--user-ports", true}},
                      check ? 1 : 0);
    if (parsed.Help) {
        std::fputs(Help().c_str(), stdout);
        return 0;
    }
    const bool json = parsed.Has("--json");
    // The default stays whole: on Windows it is the device namespace \\.\ with its separator.
    const auto givenDevDir = parsed.Value("--dev");
    // Trailing separators are removed only from a given DIR, so /tmp/dev/ becomes /tmp/dev.
    const std::string devDir = givenDevDir ? WithoutTrailingSeparators(*givenDevDir) : DefaultPortFolder;
    const std::string userDir = parsed.Value("--user-ports").value_or(UserPortFolder());
    // The raw argument count is tested, so any other option or positional next to --user-folder is
    // refused.
    if (parsed.Has("--user-folder") && arguments.size() != 1)
        parsed.Refuse("--user-folder goes alone");
    if (!parsed.Error.empty())
        return UsageError("ports", parsed.Error, Help(), json);
    if (parsed.Has("--user-folder")) {
        std::printf("%s\n", userDir.c_str());
        return 0;
    }
    // A DEVICE named on the command line skips the listing and the remote ports file, which leaves
    // remote empty.
    std::vector<std::string> devices = parsed.Positional;
    std::vector<TRemotePort> remote; // listed after the local ports, by their URL and name
    if (devices.empty()) {
        for (const auto& name : ListComPorts(devDir))
            devices.push_back(ComPortPath(name, devDir));
        for (const auto& path : ListUserComPorts(userDir))
            devices.push_back(path);
        std::vector<std::string> problems;
        remote = ReadRemotePorts(RemotePortsFile(), &problems);
        for (const auto& problem : problems)
            std::fprintf(stderr, "ze50321 ports: warning: %s\n", problem.c_str());
        // The message names the user folder only when one is known.
        if (devices.empty() && remote.empty() && userDir.empty())
            std::fprintf(stderr, "ze50321 ports: no serial ports found in %s\n", devDir.c_str());
        else if (devices.empty() && remote.empty())
            std::fprintf(stderr, "ze50321 ports: no serial ports found in %s nor in %s\n", devDir.c_str(),
                         userDir.c_str());
    }
    TJsonWriter doc;
    doc.BeginObject().Key("ports").BeginArray();
    // The remote URLs come after all local paths, which lets the loop map an index to its remote
    // entry.
    for (const auto& port : remote)
        devices.push_back(port.Url);
    // --check with nothing to check exits 1; a plain listing with nothing found still exits 0.
    int code = check && devices.empty() ? ExitSomeDoNotOpen : ExitAllOpen;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const std::string& path = devices[i];
        // For example, with 3 local paths and 2 remote ports, devices has 5 entries and local is
        // 3, so i = 4 takes remote[1]'s name.
        const std::size_t local = devices.size() - remote.size();
        const std::string name = i >= local ? remote[i - local].Name : std::string();
        // Without --check each entry goes into the JSON and is printed as its path, with " (NAME)"
        // added for a remote port.
        if (!check) {
            doc.BeginObject().Member("path", path);
            if (!name.empty())
                doc.Member("name", name);
            doc.EndObject();
            std::fprintf(json ? stderr : stdout, "%s%s\n", path.c_str(),
                         name.empty() ? "" : (" (" + name + ")").c_str());
            continue;
        }
        // Each diagnosis feeds both the JSON and the text. Any verdict other than Opens sets exit
        // code 1, but the remaining ports are still checked.
        const TPortDiagnosis d = DiagnosePort(path);
        WriteDiagnosisJson(doc, d);
        std::fputs(FormatPortDiagnosis(d).c_str(), json ? stderr : stdout);
        if (d.Verdict != TPortVerdict::Opens)
            code = ExitSomeDoNotOpen;
    }
    // The exit code is stored in the JSON too, so a reader of the document does not need the
    // process status.
    doc.EndArray().Member("exit_code", code).EndObject();
    if (json)
        std::fputs(doc.Text().c_str(), stdout);
    return code;
}
