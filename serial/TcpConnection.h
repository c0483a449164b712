#pragma once

#include "serial/CommTypes.h"

#include <cstdint>
#include <memory>
#include <string>

// One TCP connection to a serial server, non-blocking (the platform's file: TcpConnectionPosix.cpp,
// TcpConnectionWin32.cpp). Every failure raises ECommError whose Reason names the server.
class TTcpConnection {
public:
    // Connects to host (a name, an IPv4 or an IPv6 address) and port within timeoutMs, trying every
    // address the name has; endpoint is how texts name the server ("HOST:PORT"). A name that does
    // not resolve, a refusal and a time-out raise "Error accessing specified device".
    TTcpConnection(const std::string& host, int port, const std::string& endpoint, int timeoutMs);
    ~TTcpConnection(); // closes the connection
    TTcpConnection(const TTcpConnection&) = delete;
    TTcpConnection& operator=(const TTcpConnection&) = delete;

    // Sends what the connection takes now: the number of bytes taken, 0 when its queue is full. A
    // connection that was closed raises "Write error" with "connection closed by HOST:PORT".
    int SendSome(const std::uint8_t* bytes, int count);
    // Receives what has arrived, at most capacity bytes: the count, 0 when nothing is there. A
    // connection the server closed raises "Read error" with "connection closed by HOST:PORT".
    int ReceiveSome(std::uint8_t* buffer, int capacity);
    // Waits at most ms until bytes can be received (and, with writing, until bytes can be sent too);
    // readable and writable tell which. False when the time passed first.
    bool Wait(int ms, bool writing, bool& readable, bool& writable);

    const std::string& Endpoint() const { return EndpointText; }

private:
    struct TSocket;
    std::unique_ptr<TSocket> Socket;
    std::string EndpointText;
};

// What a failed connect (its ECommError's code and reason) ran into.
enum class TConnectFailure { Unresolved, Refused, TimedOut, Other };
TConnectFailure ConnectFailureOf(int code, const std::string& reason); // the platform's file

// The texts the connection's failures carry as their reason.
std::string ConnectionClosedText(const std::string& endpoint);
std::string ConnectTimeoutText(const std::string& endpoint, int timeoutMs);
std::string CannotResolveText(const std::string& host, const std::string& why);
