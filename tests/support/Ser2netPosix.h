#pragma once

// Debian's ser2net for the tests, started in the foreground with a configuration of the test's own
// on the loopback, in front of a simulator's pseudo-terminal.

#include "tests/support/Await.h"
#include "tests/support/LoopbackServerPosix.h"
#include "tests/support/Process.h"
#include "tests/support/TempDir.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline constexpr const char* Ser2net = "/usr/sbin/ser2net";

// True when something listens on 127.0.0.1:port (from the kernel's table, so that no connection
// is made that the server would take for a client).
inline bool Listening(int port) {
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state;
        fields >> slot >> address >> remote >> state;
        if (address == local && state == "0A")
            return true;
    }
    return false;
}

// ser2net in the foreground on 127.0.0.1:Port, RFC 2217 or raw, in front of device.
class TSer2net {
public:
    TSer2net(const TTempDir& dir, const std::string& device, bool rfc2217)
        : Port(TLoopbackServer::UnusedPort()), Process(Arguments(dir, device, rfc2217), dir / "ser2net.out") {
    }

    bool Ready() {
        return Process.Started() && Await([&] { return Listening(Port); });
    }
    void Kill() { Process.Signal(SIGKILL); }

    const int Port;

private:
    std::vector<std::string> Arguments(const TTempDir& dir, const std::string& device, bool rfc2217) const {
        const std::string config = dir / (rfc2217 ? "rfc2217.yaml" : "raw.yaml");
        WriteFileBytes(config, "connection: &line\n  accepter: " +
                                   std::string(rfc2217 ? "telnet(rfc2217),tcp," : "tcp,") + "127.0.0.1," +
                                   std::to_string(Port) + "\n  connector: serialdev," + device +
                                   ",115200n81,local\n");
        return {Ser2net, "-n", "-d", "-c", config, "-P", dir / "ser2net.pid"};
    }

    TProcess Process;
};
