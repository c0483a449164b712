#include "serial/RemotePorts.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

std::string RemotePortsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute folder counts, as the base directory rules say.
    if (config && config[0] == '/')
        return std::string(config) + "/ze50321/remote-ports";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        home = h;
    else if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir)
        home = user->pw_dir;
    return home.empty() ? std::string() : home + "/.config/ze50321/remote-ports";
}
