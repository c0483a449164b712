// Windows Sockets behind TTcpConnection.

#include "serial/TcpConnection.h"

#include "common/WideTextWin32.h"
#include "common/WinsockWin32.h"

#include <chrono>

#include <winsock2.h>
#include <ws2tcpip.h>

// After winsock2.h, whose types it uses.
#include <mstcpip.h>

namespace {

using TClock = std::chrono::steady_clock;

constexpr const char* OpenText = "Error accessing specified device";

// Strips trailing periods, spaces and line ends from the system message so it fits inside a longer
// reason.
std::string SocketErrorText(int error) {
    std::string s = SystemErrorText(static_cast<DWORD>(error));
    while (!s.empty() && (s.back() == '.' || s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Windows Sockets, started once for the process.
void StartWinsock() {
    const int startError = WinsockStartError();
    // A nonzero start error makes any connect fail before a socket is made.
    if (startError != 0)
        throw ECommError(OpenText, startError,
                         "cannot start Windows Sockets: " + SocketErrorText(startError));
}

// Owns one socket and closes it on destruction or when another is moved in. It cannot be copied.
class TUniqueSocket {
public:
    TUniqueSocket() = default;
    explicit TUniqueSocket(SOCKET s) : Socket(s) {}
    ~TUniqueSocket() { Reset(); }
    TUniqueSocket(const TUniqueSocket&) = delete;
    TUniqueSocket& operator=(const TUniqueSocket&) = delete;
    // Closes the socket it held before taking the other's, and leaves the other empty, so each
    // socket is closed exactly once.
    TUniqueSocket& operator=(TUniqueSocket&& other) noexcept {
        if (this != &other) {
            Reset();
            Socket = other.Socket;
            other.Socket = INVALID_SOCKET;
        }
        return *this;
    }
    SOCKET Get() const { return Socket; }
    bool Valid() const { return Socket != INVALID_SOCKET; }
    void Reset() {
        if (Socket != INVALID_SOCKET)
            closesocket(Socket);
        Socket = INVALID_SOCKET;
    }

private:
    SOCKET Socket = INVALID_SOCKET;
};

struct TAddressList {
    ADDRINFOA* List = nullptr;
    ~TAddressList() {
        if (List)
            freeaddrinfo(List);
    }
};

// Waits on one socket with select; r < 0 on failure.
int SelectOne(SOCKET s, int ms, bool reading, bool writing, bool& readable, bool& writable, bool& failed) {
    fd_set readSet, writeSet, errorSet;
    FD_ZERO(&readSet);
    FD_ZERO(&writeSet);
    FD_ZERO(&errorSet);
    if (reading)
        FD_SET(s, &readSet);
    if (writing)
        FD_SET(s, &writeSet);
    FD_SET(s, &errorSet);
    timeval tv{};
    // A wait of 1500 ms becomes 1 s and 500000 µs. A negative wait becomes a poll that returns at
    // once.
    tv.tv_sec = ms < 0 ? 0 : ms / 1000;
    tv.tv_usec = ms < 0 ? 0 : (ms % 1000) * 1000;
    const int r = select(0, &readSet, &writeSet, &errorSet, &tv);
    readable = r > 0 && FD_ISSET(s, &readSet);
    writable = r > 0 && FD_ISSET(s, &writeSet);
    failed = r > 0 && FD_ISSET(s, &errorSet);
    return r;
}

// One connect attempt to address, waiting until deadline; the Winsock error, 0 when connected.
int ConnectOne(SOCKET s, const ADDRINFOA& address, TClock::time_point deadline) {
    if (connect(s, address.ai_addr, static_cast<int>(address.ai_addrlen)) == 0)
        return 0;
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS)
        return error;
    // Rounded up, so a remainder under 1 ms still waits 1 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0)
        return WSAETIMEDOUT;
    bool readable = false, writable = false, failed = false;
    const int r = SelectOne(s, static_cast<int>(left), false, true, readable, writable, failed);
    if (r == SOCKET_ERROR)
        return WSAGetLastError();
    if (r == 0)
        return WSAETIMEDOUT;
    int soError = 0;
    int length = sizeof soError;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &length) != 0)
        return WSAGetLastError();
    // Winsock reports a failed connect in the error set. When no pending error is recorded there,
    // the failure is taken as a refusal.
    if (failed && soError == 0)
        return WSAECONNREFUSED;
    return soError;
}

// Errors that mean the server or the network ended the connection, reported as "connection closed
// by".
bool IsClosedError(int error) {
    return error == WSAECONNRESET || error == WSAECONNABORTED || error == WSAESHUTDOWN;
}

} // namespace

struct TTcpConnection::TSocket {
    TUniqueSocket Socket;
};

TTcpConnection::TTcpConnection(const std::string& host, int port, const std::string& endpoint, int timeoutMs)
    : Socket(std::make_unique<TSocket>()), EndpointText(endpoint) {
    // Winsock must be started before getaddrinfo or any socket call.
    StartWinsock();
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    ADDRINFOA hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV;
    TAddressList addresses;
    const int found = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses.List);
    // getaddrinfo's result is itself a Winsock error code, so it goes straight into the error and
    // its text.
    if (found != 0)
        throw ECommError(OpenText, found, CannotResolveText(host, SocketErrorText(found)));
    int lastError = WSAETIMEDOUT;
    for (const ADDRINFOA* a = addresses.List; a; a = a->ai_next) {
        // The flags keep the socket out of child processes and allow overlapped use.
        TUniqueSocket s(WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0,
                                   WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT));
        if (!s.Valid()) {
            lastError = WSAGetLastError();
            continue;
        }
        u_long nonBlocking = 1;
        // If the socket cannot be made non-blocking, that address is skipped and the next is
        // tried.
        if (ioctlsocket(s.Get(), FIONBIO, &nonBlocking) != 0) {
            lastError = WSAGetLastError();
            continue;
        }
        lastError = ConnectOne(s.Get(), *a, deadline);
        if (lastError == 0) {
            // Frames are small and each waits for its answer: send them at once.
            BOOL on = TRUE;
            (void)setsockopt(s.Get(), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on),
                             sizeof on);
            Socket->Socket = std::move(s);
            return;
        }
        // The deadline is shared, so a time-out ends the search over addresses.
        if (lastError == WSAETIMEDOUT)
            break;
    }
    if (lastError == WSAETIMEDOUT)
        throw ECommError(OpenText, lastError, ConnectTimeoutText(endpoint, timeoutMs));
    throw ECommError(OpenText, lastError,
                     "cannot connect to " + endpoint + ": " + SocketErrorText(lastError));
}

TTcpConnection::~TTcpConnection() = default;

int TTcpConnection::SendSome(const std::uint8_t* bytes, int count) {
    // A send either completes now or fails with WSAEWOULDBLOCK, which is reported as 0 bytes
    // taken.
    const int n = send(Socket->Socket.Get(), reinterpret_cast<const char*>(bytes), count, 0);
    if (n != SOCKET_ERROR)
        return n;
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return 0;
    if (IsClosedError(error))
        throw ECommError("Write error", error, ConnectionClosedText(EndpointText));
    throw ECommError("Write error", error, EndpointText + ": " + SocketErrorText(error));
}

int TTcpConnection::ReceiveSome(std::uint8_t* buffer, int capacity) {
    const int n = recv(Socket->Socket.Get(), reinterpret_cast<char*>(buffer), capacity, 0);
    if (n > 0)
        return n;
    // recv returning 0 is the server's orderly close, given the code WSAECONNRESET.
    if (n == 0)
        throw ECommError("Read error", WSAECONNRESET, ConnectionClosedText(EndpointText));
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK)
        return 0;
    if (IsClosedError(error))
        throw ECommError("Read error", error, ConnectionClosedText(EndpointText));
    throw ECommError("Read error", error, EndpointText + ": " + SocketErrorText(error));
}

bool TTcpConnection::Wait(int ms, bool writing, bool& readable, bool& writable) {
    bool failed = false;
    // Readability is always watched. Writability is watched only when writing.
    const int r = SelectOne(Socket->Socket.Get(), ms, true, writing, readable, writable, failed);
    if (r == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        throw ECommError("Read error", error, EndpointText + ": " + SocketErrorText(error));
    }
    // An error reads as readable: the receive that follows says what it is.
    readable = readable || failed;
    return r > 0;
}

// The same classification as on POSIX, using the Winsock codes.
TConnectFailure ConnectFailureOf(int code, const std::string& reason) {
    if (reason.rfind("cannot resolve ", 0) == 0)
        return TConnectFailure::Unresolved;
    if (code == WSAETIMEDOUT)
        return TConnectFailure::TimedOut;
    if (code == WSAECONNREFUSED)
        return TConnectFailure::Refused;
    return TConnectFailure::Other;
}
