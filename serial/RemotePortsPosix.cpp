/*
 * Finds the remote ports file on POSIX systems: under XDG_CONFIG_HOME, else under the home
 * directory, else nowhere.
 */
#include "serial/RemotePorts.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

std::string RemotePortsFile() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute folder counts, as the base directory rules say.
    if (config && config[0] == '/')
        return std::string(config) + "/ze50321/remote-ports";
    std::string home;
    // HOME counts only when it is absolute. Otherwise the effective user's password entry supplies
    // the home directory.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/') {
        home = h;
    } else {
        passwd entry{};
        passwd* user = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &user) == 0 && user &&
            user->pw_dir)
            home = user->pw_dir;
    }
    // An empty result means no folder is known, and the callers then refuse to add or remove.
    return home.empty() ? std::string() : home + "/.config/ze50321/remote-ports";
}
