// The network port against a serial server played by the test on the loopback: the telnet and
// serial-port option bytes exactly, the doubled 0xFF, commands split across reads, a server that
// never confirms DTR, one that goes away, and the failures of the open.

#include "serial/NetworkPort.h"
#include "serial/PortName.h"
#include "tests/support/Await.h"
#include "tests/support/LoopbackServerPosix.h"
#include "updater/Tarm_SER.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, DO = 253, DONT = 254;

TBytes Join(std::initializer_list<TBytes> parts) {
    TBytes all;
    for (const TBytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

TPortSetup LineSetup(const std::string& device) {
    TPortSetup setup;
    setup.DeviceName = device;
    setup.BaudRate = br115200;
    setup.Databits = da8;
    setup.Parity = paNone;
    setup.Stopbits = sb10;
    setup.FlowControl = fcNone;
    return setup;
}

// What the port sends on opening: binary both ways and the serial-port option.
const TBytes Offer{IAC, WILL, 0, IAC, DO, 0, IAC, WILL, 44};
// 115200 bit/s, 8 data bits, no parity, one stop bit, no flow control.
const TBytes LineRequest{
    IAC, SB, 44, 1, 0x00, 0x01, 0xC2, 0x00, IAC, SE, // SET-BAUDRATE
    IAC, SB, 44, 2, 8,    IAC,  SE,                  // SET-DATASIZE
    IAC, SB, 44, 3, 1,    IAC,  SE,                  // SET-PARITY
    IAC, SB, 44, 4, 1,    IAC,  SE,                  // SET-STOPSIZE
    IAC, SB, 44, 5, 1,    IAC,  SE,                  // SET-CONTROL
};
// The server's confirmations of them.
const TBytes LineAnswer{
    IAC, SB, 44, 101, 0x00, 0x01, 0xC2, 0x00, IAC, SE, //
    IAC, SB, 44, 102, 8,    IAC,  SE,                  //
    IAC, SB, 44, 103, 1,    IAC,  SE,                  //
    IAC, SB, 44, 104, 1,    IAC,  SE,                  //
    IAC, SB, 44, 105, 1,    IAC,  SE,                  //
};

// Sends bytes in pieces of size, so that commands are cut across the port's reads.
void SendInPieces(TLoopbackServer& server, const TBytes& bytes, std::size_t size) {
    for (std::size_t i = 0; i < bytes.size(); i += size) {
        server.Send(TBytes(bytes.begin() + i, bytes.begin() + std::min(bytes.size(), i + size)));
        std::this_thread::yield();
    }
}

// Reads count bytes through the port, each wait bounded.
TBytes ReadThrough(TNetworkPort& port, std::size_t count) {
    TBytes got;
    while (got.size() < count && port.WaitForInput(10000)) {
        std::uint8_t buffer[64];
        const int n = port.Read(buffer, sizeof buffer);
        got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

} // namespace

TEST(PortName, FormsAndTheirFaults) {
    const struct {
        std::string Name;
        bool Good;
        TPortKind Kind;
        std::string Host;
        int Port;
        std::string Text; // the endpoint, or the error
    } cases[] = {
        {"/dev/ttyUSB0", true, TPortKind::Local, "", 0, ""},
        {"\\\\.\\COM3", true, TPortKind::Local, "", 0, ""},
        {"rfc2217://cabinet-7.example:4001", true, TPortKind::Rfc2217, "cabinet-7.example", 4001,
         "cabinet-7.example:4001"},
        {"socket://192.168.1.20:23", true, TPortKind::Socket, "192.168.1.20", 23, "192.168.1.20:23"},
        {"RFC2217://[fe80::1]:65535", true, TPortKind::Rfc2217, "fe80::1", 65535, "[fe80::1]:65535"},
        {"rfc2217://host", false, TPortKind::Local, "", 0,
         "rfc2217://host: no port (rfc2217://HOST:PORT or socket://HOST:PORT)"},
        {"socket://host:", false, TPortKind::Local, "", 0,
         "socket://host:: no port (rfc2217://HOST:PORT or socket://HOST:PORT)"},
        {"rfc2217://host:0", false, TPortKind::Local, "", 0,
         "rfc2217://host:0: bad port number \"0\" (1 to 65535)"},
        {"rfc2217://host:65536", false, TPortKind::Local, "", 0,
         "rfc2217://host:65536: bad port number \"65536\" (1 to 65535)"},
        {"rfc2217://host:40a", false, TPortKind::Local, "", 0,
         "rfc2217://host:40a: bad port number \"40a\" (1 to 65535)"},
        {"rfc2217://:4001", false, TPortKind::Local, "", 0,
         "rfc2217://:4001: no host (rfc2217://HOST:PORT or socket://HOST:PORT)"},
        {"telnet://host:23", false, TPortKind::Local, "", 0,
         "telnet://host:23: unknown scheme \"telnet\" (rfc2217://HOST:PORT or socket://HOST:PORT)"},
        {"rfc2217://fe80::1:4001", false, TPortKind::Local, "", 0,
         "rfc2217://fe80::1:4001: an IPv6 address goes in brackets, as in [fe80::1]:4001"},
        {"rfc2217://[fe80::1:4001", false, TPortKind::Local, "", 0,
         "rfc2217://[fe80::1:4001: the IPv6 address has no closing \"]\" (rfc2217://HOST:PORT or "
         "socket://HOST:PORT)"},
    };
    for (const auto& c : cases) {
        TPortName name;
        std::string error;
        ASSERT_EQ(ParsePortName(c.Name, name, error), c.Good) << c.Name;
        if (!c.Good) {
            EXPECT_EQ(error, c.Text);
            continue;
        }
        EXPECT_EQ(name.Kind, c.Kind) << c.Name;
        EXPECT_EQ(name.Host, c.Host) << c.Name;
        EXPECT_EQ(name.Port, c.Port) << c.Name;
        if (c.Kind != TPortKind::Local) {
            EXPECT_EQ(name.Endpoint(), c.Text);
        }
    }
}

TEST(NetworkPort, Rfc2217NegotiatesEscapesAndEndsWithTheConnection) {
    TLoopbackServer server;
    std::thread serverSide([&] {
        if (!server.Accept())
            return;
        EXPECT_EQ(server.Receive(Offer.size()), Offer);
        // The answers cut inside their commands, with a request of the server's own (WILL ECHO).
        SendInPieces(server, {IAC, DO, 0, IAC, WILL, 0, IAC, WILL, 1, IAC, DO, 44}, 2);
        // The unknown option is refused, then the line is asked for.
        EXPECT_EQ(server.Receive(3 + LineRequest.size()), Join({{IAC, DONT, 1}, LineRequest}));
        // Confirmations in pieces, a data byte and a modem-state notification among them.
        SendInPieces(server, Join({{'x', IAC, SB, 44, 107, 0x30, IAC, SE}, LineAnswer}), 3);
        // DTR is asked for and never confirmed, as by a server in front of a pseudo-terminal.
        EXPECT_EQ(server.Receive(7), TBytes({IAC, SB, 44, 5, 8, IAC, SE}));
        EXPECT_EQ(server.Receive(4), TBytes({0x41, 0xFF, 0xFF, 0x42}));
        // A doubled 0xFF and a line-state notification, both cut across reads.
        server.Send({0x30, IAC});
        server.Send({IAC, 0x31, IAC, SB, 44});
        server.Send({106, 0x10, IAC, SE, 0x32});
        EXPECT_EQ(server.Receive(14), TBytes({IAC, SB, 44, 12, 2, IAC, SE, IAC, SB, 44, 12, 1, IAC, SE}));
        server.Drop();
    });

    TNetworkPort port;
    port.ConfirmMs = 200;
    std::vector<std::string> notes;
    port.SetNoteHandler([&](const std::string& note) { notes.push_back(note); });
    const std::string endpoint = server.Endpoint();
    try {
        port.Open(LineSetup("rfc2217://" + endpoint));
        port.SetDtr(true);
    } catch (const ECommError& e) {
        ADD_FAILURE() << e.what() << e.Reason;
    }
    EXPECT_EQ(notes, std::vector<std::string>(
                         {endpoint + " did not confirm DTR on within 200 ms; going on without"}));
    const auto settings = port.ServerSettings();
    ASSERT_EQ(settings.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(settings[i].Answer, TSettingAnswer::Confirmed) << settings[i].Name;
    EXPECT_EQ(settings[5].Answer, TSettingAnswer::NotConfirmed);

    const std::uint8_t data[] = {0x41, 0xFF, 0x42};
    EXPECT_EQ(port.Write(data, 3), 3);
    EXPECT_EQ(ReadThrough(port, 5), TBytes({'x', 0x30, 0xFF, 0x31, 0x32}));
    port.DiscardOutput();
    port.DiscardInput();
    try {
        ReadThrough(port, 1);
        ADD_FAILURE() << "the closed connection was not reported";
    } catch (const ECommError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Read error (Error: ", 0), 0u) << e.what();
        EXPECT_EQ(e.Reason, "connection closed by " + endpoint);
    }
    try {
        port.Write(data, 3);
        ADD_FAILURE() << "a write on the closed connection was taken";
    } catch (const ECommError& e) {
        EXPECT_EQ(e.Reason, "connection closed by " + endpoint);
    }
    serverSide.join();
}

TEST(NetworkPort, SocketPassesTheBytesAsTheyAre) {
    TLoopbackServer server;
    std::thread serverSide([&] {
        if (!server.Accept())
            return;
        EXPECT_EQ(server.Receive(3), TBytes({0xFF, 0x00, 0xFF}));
        server.Send({IAC, IAC, SB, 0x01});
        // Neither DTR nor the discards send anything.
        EXPECT_EQ(server.Receive(1), TBytes({0x02}));
    });
    TNetworkPort port;
    port.Open(LineSetup("socket://" + server.Endpoint()));
    const std::uint8_t data[] = {0xFF, 0x00, 0xFF};
    EXPECT_EQ(port.Write(data, 3), 3);
    EXPECT_EQ(ReadThrough(port, 4), TBytes({IAC, IAC, SB, 0x01}));
    port.SetDtr(true);
    port.DiscardOutput();
    port.DiscardInput();
    const std::uint8_t last = 0x02;
    EXPECT_EQ(port.Write(&last, 1), 1);
    serverSide.join();
}

TEST(NetworkPort, OpenFailuresNameTheServer) {
    const int unused = TLoopbackServer::UnusedPort();
    const std::string refused = "127.0.0.1:" + std::to_string(unused);
    const struct {
        std::string Device;
        std::string Reason; // the start of the reason
        TBytes Answer;      // what a server answers to the offer; empty: no server
        TBytes LineAnswer;  // and to the line settings
    } cases[] = {
        {"rfc2217://" + refused, "cannot connect to " + refused + ": Connection refused", {}, {}},
        {"socket://" + refused, "cannot connect to " + refused + ": Connection refused", {}, {}},
        {"rfc2217://no-such-host.invalid:4001", "cannot resolve no-such-host.invalid: ", {}, {}},
        {"rfc2217://cabinet",
         "rfc2217://cabinet: no port (rfc2217://HOST:PORT or socket://HOST:PORT)",
         {},
         {}},
        // A telnet server without the serial-port option.
        {"rfc2217://SERVER",
         "SERVER refuses the serial-port option of RFC 2217",
         {IAC, WILL, 0, IAC, DO, 0, IAC, DONT, 44},
         {}},
        // A server that keeps its own speed.
        {"rfc2217://SERVER",
         "SERVER did not take the baud rate 115200: it answered 9600",
         {IAC, WILL, 0, IAC, DO, 0, IAC, DO, 44},
         {IAC, SB, 44, 101, 0, 0, 0x25, 0x80, IAC, SE}},
    };
    for (const auto& c : cases) {
        TLoopbackServer server;
        std::string device = c.Device;
        std::string reason = c.Reason;
        for (std::string* s : {&device, &reason})
            if (s->find("SERVER") != std::string::npos)
                s->replace(s->find("SERVER"), 6, server.Endpoint());
        std::thread serverSide([&] {
            if (c.Answer.empty() || !server.Accept())
                return;
            server.Receive(Offer.size());
            server.Send(c.Answer);
            if (!c.LineAnswer.empty()) {
                EXPECT_EQ(server.Receive(LineRequest.size()), LineRequest);
                server.Send(c.LineAnswer);
            }
            server.Receive(1, 2000); // until the port lets go
        });
        TNetworkPort port;
        port.ConfirmMs = 200;
        try {
            port.Open(LineSetup(device));
            ADD_FAILURE() << device << " opened";
        } catch (const ECommError& e) {
            EXPECT_EQ(e.Reason.rfind(reason, 0), 0u) << device << ": " << e.Reason;
            EXPECT_TRUE(std::string(e.what()).rfind("Error accessing specified device (Error: ", 0) == 0 ||
                        std::string(e.what()).rfind("Error updating DataControlBlock (Error: ", 0) == 0)
                << e.what();
        }
        EXPECT_FALSE(port.IsOpen());
        serverSide.join();
    }
}

TEST(NetworkPort, WorkerTakesTheNetworkPortByItsName) {
    const std::string endpoint = "127.0.0.1:" + std::to_string(TLoopbackServer::UnusedPort());
    Tarm_SER worker;
    worker.DeviceName = "rfc2217://" + endpoint;
    worker.Start();
    ASSERT_TRUE(Await([&] { return worker.OpenTried.load(); }));
    EXPECT_EQ(worker.PortOpened.load(), 0);
    EXPECT_EQ(worker.OpenError.rfind("Error accessing specified device (Error: ", 0), 0u);
    EXPECT_EQ(worker.OpenErrorReason, "cannot connect to " + endpoint + ": Connection refused");
}
