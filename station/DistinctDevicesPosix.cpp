#include "station/DistinctDevices.h"

#include <sys/stat.h>

#include <string>

namespace {

std::string ChangeTime(const struct stat& s) {
    return std::to_string(static_cast<long long>(s.st_ctim.tv_sec)) + "." +
           std::to_string(static_cast<long>(s.st_ctim.tv_nsec));
}

} // namespace

std::string DeviceNumber(const std::string& path) {
    struct stat s {};
    if (::stat(path.c_str(), &s) != 0)
        return std::string();
    if (S_ISCHR(s.st_mode))
        return "c" + std::to_string(static_cast<unsigned long long>(s.st_rdev));
    return "f" + std::to_string(static_cast<unsigned long long>(s.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(s.st_ino));
}

std::string DeviceIdentity(const std::string& path) {
    struct stat node {
    }, name{};
    if (::stat(path.c_str(), &node) != 0 || ::lstat(path.c_str(), &name) != 0)
        return std::string();
    // A node made anew (udev, for an adapter plugged in again) has another inode; its change time
    // would also move with a change of its permissions, which makes no new device.
    std::string identity =
        DeviceNumber(path) + " node " + std::to_string(static_cast<unsigned long long>(node.st_ino));
    // A pseudo-terminal's number comes back for another program: only a link made anew (by the
    // simulator started again) tells the next one.
    if (S_ISLNK(name.st_mode))
        identity +=
            " link " + std::to_string(static_cast<unsigned long long>(name.st_ino)) + " " + ChangeTime(name);
    return identity;
}
