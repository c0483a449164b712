#include "station/PortWatch.h"

#include "serial/PortName.h"
#include "station/DistinctDevices.h"

#include <utility>

TPortWatch::TPortWatch(const std::vector<std::string>& present, const std::vector<std::string>& taken,
                       TIdentify identify)
    : Identify(identify ? std::move(identify) : TIdentify(DeviceIdentity)) {
    for (const std::string& port : present)
        Seen[port] = {Identify(port), true};
    for (const std::string& port : taken)
        Seen[port] = {Identify(port), true};
}

std::vector<std::string> TPortWatch::Take(const std::vector<std::string>& listed,
                                          const std::set<std::string>& busy) {
    const std::set<std::string> now(listed.begin(), listed.end());
    std::vector<std::string> take;
    for (const std::string& port : listed) {
        // A port behind a network server neither appears nor goes: it is taken when named (or with
        // --all) as the station starts, never by the watch.
        if (IsNetworkPortName(port))
            continue;
        const std::string identity = Identify(port);
        const auto seen = Seen.find(port);
        bool fresh = seen == Seen.end();
        if (!fresh)
            fresh = identity.empty() || seen->second.Identity.empty()
                        ? !seen->second.Listed // nothing to tell devices apart by: gone and back
                        : identity != seen->second.Identity;
        if (fresh && busy.count(port))
            continue; // taken once its last update has ended
        if (fresh)
            take.push_back(port);
        if (fresh || seen == Seen.end())
            Seen[port] = {identity, true};
        else
            seen->second.Listed = true;
    }
    for (auto& [port, seen] : Seen)
        if (!now.count(port))
            seen.Listed = false;
    return take;
}
