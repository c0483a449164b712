/*
 * Collapses a list of port paths to one path per device. The key is a networked port's identity,
 * else the device number, else the path itself. kept holds one path per key in first-seen order,
 * and slot maps a key to its place in kept. left collects each dropped path with its key, so that
 * same can be filled once the final choice for each key is known.
 */
#include "station/DistinctDevices.h"

#include "serial/PortName.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace {

// An error, such as a path that does not exist, counts as not a link.
bool IsLink(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::u8path(path), ec);
}

} // namespace

std::vector<std::string> DistinctDevices(const std::vector<std::string>& paths,
                                         std::vector<std::pair<std::string, std::string>>* same) {
    std::vector<std::string> kept;
    std::vector<std::pair<std::string, std::string>> left; // a path left out, the device's slot
    std::map<std::string, std::size_t> slot;               // device -> its place in kept
    for (const std::string& path : paths) {
        // A port behind a network server is one device for each host and port.
        const std::string network = PortIdentityKey(path);
        const std::string number = network.empty() ? DeviceNumber(path) : network;
        // A path that leads nowhere gets a key of its own, so it is never merged with another
        // path.
        const std::string device = number.empty() ? "path:" + path : number;
        const auto found = slot.find(device);
        if (found == slot.end()) {
            slot[device] = kept.size();
            kept.push_back(path);
        } else if (kept[found->second] != path && IsLink(kept[found->second]) && !IsLink(path)) {
            left.emplace_back(kept[found->second], device);
            kept[found->second] = path;
        } else {
            left.emplace_back(path, device);
        }
    }
    // same is filled only after all paths are seen, because a kept path can still be replaced
    // later. Repeats of a kept path and paths already in same are skipped.
    if (same)
        for (const auto& entry : left) {
            const std::string& path = entry.first;
            const std::string& keptPath = kept[slot[entry.second]];
            if (keptPath != path &&
                std::none_of(same->begin(), same->end(), [&](const auto& s) { return s.first == path; }))
                same->emplace_back(path, keptPath);
        }
    return kept;
}
