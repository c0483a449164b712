/*
 * Keeps the user's named remote ports in a plain text file of "NAME URL" lines and merges them
 * with the local ports into one list. Every operation rereads the whole file, so the file is the
 * only state, and nothing is cached between calls. Reading goes from ReadLines through IsComment
 * and Split to RemotePortRefusal, which also checks a port about to be added. Adding and removing
 * rebuild the list of lines and hand the whole text to WriteFileReplacing. Comment and blank lines
 * pass through untouched.
 */
#include "serial/RemotePorts.h"

#include "common/SafeFile.h"
#include "common/Utf8Path.h"
#include "serial/ComPortProbe.h"
#include "serial/PortName.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The whitespace that separates NAME from URL and is trimmed from line ends: spaces and tabs only.
constexpr const char* Blanks = " \t";

// Deleter for unique_ptr, so the file is closed on every return path of ReadLines, the early ones
// included.
struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The file's lines without their line ends; false with errno when it exists and cannot be read.
bool ReadLines(const std::string& file, std::vector<std::string>& lines) {
    lines.clear();
    // Cleared first, so an open failure that sets no errno reads as a read failure and not as a
    // missing file.
    errno = 0;
    const std::unique_ptr<std::FILE, TFileCloser> in(OpenUtf8File(file, "rb"));
    // A missing file counts as read, with no lines; any other open failure returns false.
    if (!in)
        return errno == ENOENT;
    std::string text;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0)
        text.append(chunk, got);
    if (std::ferror(in.get()))
        return false;
    // Splits on '\n' and drops one '\r' before it. "a\r\nb" gives "a" and "b". A trailing '\n'
    // adds no empty last line, because the loop stops when start reaches the size.
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return true;
}

std::string Trimmed(const std::string& s) {
    const std::size_t first = s.find_first_not_of(Blanks);
    if (first == std::string::npos)
        return std::string();
    // Keeps the span from the first to the last non-blank character: " x y\t" gives "x y".
    return s.substr(first, s.find_last_not_of(Blanks) - first + 1);
}

bool IsComment(const std::string& line) {
    const std::string t = Trimmed(line);
    return t.empty() || t[0] == '#';
}

// NAME and URL of a line; false when it is not two words.
bool Split(const std::string& line, std::string& name, std::string& url) {
    const std::string t = Trimmed(line);
    const std::size_t gap = t.find_first_of(Blanks);
    if (gap == std::string::npos)
        return false;
    name = t.substr(0, gap);
    url = Trimmed(t.substr(gap));
    return url.find_first_of(Blanks) == std::string::npos;
}

bool Save(const std::string& file, const std::vector<std::string>& lines, std::string& why) {
    std::string text;
    // Each line gets a '\n', so a saved file always ends with a line end.
    for (const std::string& line : lines)
        text += line + "\n";
    std::error_code ec;
    const std::filesystem::path path = Utf8Path(file);
    // The folder is made first. A folder that already exists leaves ec clear.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        why = "cannot make the folder of " + file + ": " + ec.message();
        return false;
    }
    if (!WriteFileReplacing(file, text)) {
        why = "cannot save " + file + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

std::vector<TRemotePort> ReadRemotePorts(const std::string& file, std::vector<std::string>* problems) {
    std::vector<TRemotePort> ports;
    std::vector<std::string> lines;
    // No known file means no ports and no problem.
    if (file.empty())
        return ports;
    if (!ReadLines(file, lines)) {
        if (problems)
            problems->push_back("cannot read " + file + ": " + std::strerror(errno));
        return ports;
    }
    // Each line is checked against the ports taken before it, so the first line wins a repeated
    // name. Line numbers in problems count from 1.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (IsComment(lines[i]))
            continue;
        std::string name, url, why;
        if (!Split(lines[i], name, url))
            why = "not NAME URL";
        else
            why = RemotePortRefusal(ports, name, url);
        if (why.empty())
            ports.push_back({name, url});
        else if (problems)
            problems->push_back(file + ":" + std::to_string(i + 1) + ": " + why);
    }
    return ports;
}

std::string RemotePortRefusal(const std::vector<TRemotePort>& ports, const std::string& name,
                              const std::string& url) {
    // The checks run in order: the name's form, then a name already taken, then the URL. Only the
    // first failing reason is returned.
    if (name.empty() || name.find_first_of(" \t\r\n") != std::string::npos || name[0] == '#')
        return "the name '" + name + "' is empty, has a space or starts with #";
    for (const TRemotePort& p : ports)
        if (p.Name == name)
            return "the name " + name + " is taken (" + p.Url + ")";
    TPortName parsed;
    std::string error;
    // A local path always parses and leaves error empty, so it gets the generic text and not a
    // parse error.
    if (url.find_first_of(" \t\r\n") != std::string::npos || !ParsePortName(url, parsed, error) ||
        parsed.Kind == TPortKind::Local)
        return error.empty() ? url + ": not a network port (rfc2217://HOST:PORT or socket://HOST:PORT)"
                             : error;
    return std::string();
}

bool AddRemotePort(const std::string& file, const std::string& name, const std::string& url,
                   std::string& why) {
    if (file.empty()) {
        why = "no folder for the remote ports file is known";
        return false;
    }
    std::vector<std::string> lines;
    // The raw lines are read so that comments and blank lines are written back as they were.
    if (!ReadLines(file, lines)) {
        why = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    // The check runs against the ports as ReadRemotePorts takes them, and that call's problems are
    // ignored. The new line goes at the end.
    why = RemotePortRefusal(ReadRemotePorts(file), name, url);
    if (!why.empty())
        return false;
    lines.push_back(name + " " + url);
    return Save(file, lines, why);
}

bool RemoveRemotePort(const std::string& file, const std::string& name, std::string& why) {
    std::vector<std::string> lines;
    if (file.empty() || !ReadLines(file, lines)) {
        why = file.empty() ? "no folder for the remote ports file is known"
                           : "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        std::string lineName, url;
        // Every two-word line whose first word is name is dropped, including a duplicate line or
        // one with a bad URL.
        if (!IsComment(line) && Split(line, lineName, url) && lineName == name)
            continue;
        kept.push_back(line);
    }
    // When nothing matched, the file is left unwritten.
    if (kept.size() == lines.size()) {
        why = "no remote port named " + name + " in " + file;
        return false;
    }
    return Save(file, kept, why);
}

std::vector<TListedPort> ListAllPorts(const std::string& devDir, const std::string& userDir,
                                      const std::string& remoteFile, std::vector<std::string>* problems) {
    std::vector<TListedPort> ports;
    for (const std::string& name : ListComPorts(devDir))
        ports.push_back({name, ComPortPath(name, devDir), false});
    for (const std::string& path : ListUserComPorts(userDir))
        ports.push_back({path, path, false});
    for (const TRemotePort& remote : ReadRemotePorts(remoteFile, problems))
        ports.push_back({remote.Name, remote.Url, true});
    return ports;
}
