#pragma once

#include <string>

// A device name as the programs take it: a local device path ("/dev/ttyUSB0", "\\.\COM3"), or a
// serial port behind a network server, "rfc2217://HOST:PORT" (the telnet serial-port protocol) or
// "socket://HOST:PORT" (the bytes as they are). HOST is a name, an IPv4 address or an IPv6 address
// in brackets ("[fe80::1]").

enum class TPortKind { Local, Rfc2217, Socket };

struct TPortName {
    TPortKind Kind = TPortKind::Local;
    std::string Host; // without the brackets of an IPv6 address
    int Port = 0;     // 1 to 65535

    // "HOST:PORT" as written, brackets included: how errors and notes name the server.
    std::string Endpoint() const;
};

// True when name has the form of a network device name, SCHEME://..., whatever the scheme.
bool IsNetworkPortName(const std::string& name);

// Parses name into result; false with the reason in error (the name, then what is wrong: no port,
// a bad port number, no host, an unknown scheme). A name that is not of the network form is a local
// path and always parses.
bool ParsePortName(const std::string& name, TPortName& result, std::string& error);

// The server behind a network device name as texts name it: "RFC 2217 server 127.0.0.1:4001",
// "raw TCP server [::1]:4001"; empty for a local path or a name that does not parse.
std::string NetworkServerText(const std::string& name);

// What names one port behind a network server, whatever the scheme: "net:HOST:PORT", the host
// lower-cased (rfc2217://Cab:4001 and socket://cab:4001 lead to one port); empty for a local path or
// a name that does not parse.
std::string PortIdentityKey(const std::string& name);
