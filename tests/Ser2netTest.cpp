// End to end through a network serial server: Debian's ser2net, started with a configuration of
// the test's own on the loopback in front of the simulator's pseudo-terminal, and `ze50321 read`
// through rfc2217:// and socket://, then the server killed in the middle of a read.

#include "tests/support/Await.h"
#include "tests/support/Bytes.h"
#include "tests/support/JsonFlat.h"
#include "tests/support/LoopbackServerPosix.h"
#include "tests/support/Process.h"
#include "tests/support/SequenceSupport.h"
#include "tests/support/Ser2netPosix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <iostream>
#include <map>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

int LocalPort(const TUniqueFd& fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A listener on 127.0.0.1 that never accepts, its queue filled: a further connection's first
// packet is dropped, and its connect waits as for a host that does not answer.
TUniqueFd FullListener() {
    TUniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!listener.Valid() ||
        ::bind(listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.Get(), 0) != 0)
        return TUniqueFd();
    static std::vector<TUniqueFd> queued; // held for the test's life
    address.sin_port = htons(static_cast<std::uint16_t>(LocalPort(listener)));
    for (int n = 0; n < 3; ++n) {
        TUniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        (void)::connect(client.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued.push_back(std::move(client));
    }
    return listener;
}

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

    // The server goes away in the middle of the firmware region, of a read and of an update: each
    // fails as with an adapter pulled out, names the server and leaves no file (neither the read's
    // FILE nor the update's read-back).
    ::mkdir((dir / "master").c_str(), 0755);
    WriteFileBytes(dir / "master/fw.sim", Pattern(0x8000, 5));
    const struct {
        const char* Name;
        std::vector<std::string> Arguments; // after the device
        std::string Awaited;                // a frame in the middle of the transfer
    } cases[] = {
        {"read", {"firmware", dir / "firmware.bin"}, "> 00004400030080"},
        {"update", {"FW", "FR", "NO", "NO", dir / "master/fw.sim", dir / "master/"}, "> 0000440002"},
    };
    for (const auto& c : cases) {
        TSer2net server(dir, device, true);
        ASSERT_TRUE(server.Ready());
        const std::string endpoint = "127.0.0.1:" + std::to_string(server.Port);
        std::vector<std::string> arguments = {Tool(), c.Name, "rfc2217://" + endpoint};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        arguments.insert(arguments.end(), {"--trace", "--no-record"});
        if (std::string(c.Name) == "read")
            arguments.pop_back();
        TProcess run(arguments, dir / (std::string(c.Name) + ".out"));
        ASSERT_TRUE(run.AwaitOutput(c.Awaited)) << c.Name << "\n" << run.Text();
        const auto killed = std::chrono::steady_clock::now();
        server.Kill();
        const int exit = run.Wait();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
        std::cout << "ze50321 " << c.Name << " with ser2net killed mid-transfer: exit " << exit << " "
                  << seconds << " s after the kill\n";
        RecordProperty(std::string(c.Name) + "SecondsAfterTheKill", std::to_string(seconds));
        EXPECT_EQ(exit, 2) << run.Text();
        EXPECT_NE(run.Text().find("connection closed by " + endpoint), std::string::npos) << run.Text();
    }
    EXPECT_FALSE(PathExists(dir / "firmware.bin"));
    EXPECT_EQ(FilesEndingWith(dir / "master", ".b79"), std::vector<std::string>{});
}

// A server that is not there: "Device Not Found" (exit 1) at once for a refusal and a name that
// does not resolve, after the connect's 5 s for a server that never answers (a listener whose
// queue is full drops the connection's first packet, as a host behind a firewall does).
TEST(Ser2net, AServerThatIsNotThereIsDeviceNotFound) {
    TTempDir dir;
    const int unused = TLoopbackServer::UnusedPort();
    const TUniqueFd full = FullListener();
    ASSERT_TRUE(full.Valid()) << "cannot make a listener that takes no connection";
    const std::string fullEndpoint = "127.0.0.1:" + std::to_string(LocalPort(full));
    const struct {
        std::string Device;
        std::string Verdict;
        std::string Said;
    } cases[] = {
        {"rfc2217://127.0.0.1:" + std::to_string(unused), "refused",
         "answers:   no, cannot connect to 127.0.0.1:" + std::to_string(unused) + ": Connection refused\n"},
        {"socket://no-such-host.invalid:4001", "unresolved",
         "answers:   no, cannot resolve no-such-host.invalid: "},
        {"rfc2217://" + fullEndpoint, "timed-out",
         "answers:   no, no connection to " + fullEndpoint + " within 5 s\n"},
    };
    for (const auto& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const TRunResult run =
            RunProgram({Tool(), "read", "--json", c.Device, "project", dir / "project.bin"});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::cout << "ze50321 read " << c.Device << ": exit " << run.Exit << " after " << seconds << " s\n";
        EXPECT_EQ(run.Exit, 1) << c.Device << "\n" << run.Err;
        EXPECT_NE(run.Err.find("INIT :     Device Not Found\n"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find(c.Said), std::string::npos) << run.Err;
        const auto doc = TJsonFlat::Parse(run.Out);
        EXPECT_EQ(doc.count("port.verdict") ? doc.at("port.verdict") : "", "\"" + c.Verdict + "\"")
            << run.Out;
        EXPECT_EQ(doc.count("port.path") ? doc.at("port.path") : "", "\"" + c.Device + "\"") << run.Out;
    }
    EXPECT_FALSE(PathExists(dir / "project.bin"));
}

// The commands that take a device through the server: the update (its trace with the port's note
// that the server did not confirm DTR), the verify, the project's parameters read from the
// converter, the port doctor, and the station on two remote ports at once, one of each form.
TEST(Ser2net, CommandsThroughTheServer) {
    if (!PathExists(Ser2net))
        GTEST_SKIP() << Ser2net << " is not installed (Debian's ser2net package)";
    TTempDir dir, first, second;
    TSimulateProcess simulatorA(first), simulatorB(second);
    const std::string deviceA = simulatorA.DevicePath(), deviceB = simulatorB.DevicePath();
    ASSERT_FALSE(deviceA.empty());
    ASSERT_FALSE(deviceB.empty());
    TSer2net serverA(dir, deviceA, true), serverB(second, deviceB, false);
    ASSERT_TRUE(serverA.Ready() && serverB.Ready()) << "ser2net did not listen";
    const std::string endpoint = "127.0.0.1:" + std::to_string(serverA.Port);
    const std::string urlA = "rfc2217://" + endpoint;
    const std::string urlB = "socket://127.0.0.1:" + std::to_string(serverB.Port);
    ::mkdir((dir / "bin").c_str(), 0755);
    WriteFileBytes(dir / "fw.sim", Pattern(3000, 5));
    WriteFileBytes(dir / "bin/bank.bin", ImageSample());

    const TRunResult update = RunProgram({Tool(), "update", "--trace", "--records", dir / "records.jsonl",
                                          urlA, "FW", "FR", "PW", "PR", dir / "fw.sim", dir / "bin/"});
    EXPECT_EQ(update.Exit, 0) << update.Out << update.Err;
    // The record's adapter names the server.
    EXPECT_NE(
        ReadFileBytes(dir / "records.jsonl")
            .find(
                "\"adapter\":{\"vendor_id\":\"\",\"product_id\":\"\",\"serial\":\"\",\"product\":\"RFC 2217 "
                "server " +
                endpoint + "\",\"maker\":\"\"}"),
        std::string::npos)
        << ReadFileBytes(dir / "records.jsonl");
    EXPECT_NE(update.Out.find("port: " + endpoint + " did not confirm DTR on within 1 s; going on without\n"),
              std::string::npos)
        << update.Out;
    const TRunResult verify = RunProgram({Tool(), "verify", urlA, dir / "fw.sim", dir / "bin/"});
    EXPECT_EQ(verify.Exit, 0) << verify.Out << verify.Err;
    const TRunResult params = RunProgram({Tool(), "params", "--device", urlA});
    EXPECT_EQ(params.Exit, 0) << params.Out << params.Err;
    EXPECT_NE(params.Out.find("ip="), std::string::npos) << params.Out;

    const TRunResult check = RunProgram({Tool(), "ports", "--check", "--json", urlA});
    EXPECT_EQ(check.Exit, 0) << check.Err;
    const auto doc = TJsonFlat::Parse(check.Out);
    const std::map<std::string, std::string> expected = {
        {"ports[0].verdict", "\"opens\""},
        {"ports[0].adapter", "\"RFC 2217 server " + endpoint + "\""},
        {"ports[0].server.port", std::to_string(serverA.Port)},
        {"ports[0].server.settings[0]", "\"the baud rate 115200: confirmed\""},
        {"ports[0].server.settings[5]", "\"DTR on: not confirmed within 1 s\""},
    };
    for (const auto& [path, value] : expected)
        EXPECT_EQ(doc.count(path) ? doc.at(path) : "(absent)", value) << path << "\n" << check.Out;

    const TRunResult station =
        RunProgram({Tool(), "station", "--no-record", dir / "fw.sim", dir / "bin/", urlA, urlB});
    EXPECT_EQ(station.Exit, 0) << station.Out << station.Err;
    EXPECT_EQ(simulatorB.StopAndReadMemory().substr(0, 3000), Pattern(3000, 5));
}
