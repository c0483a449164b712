/*
 * Turns a device path into a row's short name: a network endpoint, else the path below the device
 * folder, else its last part.
 */
#include "station/PortRow.h"

#include "common/ProgramPath.h"
#include "serial/ComPortProbe.h"
#include "serial/PortName.h"

std::string PortShortName(const std::string& path) {
    // A port behind a network server: its host and port.
    TPortName network;
    std::string error;
    if (IsNetworkPortName(path) && ParsePortName(path, network, error) && network.Kind != TPortKind::Local)
        return network.Endpoint();
    const std::string dev = std::string(DefaultPortFolder) + "/";
    // Strictly longer, so the folder path itself never shortens to an empty name.
    if (path.size() > dev.size() && path.compare(0, dev.size(), dev) == 0)
        return path.substr(dev.size());
    const auto slash = path.find_last_of(PathSeparators);
    return slash == std::string::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
}
