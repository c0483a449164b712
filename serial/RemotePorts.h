#pragma once

#include <string>
#include <vector>

// The user's remote ports: serial ports behind a network server, each under a name of the user's,
// kept in a text file of one line a port, "NAME URL" (rfc2217://HOST:PORT or socket://HOST:PORT).
// Blank lines and lines starting with # are left alone.

struct TRemotePort {
    std::string Name;
    std::string Url;
};

// The file: $XDG_CONFIG_HOME/ze50321/remote-ports (~/.config when that is not set) on Linux,
// %APPDATA%\ZE50321\remote-ports.txt on Windows; empty when no such folder is known (the
// platform's file).
std::string RemotePortsFile();

// The ports of file, in its order; a missing file has none. Each line that is not taken (not
// "NAME URL", a URL that is not a network port, a name given before) is left out and said in
// problems as "FILE:LINE: why".
std::vector<TRemotePort> ReadRemotePorts(const std::string& file,
                                         std::vector<std::string>* problems = nullptr);

// Why NAME URL cannot join ports: a name that is empty, has a space or starts with #, a name
// taken, a URL that is not rfc2217://HOST:PORT or socket://HOST:PORT; empty when it can.
std::string RemotePortRefusal(const std::vector<TRemotePort>& ports, const std::string& name,
                              const std::string& url);

// Adds the line "NAME URL" to file (made with its folder when missing), or removes the line of
// NAME; the file is saved whole or not at all (WriteFileReplacing). False with why: the refusal
// above, a name not there, or the system's reason.
bool AddRemotePort(const std::string& file, const std::string& name, const std::string& url,
                   std::string& why);
bool RemoveRemotePort(const std::string& file, const std::string& name, std::string& why);

// A port as the port lists show it: its name there and the device it stands for.
struct TListedPort {
    std::string Name;   // "ttyUSB0", a user port's full path, a remote port's name
    std::string Device; // the device name the workers open: a path or a URL
    bool Remote = false;
};

// Every port the lists show, local first (below devDir, then those linked in userDir) then the
// remote ones of remoteFile (its problems in problems).
std::vector<TListedPort> ListAllPorts(const std::string& devDir, const std::string& userDir,
                                      const std::string& remoteFile,
                                      std::vector<std::string>* problems = nullptr);
