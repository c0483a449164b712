/*
 * POSIX terminal queries on the stream's descriptor: isatty, any terminal taken as accepting
 * control sequences, and TIOCGWINSZ for the size, zero when the ioctl fails.
 */
#include "common/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

bool EnableTerminalSequences(std::FILE* stream) {
    return IsTerminal(stream);
}

TTerminalSize TerminalSize(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0)
        return {};
    return {size.ws_col, size.ws_row};
}
