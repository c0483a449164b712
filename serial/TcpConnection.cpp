/*
 * Builds the reason texts that both platforms' TTcpConnection errors carry.
 */
#include "serial/TcpConnection.h"

std::string ConnectionClosedText(const std::string& endpoint) {
    return "connection closed by " + endpoint;
}

std::string ConnectTimeoutText(const std::string& endpoint, int timeoutMs) {
    // Rounds up to whole seconds: 1500 ms gives "2 s" and 1 ms gives "1 s".
    const int seconds = (timeoutMs + 999) / 1000;
    return "no connection to " + endpoint + " within " + std::to_string(seconds) + " s";
}

std::string CannotResolveText(const std::string& host, const std::string& why) {
    return "cannot resolve " + host + ": " + why;
}
