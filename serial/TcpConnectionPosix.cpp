// The POSIX sockets behind TTcpConnection.

#include "serial/TcpConnection.h"

#include "common/SystemError.h"
#include "common/UniqueFd.h"

#include <cerrno>
#include <chrono>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

// The message every failed connect raises, whatever its cause; the reason says which cause.
constexpr const char* OpenText = "Error accessing specified device";

// Frees the getaddrinfo result on every exit from the constructor, throws included.
struct TAddressList {
    addrinfo* List = nullptr;
    ~TAddressList() {
        if (List)
            ::freeaddrinfo(List);
    }
};

// One connect attempt to address, waiting until deadline; errno-style result, 0 when connected.
// A server that sends its replies in pieces and holds each piece until the one before was
// acknowledged (Nagle's rule, the default of ser2net) would wait for our delayed acknowledgement,
// 40 ms a piece: acknowledge at once. Linux clears the request as it goes, so it is made again
// after every receive.
void AcknowledgeAtOnce(int fd) {
#ifdef TCP_QUICKACK
    const int on = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    (void)fd;
#endif
}

// Connects a non-blocking socket: an immediate success returns 0, and EINPROGRESS or EINTR leads
// to polling for writability until the deadline. The socket's pending error then gives the
// outcome.
int ConnectOne(const TUniqueFd& fd, const addrinfo& address, TClock::time_point deadline) {
    if (::connect(fd.Get(), address.ai_addr, address.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    for (;;) {
        // Rounded up, so 0.4 ms left waits 1 ms and does not time out early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        pollfd p{fd.Get(), POLLOUT, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        // A poll interrupted by a signal is retried with the time that remains.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return errno;
        if (r == 0)
            return ETIMEDOUT;
        // Writability only says the attempt finished. SO_ERROR holds 0 or the reason it failed,
        // such as ECONNREFUSED.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return errno;
        return error;
    }
}

} // namespace

struct TTcpConnection::TSocket {
    TUniqueFd Fd;
};

TTcpConnection::TTcpConnection(const std::string& host, int port, const std::string& endpoint, int timeoutMs)
    : Socket(std::make_unique<TSocket>()), EndpointText(endpoint) {
    // One deadline covers name resolution and all the addresses tried.
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    // The port is given as digits, so no service lookup runs.
    hints.ai_flags = AI_NUMERICSERV;
    TAddressList addresses;
    const int found = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses.List);
    if (found != 0) {
        // Only EAI_SYSTEM carries an errno. Other resolver failures get the code -1 and their
        // gai_strerror text.
        const int code = found == EAI_SYSTEM ? errno : -1;
        const std::string why = found == EAI_SYSTEM ? SystemErrorText(errno) : ::gai_strerror(found);
        throw ECommError(OpenText, code, CannotResolveText(host, why));
    }
    // If no address completes an attempt, the failure still reads as a time-out.
    int lastError = ETIMEDOUT;
    for (const addrinfo* a = addresses.List; a; a = a->ai_next) {
        // Non-blocking from the start, so connect and every later call return at once.
        // Close-on-exec keeps the socket out of child processes.
        TUniqueFd fd(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.Valid()) {
            lastError = errno;
            continue;
        }
        lastError = ConnectOne(fd, *a, deadline);
        if (lastError == 0) {
            // Frames are small and each waits for its answer: send them at once.
            const int on = 1;
            (void)::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            AcknowledgeAtOnce(fd.Get());
            Socket->Fd = std::move(fd);
            return;
        }
        // A time-out means the shared deadline has passed, so the remaining addresses would get no
        // time.
        if (lastError == ETIMEDOUT)
            break;
    }
    if (lastError == ETIMEDOUT)
        throw ECommError(OpenText, ETIMEDOUT, ConnectTimeoutText(endpoint, timeoutMs));
    throw ECommError(OpenText, lastError,
                     "cannot connect to " + endpoint + ": " + SystemErrorText(lastError));
}

TTcpConnection::~TTcpConnection() = default;

int TTcpConnection::SendSome(const std::uint8_t* bytes, int count) {
    for (;;) {
        // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(Socket->Fd.Get(), bytes, static_cast<size_t>(count), MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        const int error = errno;
        if (error == EPIPE || error == ECONNRESET)
            throw ECommError("Write error", error, ConnectionClosedText(EndpointText));
        throw ECommError("Write error", error, EndpointText + ": " + SystemErrorText(error));
    }
}

int TTcpConnection::ReceiveSome(std::uint8_t* buffer, int capacity) {
    for (;;) {
        const ssize_t n = ::recv(Socket->Fd.Get(), buffer, static_cast<size_t>(capacity), 0);
        if (n > 0) {
            AcknowledgeAtOnce(Socket->Fd.Get());
            return static_cast<int>(n);
        }
        // recv returning 0 is the server's orderly close, reported with ECONNRESET as its code.
        if (n == 0)
            throw ECommError("Read error", ECONNRESET, ConnectionClosedText(EndpointText));
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        const int error = errno;
        if (error == ECONNRESET || error == EPIPE)
            throw ECommError("Read error", error, ConnectionClosedText(EndpointText));
        throw ECommError("Read error", error, EndpointText + ": " + SystemErrorText(error));
    }
}

bool TTcpConnection::Wait(int ms, bool writing, bool& readable, bool& writable) {
    readable = writable = false;
    // POLLIN is always asked for. POLLOUT is added only when writing.
    pollfd p{Socket->Fd.Get(), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
    int r;
    do
        r = ::poll(&p, 1, ms < 0 ? 0 : ms);
    while (r < 0 && errno == EINTR);
    if (r < 0)
        throw ECommError("Read error", errno, EndpointText + ": " + SystemErrorText(errno));
    // A hang-up or an error reads as readable: the receive that follows says what it is.
    readable = (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    writable = (p.revents & POLLOUT) != 0;
    // A time-out returns false with both flags cleared.
    return r > 0;
}

// Tells the failures apart by the "cannot resolve " prefix that CannotResolveText gives and by the
// errno code.
TConnectFailure ConnectFailureOf(int code, const std::string& reason) {
    if (reason.rfind("cannot resolve ", 0) == 0)
        return TConnectFailure::Unresolved;
    if (code == ETIMEDOUT)
        return TConnectFailure::TimedOut;
    if (code == ECONNREFUSED)
        return TConnectFailure::Refused;
    return TConnectFailure::Other;
}
