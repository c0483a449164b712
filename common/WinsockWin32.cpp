/*
 * Runs WSAStartup for version 2.2 once under std::call_once; every call returns that first result.
 */
#include "common/WinsockWin32.h"

#include <mutex>

#include <winsock2.h>

int WinsockStartError() {
    static std::once_flag once;
    static int startError = 0;
    std::call_once(once, [] {
        WSADATA data{};
        startError = WSAStartup(MAKEWORD(2, 2), &data);
    });
    return startError;
}
