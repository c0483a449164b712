/*
 * Windows terminal queries through the console handle behind the stream's C descriptor; control
 * sequences are turned on by setting the console's virtual terminal mode.
 */
#include "common/Terminal.h"

#include <io.h>
#include <windows.h>

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
// Defined here when the SDK headers leave it out.
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

bool IsTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

bool EnableTerminalSequences(std::FILE* stream) {
    if (!IsTerminal(stream))
        return false;
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleMode(console, &mode))
        return false;
    // Consoles before Windows 10 refuse the flag: they cannot redraw in place.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

TTerminalSize TerminalSize(std::FILE* stream) {
    const HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info))
        return {};
    // srWindow's edges are inclusive: Left 0 and Right 119 give 120 columns.
    return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
}
