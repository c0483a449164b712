#pragma once

#include "common/UniqueFd.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP server on 127.0.0.1 at a port of the system's choice, for one connection at a time: the
// test plays the serial server, reading what the port under test sent and sending what it answers.
class TLoopbackServer {
public:
    TLoopbackServer() {
        Listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in address = LoopbackAddress(0);
        socklen_t length = sizeof address;
        if (!Listener.Valid() ||
            ::bind(Listener.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(Listener.Get(), 4) != 0 ||
            ::getsockname(Listener.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        PortNumber = ntohs(address.sin_port);
    }

    int Port() const { return PortNumber; }
    std::string Endpoint() const { return "127.0.0.1:" + std::to_string(PortNumber); }

    // Takes the next connection; false when none came within ms.
    bool Accept(int ms = 10000) {
        pollfd p{Listener.Get(), POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0)
            return false;
        Connection.Reset(::accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        return Connection.Valid();
    }

    // What arrives until count bytes came, the connection closed or ms passed.
    std::vector<std::uint8_t> Receive(std::size_t count, int ms = 10000) {
        std::vector<std::uint8_t> got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (got.size() < count) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                    .count();
            pollfd p{Connection.Get(), POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0)
                break;
            std::uint8_t buffer[256];
            const ssize_t n =
                ::recv(Connection.Get(), buffer, std::min(sizeof buffer, count - got.size()), 0);
            if (n <= 0)
                break;
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }

    // Sends bytes as one piece: the pieces of a test reach the port as reads of their own as far
    // as the system keeps them apart.
    void Send(const std::vector<std::uint8_t>& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(Connection.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // Closes the connection, as a server that goes away.
    void Drop() { Connection.Reset(); }

    // A loopback port that nobody listens on (taken from the system, then let go).
    static int UnusedPort() {
        TLoopbackServer s;
        return s.PortNumber;
    }

private:
    static sockaddr_in LoopbackAddress(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    TUniqueFd Listener;
    TUniqueFd Connection;
    int PortNumber = 0;
};
