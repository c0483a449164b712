// End to end through a network serial server: Debian's ser2net, started with a configuration of
// the test's own on the loopback in front of the simulator's pseudo-terminal, and `ze50321 read`
// through rfc2217:// and socket://, then the server killed in the middle of a read.

#include "tests/support/Await.h"
#include "tests/support/Bytes.h"
#include "tests/support/LoopbackServerPosix.h"
#include "tests/support/Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* Ser2net = "/usr/sbin/ser2net";

// True when something listens on 127.0.0.1:port (from the kernel's table, so that no connection
// is made that the server would take for a client).
bool Listening(int port) {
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

} // namespace

TEST(Ser2net, ReadThroughRfc2217AndSocketThenTheServerKilled) {
    if (!PathExists(Ser2net))
        GTEST_SKIP() << Ser2net << " is not installed (Debian's ser2net package)";
    TTempDir dir;
    const std::string image = Pattern(128, 3);
    TSimulateProcess simulator(dir, SimulatorMemory(Pattern(0x20000, 1), image), {});
    const std::string device = simulator.DevicePath();
    ASSERT_FALSE(device.empty());

    for (const bool rfc2217 : {true, false}) {
        TSer2net server(dir, device, rfc2217);
        ASSERT_TRUE(server.Ready()) << "ser2net did not listen";
        const std::string url =
            (rfc2217 ? "rfc2217://127.0.0.1:" : "socket://127.0.0.1:") + std::to_string(server.Port);
        const TRunResult run = RunProgram({Tool(), "read", url, "project", dir / "project.bin"});
        EXPECT_EQ(run.Exit, 0) << url << "\n" << run.Out << run.Err;
        EXPECT_EQ(ReadFileBytes(dir / "project.bin"), image) << url;
        server.Kill();
    }

    // The server goes away in the middle of the firmware region: the read fails as with an
    // adapter pulled out, names the server and leaves no file.
    TSer2net server(dir, device, true);
    ASSERT_TRUE(server.Ready());
    const std::string endpoint = "127.0.0.1:" + std::to_string(server.Port);
    TProcess read({Tool(), "read", "rfc2217://" + endpoint, "firmware", dir / "firmware.bin", "--trace"},
                  dir / "read.out");
    ASSERT_TRUE(read.AwaitOutput("> 00004400030080"));
    server.Kill();
    EXPECT_EQ(read.Wait(), 2) << read.Text();
    EXPECT_NE(read.Text().find("connection closed by " + endpoint), std::string::npos) << read.Text();
    EXPECT_FALSE(PathExists(dir / "firmware.bin"));
}
