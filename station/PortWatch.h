#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// Which ports of a bench to take: each port that appears, once, and again only when the device
// behind its name is a new one (the next converter on that adapter, or the next converter's own USB
// port). A name that went away and came back leading to the device it led to before (a simulator's
// link left behind, its pseudo-terminal number given to another program) is not taken; a name that
// leads to another device between two listings is, though it was never seen gone. Where the
// platform cannot tell devices apart, a name is taken again once it went away and came back. A port
// behind a network server (rfc2217://, socket://) never appears: the watch does not take it.
class TPortWatch {
public:
    using TIdentify = std::function<std::string(const std::string& path)>;

    // present: the ports listed when the watch starts; they are left alone until they go and come
    // back, except those in taken, which the station takes at once. identify tells the device behind
    // a name (DeviceIdentity unless given; empty: cannot be told).
    TPortWatch(const std::vector<std::string>& present, const std::vector<std::string>& taken,
               TIdentify identify = {});

    // The ports of a new listing to take now: listed, and new as above; a port whose last update
    // still runs (busy) is taken once it has ended.
    std::vector<std::string> Take(const std::vector<std::string>& listed, const std::set<std::string>& busy);

private:
    struct TSeen {
        std::string Identity; // the device behind the name when it was taken or first seen
        bool Listed = true;   // in the last listing
    };
    TIdentify Identify;
    std::map<std::string, TSeen> Seen; // every name seen since the watch began
};
