#include "serial/PortName.h"

#include <cctype>

namespace {

constexpr const char* SchemeSeparator = "://";
constexpr const char* Forms = "rfc2217://HOST:PORT or socket://HOST:PORT";

bool IsSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool AllDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

std::string TPortName::Endpoint() const {
    if (Host.find(':') != std::string::npos)
        return "[" + Host + "]:" + std::to_string(Port);
    return Host + ":" + std::to_string(Port);
}

bool IsNetworkPortName(const std::string& name) {
    const std::size_t at = name.find(SchemeSeparator);
    if (at == std::string::npos || at == 0)
        return false;
    for (std::size_t i = 0; i < at; ++i)
        if (!IsSchemeChar(name[i]))
            return false;
    return std::isalpha(static_cast<unsigned char>(name[0])) != 0;
}

bool ParsePortName(const std::string& name, TPortName& result, std::string& error) {
    result = TPortName();
    if (!IsNetworkPortName(name))
        return true;
    const std::size_t at = name.find(SchemeSeparator);
    std::string scheme = name.substr(0, at);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "rfc2217")
        result.Kind = TPortKind::Rfc2217;
    else if (scheme == "socket")
        result.Kind = TPortKind::Socket;
    else {
        error = name + ": unknown scheme \"" + name.substr(0, at) + "\" (" + Forms + ")";
        return false;
    }

    // at + 3 skips the three characters of "://".
    const std::string rest = name.substr(at + 3);
    std::string host;
    std::string port;
    bool hasPort = false;
    if (!rest.empty() && rest[0] == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) {
            error = name + ": the IPv6 address has no closing \"]\" (" + Forms + ")";
            return false;
        }
        // The brackets are stripped from the host; Endpoint adds them back for any host containing
        // a colon.
        host = rest.substr(1, close - 1);
        const std::string after = rest.substr(close + 1);
        if (!after.empty() && after[0] != ':') {
            error = name + ": \"" + after + "\" after the IPv6 address, where \":PORT\" belongs";
            return false;
        }
        hasPort = !after.empty();
        port = hasPort ? after.substr(1) : std::string();
    } else {
        const std::size_t colon = rest.rfind(':');
        // More than one colon without brackets is read as an unbracketed IPv6 address. The error
        // proposes brackets by splitting at the last colon, so "fe80::1:4000" suggests
        // "[fe80::1]:4000".
        if (colon != std::string::npos && rest.find(':') != colon) {
            error = name + ": an IPv6 address goes in brackets, as in [" + rest.substr(0, colon) +
                    "]:" + rest.substr(colon + 1);
            return false;
        }
        hasPort = colon != std::string::npos;
        host = hasPort ? rest.substr(0, colon) : rest;
        port = hasPort ? rest.substr(colon + 1) : std::string();
    }
    if (host.empty()) {
        error = name + ": no host (" + Forms + ")";
        return false;
    }
    if (!hasPort || port.empty()) {
        error = name + ": no port (" + Forms + ")";
        return false;
    }
    // The five-digit limit keeps stoi within int before the 1 to 65535 range check; "0" and
    // "65536" are both refused.
    if (!AllDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535) {
        error = name + ": bad port number \"" + port + "\" (1 to 65535)";
        return false;
    }
    result.Host = host;
    result.Port = std::stoi(port);
    return true;
}

std::string NetworkServerText(const std::string& name) {
    TPortName parsed;
    std::string error;
    if (!IsNetworkPortName(name) || !ParsePortName(name, parsed, error) || parsed.Kind == TPortKind::Local)
        return std::string();
    return std::string(parsed.Kind == TPortKind::Rfc2217 ? "RFC 2217" : "raw TCP") + " server " +
           parsed.Endpoint();
}

std::string PortIdentityKey(const std::string& name) {
    TPortName parsed;
    std::string error;
    if (!IsNetworkPortName(name) || !ParsePortName(name, parsed, error) || parsed.Kind == TPortKind::Local)
        return std::string();
    std::string host = parsed.Host;
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    parsed.Host = host;
    return "net:" + parsed.Endpoint();
}
