/*
 * Implements the record file on POSIX. An append opens with O_APPEND, takes an exclusive flock,
 * reads the last byte and writes the line in one write. It then calls fdatasync before the lock is
 * released, so appends from other processes never interleave. ReadAppendWholeLine reads the whole
 * file under that same lock and lets decide choose the line to append, so reading and appending
 * form one step for other writers. ReadWholeFile reads without a lock.
 */
#include "record/RecordFile.h"

#include "common/UniqueFd.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// errno is read here, so this must be called straight after the failing call.
std::string Failed(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The lock goes with the descriptor; released explicitly so that the unlock follows the data.
struct TFileLock {
    // This is not owned; TUniqueFd closes it. Users declare the lock after the descriptor, so the
    // unlock runs before the close.
    int Fd;
    ~TFileLock() { ::flock(Fd, LOCK_UN); }
};

} // namespace

namespace {

// Opens the record file for appending and locks it whole; the lock lasts as long as the descriptor.
bool OpenLocked(const std::string& path, TUniqueFd& fd, std::string& why) {
    // O_CREAT with 0644 makes a missing file. O_APPEND puts every write at the end whatever the
    // offset, and O_CLOEXEC keeps the descriptor out of child processes.
    fd = TUniqueFd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (!fd.Valid()) {
        why = Failed("cannot open", path);
        return false;
    }
    int locked;
    // flock waits for other holders; a wait cut short by a signal is tried again.
    do
        locked = ::flock(fd.Get(), LOCK_EX);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        why = Failed("cannot lock", path);
        return false;
    }
    return true;
}

bool FileSize(int fd, const std::string& path, off_t& size, std::string& why) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = Failed("cannot examine", path);
        return false;
    }
    size = st.st_size;
    return true;
}

// Appends line to a locked file of size bytes, after a line break when its last line was cut.
bool AppendLocked(int fd, off_t size, const std::string& path, const std::string& line, std::string& why) {
    std::string bytes = line;
    if (size > 0) {
        char last = '\n';
        // pread reads at an offset without moving the file position. For example, in "a\nb" (size
        // 3) the last byte is 'b', so the line goes out as "\n" plus the line.
        if (::pread(fd, &last, 1, size - 1) != 1) {
            why = Failed("cannot read the end of", path);
            return false;
        }
        if (last != '\n')
            bytes.insert(0, 1, '\n');
    }
    // A single write sends the break and the line together. A short write is reported with its
    // byte counts.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written != static_cast<ssize_t>(bytes.size())) {
        why = written < 0 ? Failed("cannot write", path)
                          : "cannot write " + path + ": only " + std::to_string(written) + " of " +
                                std::to_string(bytes.size()) + " bytes were written";
        return false;
    }
    // The data reaches the disk before the lock is released, so the next lock holder sees it.
    if (::fdatasync(fd) != 0) {
        why = Failed("cannot flush", path);
        return false;
    }
    return true;
}

} // namespace

bool AppendWholeLine(const std::string& path, const std::string& line, std::string& why) {
    TUniqueFd fd;
    if (!OpenLocked(path, fd, why))
        return false;
    const TFileLock lock{fd.Get()};
    off_t size = 0;
    // The size is read only after locking, so no other writer can change it before the append.
    return FileSize(fd.Get(), path, size, why) && AppendLocked(fd.Get(), size, path, line, why);
}

bool ReadAppendWholeLine(const std::string& path,
                         const std::function<std::string(const std::string&)>& decide, std::string& why) {
    TUniqueFd fd;
    if (!OpenLocked(path, fd, why))
        return false;
    const TFileLock lock{fd.Get()};
    off_t size = 0;
    if (!FileSize(fd.Get(), path, size, why))
        return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // The loop reads until the size taken under the lock is filled, retrying after signals; a read
    // of 0 bytes before that point means the file shrank.
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n =
            ::pread(fd.Get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            why = n < 0 ? Failed("cannot read", path) : "cannot read " + path + ": it ended early";
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const std::string line = decide(bytes);
    // An empty answer from decide appends nothing and counts as success.
    return line.empty() || AppendLocked(fd.Get(), size, path, line, why);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& why, bool* missing) {
    const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid()) {
        if (missing)
            *missing = errno == ENOENT;
        why = Failed("cannot open", path);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        // A read of 0 bytes marks the end of the file.
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = Failed("cannot read", path);
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}
