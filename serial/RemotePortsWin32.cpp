/*
 * Finds the remote ports file under %APPDATA% and converts the folder name from UTF-16 to UTF-8.
 */
#include "serial/RemotePorts.h"

#include "common/WideTextWin32.h"

#include <vector>

#include <windows.h>

std::string RemotePortsFile() {
    // Called with no buffer, this returns the size the value needs, its terminator included. Zero
    // means the variable is unset.
    const DWORD size = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
    if (size == 0)
        return std::string();
    std::vector<wchar_t> value(size);
    const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), size);
    // A length that reaches size means the value grew between the two calls, and that is taken as
    // unknown.
    if (length == 0 || length >= size)
        return std::string();
    return Utf8FromWide(value.data(), static_cast<int>(length)) + "\\ZE50321\\remote-ports.txt";
}
