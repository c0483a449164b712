/*
 * Implements the same record-file contract on Windows. Paths go from UTF-8 to UTF-16 for
 * CreateFileW. WithLockedFile opens the file for appending, locks its whole range with LockFileEx
 * and reads the size, then hands the handle to a callback. AppendWholeLine and ReadAppendWholeLine
 * both use it. Reads at a given offset go through an OVERLAPPED built by At, and FlushFileBuffers
 * runs before the lock is released. Errors carry the system's message and number through
 * SystemText.
 */
#include "record/RecordFile.h"

#include "common/UniqueHandleWin32.h"

#include <windows.h>

namespace {

// The first call measures the length and the second fills the string. A failed conversion answers
// an empty string.
std::wstring Wide(const std::string& text) {
    if (text.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// The message comes in the system's language, with its trailing line break and blanks trimmed and
// the number appended. For example, error 5 gives "Access is denied. (error 5)".
std::string SystemText(DWORD error) {
    wchar_t text[512] = {};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                   0, text, sizeof text / sizeof text[0], nullptr);
    std::wstring wide(text, n);
    while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L' '))
        wide.pop_back();
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                            nullptr, nullptr);
    return utf8 + " (error " + std::to_string(error) + ")";
}

// GetLastError is read here, so nothing may run between the failing call and this one.
std::string Failed(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + SystemText(GetLastError());
}

// The whole file's range, locked for as long as this lives.
class TWholeFileLock {
public:
    // Without LOCKFILE_FAIL_IMMEDIATELY this waits for other holders. The range starts at offset 0
    // from the zeroed Range and spans MAXDWORD in both halves, so bytes past the current end stay
    // covered as the file grows.
    explicit TWholeFileLock(HANDLE file) : File(file) {
        Locked = LockFileEx(File, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &Range) != 0;
    }
    ~TWholeFileLock() {
        if (Locked)
            UnlockFileEx(File, 0, MAXDWORD, MAXDWORD, &Range);
    }
    // A copy would unlock the same range twice.
    TWholeFileLock(const TWholeFileLock&) = delete;
    TWholeFileLock& operator=(const TWholeFileLock&) = delete;
    bool Locked = false;

private:
    HANDLE File;
    OVERLAPPED Range{};
};

// FILE_APPEND_DATA without FILE_WRITE_DATA: every write lands at the file's end.
HANDLE OpenForAppend(const std::string& path) {
    // GENERIC_READ lets the last byte be read. The share flags let other writers open the file,
    // and the lock makes them take turns. OPEN_ALWAYS creates a missing file.
    return CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA | GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Splits a 64-bit offset into its two DWORD halves; for example, offset 0x100000002 gives Offset 2
// and OffsetHigh 1.
OVERLAPPED At(ULONGLONG offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return at;
}

// Appends line to a locked file of size bytes, after a line break when its last line was cut.
bool AppendLocked(HANDLE file, LONGLONG size, const std::string& path, const std::string& line,
                  std::string& why) {
    std::string bytes = line;
    if (size > 0) {
        // On a handle opened without overlapped I/O, the OVERLAPPED only chooses where ReadFile
        // reads.
        OVERLAPPED at = At(static_cast<ULONGLONG>(size - 1));
        char c = '\n';
        DWORD read = 0;
        if (!ReadFile(file, &c, 1, &read, &at) || read != 1) {
            why = Failed("cannot read the end of", path);
            return false;
        }
        // A last byte other than '\n' means a cut line, so the break is written in front of the
        // new line and in the same write.
        if (c != '\n')
            bytes.insert(0, 1, '\n');
    }
    DWORD written = 0;
    // With no OVERLAPPED, the append-only handle writes at the end of the file.
    if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        why = Failed("cannot write", path);
        return false;
    }
    if (!FlushFileBuffers(file)) {
        why = Failed("cannot flush", path);
        return false;
    }
    return true;
}

// Opens the record file for appending, locks the whole of it and hands its handle and size to then;
// false with why when any of it fails.
bool WithLockedFile(const std::string& path, std::string& why,
                    const std::function<bool(HANDLE file, LONGLONG size)>& then) {
    // The handle is declared before the lock, so the lock is released before the handle closes.
    const TUniqueHandle file(OpenForAppend(path));
    if (!file.Valid()) {
        why = Failed("cannot open", path);
        return false;
    }
    const TWholeFileLock lock(file.Get());
    if (!lock.Locked) {
        why = Failed("cannot lock", path);
        return false;
    }
    // The size is read under the lock, so it stays valid until then returns.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) {
        why = Failed("cannot examine", path);
        return false;
    }
    // A failing callback fills why itself.
    return then(file.Get(), size.QuadPart);
}

} // namespace

bool AppendWholeLine(const std::string& path, const std::string& line, std::string& why) {
    return WithLockedFile(
        path, why, [&](HANDLE file, LONGLONG size) { return AppendLocked(file, size, path, line, why); });
}

bool ReadAppendWholeLine(const std::string& path,
                         const std::function<std::string(const std::string&)>& decide, std::string& why) {
    return WithLockedFile(path, why, [&](HANDLE file, LONGLONG size) {
        std::string bytes(static_cast<std::size_t>(size), '\0');
        for (std::size_t done = 0; done < bytes.size();) {
            OVERLAPPED at = At(done);
            const std::size_t left = bytes.size() - done;
            // Each ReadFile count must fit a DWORD, so reads go in pieces of at most 1 MiB; a 2.5
            // MiB file is read as 1, 1 and 0.5 MiB.
            const DWORD chunk = left > 0x100000u ? 0x100000u : static_cast<DWORD>(left);
            DWORD n = 0;
            if (!ReadFile(file, bytes.data() + done, chunk, &n, &at)) {
                why = Failed("cannot read", path);
                return false;
            }
            // A read of 0 bytes before the size taken under the lock is filled means the file
            // shrank.
            if (n == 0) {
                why = "cannot read " + path + ": it ended early";
                return false;
            }
            done += n;
        }
        const std::string line = decide(bytes);
        // An empty answer from decide appends nothing and answers true.
        return line.empty() || AppendLocked(file, size, path, line, why);
    });
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why, bool* missing) {
    const TUniqueHandle file(CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) {
        const DWORD error = GetLastError();
        if (missing)
            *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        // The saved code is put back so that Failed reports the open's error.
        SetLastError(error);
        why = Failed("cannot open", path);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr)) {
            why = Failed("cannot read", path);
            return false;
        }
        // A successful synchronous read of 0 bytes marks the end of the file.
        if (n == 0)
            return true;
        bytes.append(buffer, n);
    }
}
