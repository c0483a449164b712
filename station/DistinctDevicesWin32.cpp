#include "station/DistinctDevices.h"

#include "common/WideTextWin32.h"

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>

std::string DeviceNumber(const std::string& path) {
    // "COM3", "com3" and "\\.\COM3" are one port; a name that is no port leads nowhere.
    std::string name = path.rfind("\\\\.\\", 0) == 0 ? path.substr(4) : path;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    wchar_t target[1024];
    if (!name.empty() && QueryDosDeviceW(WideFromUtf8(name).c_str(), target, 1024) != 0)
        return name;
    // Another file: where its links lead.
    std::error_code ec;
    const auto resolved = std::filesystem::canonical(std::filesystem::u8path(path), ec);
    return ec ? std::string() : "file:" + resolved.u8string();
}

std::string DeviceIdentity(const std::string&) {
    // Windows tells nothing that changes when a port comes again: the watch goes by its absence.
    return std::string();
}
