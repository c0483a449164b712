/*
 * Gathers a TPortDiagnosis for a local device path on a POSIX system from stat, /proc and /sys,
 * and opens the device itself when no earlier failure is given. Both public entry points go
 * through Diagnose. It resolves a link and classifies the node, then reads sysfs adapter details
 * for character devices outside the pseudo-terminal majors. Next it scans /proc for holders,
 * lockers and ModemManager. Finally it either maps a supplied open error, or opens the device,
 * checks isatty and tries the exclusive flock. OpenFailed maps an errno to a verdict and fills in
 * ownership only for permission errors, where ReadOwnership compares the node's owner, group and
 * mode with this process and the user's group list.
 */
#include "serial/PortDiagnosis.h"

#include "common/SystemError.h"
#include "common/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Majors of the pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned FirstPtyMajor = 136;
constexpr unsigned LastPtyMajor = 143;

struct TDirCloser {
    // Lets unique_ptr close a DIR on every exit from the /proc scans, including the early continue
    // for unreadable fd folders.
    void operator()(DIR* d) const { ::closedir(d); }
};
using TDir = std::unique_ptr<DIR, TDirCloser>;

// A missing or unreadable file yields an empty string, which callers treat as unknown.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string LinkTarget(const std::string& path) {
    char buffer[PATH_MAX];
    // readlink does not add a terminator, so the returned length builds the string; a failure (-1)
    // or an empty link both give an empty string.
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string KindOf(mode_t mode) {
    if (S_ISREG(mode))
        return "regular file";
    if (S_ISDIR(mode))
        return "folder";
    if (S_ISFIFO(mode))
        return "pipe";
    if (S_ISSOCK(mode))
        return "socket";
    if (S_ISBLK(mode))
        return "block device";
    if (S_ISCHR(mode))
        return "character device";
    return "special file";
}

bool IsProcessId(const char* name) {
    // Only non-empty, all-digit names are taken as process folders, so entries such as "self" are
    // skipped.
    return *name && std::all_of(name, name + std::strlen(name), [](char c) { return c >= '0' && c <= '9'; });
}

// The processes holding a whole-file lock (flock) on the node, from /proc/locks: lines such as
// "1: FLOCK  ADVISORY  WRITE 3016 00:1a:5 0 EOF", the node as major:minor (hex) and inode.
std::set<int> LockingProcesses(const struct stat& node) {
    std::set<int> pids;
    std::ifstream in("/proc/locks");
    std::string line;
    char wanted[48];
    // Builds the key to match the /proc/locks device field: major and minor as two-digit hex, then
    // the decimal inode. For example, device 0:26 with inode 5 gives "00:1a:5".
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(node.st_dev), minor(node.st_dev),
                  static_cast<unsigned long long>(node.st_ino));
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, where;
        int pid = 0;
        // Each line is read as index, lock class, mode, access, pid, then device:inode. Only FLOCK
        // lines for this node count, and a line that does not parse this way is skipped.
        if (words >> number >> kind >> mode >> access >> pid >> where && kind == "FLOCK" && where == wanted)
            pids.insert(pid);
    }
    return pids;
}

// A running ModemManager and, for a node, the programs that have it open and hold it, from /proc.
void ScanProcesses(const struct stat* node, TPortDiagnosis& d) {
    // The locks are read once before the scan, so each pid is a set look-up. Without a node the
    // set is empty, and only ModemManager is looked for.
    const std::set<int> lockers = node ? LockingProcesses(*node) : std::set<int>();
    const TDir proc(::opendir("/proc"));
    if (!proc)
        return;
    while (const dirent* e = ::readdir(proc.get())) {
        if (!IsProcessId(e->d_name))
            continue;
        const int pid = std::atoi(e->d_name);
        const std::string base = std::string("/proc/") + e->d_name;
        const std::string name = FirstLine(base + "/comm");
        // Matched on the comm name; if several match, the last one found in the scan is kept.
        if (name == "ModemManager")
            d.ModemManager = {pid, name};
        if (lockers.count(pid))
            d.Lockers.push_back({pid, name});
        if (!node)
            continue;
        // Lockers are recorded before this point, so a locker whose fd folder cannot be read still
        // appears.
        const TDir fds(::opendir((base + "/fd").c_str()));
        if (!fds)
            continue; // another user's process
        while (const dirent* f = ::readdir(fds.get())) {
            struct stat st {};
            // stat follows each fd link to the file it opens. Any character device with the same
            // st_rdev counts, so the device is found even through another node path. One match per
            // process is enough, hence the break.
            if (f->d_name[0] != '.' && ::stat((base + "/fd/" + f->d_name).c_str(), &st) == 0 &&
                S_ISCHR(st.st_mode) && st.st_rdev == node->st_rdev) {
                d.Holders.push_back({pid, name});
                break;
            }
        }
    }
}

// The UART a serial core driver reports in its "type" attribute (the kernel's PORT_* numbers);
// empty for none found and for types without a common name.
std::string UartName(const std::string& type) {
    static const char* const Names[] = {"",       "8250",  "16450",   "16550", "16550A",
                                        "",       "16650", "16650V2", "16750", "",
                                        "16C950", "16654", "16850",   "",      "NS16550A"};
    // Only a decimal of at most three digits is accepted, which keeps stoi from throwing. An index
    // past the table, or an entry with an empty name, gives an empty string.
    if (type.empty() || type.find_first_not_of("0123456789") != std::string::npos || type.size() > 3)
        return std::string();
    const std::size_t n = static_cast<std::size_t>(std::stoi(type));
    return n < sizeof Names / sizeof Names[0] ? Names[n] : std::string();
}

// The driver and, for a USB adapter, its strings, from sysfs.
void ReadSysfs(dev_t device, TPortDiagnosis& d) {
    // sysfs names each character device by major:minor, so device 5:3 becomes /sys/dev/char/5:3;
    // its device link leads to the hardware beneath the tty.
    const std::string tty =
        "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
    const std::string node = tty + "/device";
    // With no driver link, LinkTarget returns empty and BaseName keeps it empty, leaving Driver
    // unknown.
    d.Driver = BaseName(LinkTarget(node + "/driver"));
    d.Uart = UartName(FirstLine(tty + "/type"));
    char resolved[PATH_MAX];
    if (!::realpath(node.c_str(), resolved))
        return;
    // The USB device is the first parent that carries a vendor number.
    for (std::string dir = resolved; dir.size() > std::strlen("/sys/devices"); dir.resize(dir.rfind('/'))) {
        // Each step drops the last path element and stops before /sys/devices itself. A port with
        // no idVendor on any parent leaves Usb false.
        if (::access((dir + "/idVendor").c_str(), F_OK) == 0) {
            d.Usb = true;
            d.UsbProduct = FirstLine(dir + "/product");
            d.UsbMaker = FirstLine(dir + "/manufacturer");
            return;
        }
    }
}

// A user's entry through the reentrant look-up: the diagnosis may run beside other threads.
struct TUserEntry {
    passwd Entry{};
    // getpwuid_r stores the entry's strings in this buffer, so the buffer lives as long as Entry.
    // Found is false on an error or when no user has the uid.
    std::vector<char> Text = std::vector<char>(16384);
    bool Found = false;
    explicit TUserEntry(uid_t uid) {
        passwd* result = nullptr;
        Found = ::getpwuid_r(uid, &Entry, Text.data(), Text.size(), &result) == 0 && result;
    }
};

std::string GroupName(gid_t gid) {
    group entry{};
    std::vector<char> text(16384);
    group* result = nullptr;
    if (::getgrgid_r(gid, &entry, text.data(), text.size(), &result) == 0 && result)
        return entry.gr_name;
    // An unknown group is shown as its number.
    return std::to_string(gid);
}

void ReadOwnership(const struct stat& st, TPortDiagnosis& d) {
    // Only the nine permission bits are kept; GroupMayUse needs both group read and group write
    // (060).
    d.Mode = st.st_mode & 0777;
    d.GroupMayUse = (d.Mode & 060) == 060;
    d.UserIsOwner = st.st_uid == ::geteuid();
    const TUserEntry owner(st.st_uid);
    d.Owner = owner.Found ? owner.Entry.pw_name : std::to_string(st.st_uid);
    d.Group = GroupName(st.st_gid);

    // Current membership means the effective group or any supplementary group of this process.
    // getgroups is first called with 0 to get the count and then filled; if the count changes
    // between the two calls, only the egid check stands.
    d.InGroup = ::getegid() == st.st_gid;
    const int count = ::getgroups(0, nullptr);
    if (count > 0) {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgroups(count, groups.data()) == count)
            d.InGroup = d.InGroup || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    }
    const TUserEntry self(::geteuid());
    if (self.Found) {
        const passwd* user = &self.Entry;
        d.UserName = user->pw_name;
        // getgrouplist reads the group database rather than the process, so it also sees groups
        // added since login. If 64 entries are too few, it returns -1 and sets listed to the size
        // needed, and the call is repeated at that size.
        int listed = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(listed));
        if (::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &listed) < 0 && listed > 0) {
            groups.resize(static_cast<std::size_t>(listed));
            ::getgrouplist(user->pw_name, user->pw_gid, groups.data(), &listed);
        }
        // Trims to the count actually filled, so the zeroed spare entries cannot match group 0.
        groups.resize(static_cast<std::size_t>(std::max(listed, 0)));
        d.GroupListed = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    } else {
        // Without a passwd entry, GroupListed stays false and the uid stands in as the name.
        d.UserName = std::to_string(::geteuid());
    }
}

// The verdict of an open that failed with error; lockTried: the error may be the exclusive lock's.
void OpenFailed(int error, bool lockTried, const struct stat& st, TPortDiagnosis& d) {
    d.OpenError = SystemErrorText(error);
    // Only permission errors trigger the user and group look-ups.
    if (error == EACCES || error == EPERM) {
        d.Verdict = TPortVerdict::NoPermission;
        ReadOwnership(st, d);
    } else if (error == EBUSY || (lockTried && error == EWOULDBLOCK)) {
        d.Verdict = TPortVerdict::Held;
    } else if (error == EIO || error == ENXIO || error == ENODEV) {
        d.Verdict = TPortVerdict::NoHardware;
    } else {
        d.Verdict = TPortVerdict::OtherError;
    }
}

// openError: the error of an open already tried, or null to try one here.
TPortDiagnosis Diagnose(const std::string& path, const int* openError) {
    TPortDiagnosis d;
    d.Path = path;
    struct stat link {};
    // lstat sees the link itself. realpath gives the final target, and a link to nothing falls
    // back to the link's raw text, which PortReason shows for Missing.
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        char resolved[PATH_MAX];
        d.Target = ::realpath(path.c_str(), resolved) ? std::string(resolved) : LinkTarget(path);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const int error = errno;
        d.OpenError = SystemErrorText(error);
        // ENOTDIR also counts as missing: some component of the path is not a folder.
        d.Verdict = error == ENOENT || error == ENOTDIR ? TPortVerdict::Missing : TPortVerdict::OtherError;
        // Even without a usable node, /proc is scanned so that a running ModemManager is still
        // reported.
        ScanProcesses(nullptr, d);
        return d;
    }
    d.Exists = true;
    d.Kind = KindOf(st.st_mode);
    d.CharacterDevice = S_ISCHR(st.st_mode);
    if (d.CharacterDevice) {
        const unsigned maj = major(st.st_rdev);
        // sysfs is read only for majors outside the pseudo-terminal range.
        d.PseudoTerminal = maj >= FirstPtyMajor && maj <= LastPtyMajor;
        if (!d.PseudoTerminal)
            ReadSysfs(st.st_rdev, d);
        ScanProcesses(&st, d);
    } else {
        ScanProcesses(nullptr, d);
        d.Verdict = TPortVerdict::NotTerminal;
        return d;
    }

    if (openError) {
        // A positive openError goes through OpenFailed with lockTried set, since the serial
        // component's failure may have come from its flock. Zero or a negative value (-1 per the
        // header) means the device was not a terminal.
        if (*openError > 0) {
            OpenFailed(*openError, true, st, d);
        } else {
            d.Terminal = false;
            d.Verdict = TPortVerdict::NotTerminal;
        }
        return d;
    }
    // Opened as the serial component opens it, with the exclusive lock tried and released at once.
    const TUniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.Valid()) {
        OpenFailed(errno, false, st, d);
        return d;
    }
    // isatty on the open descriptor decides Terminal; a character device such as /dev/null opens
    // but is not a terminal.
    d.Terminal = ::isatty(fd.Get()) == 1;
    if (!d.Terminal) {
        d.Verdict = TPortVerdict::NotTerminal;
        return d;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting. The lock is released straight
    // after so the port is left free, and the descriptor closes when fd goes out of scope.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        d.OpenError = SystemErrorText(errno);
        d.Verdict = TPortVerdict::Held;
        return d;
    }
    ::flock(fd.Get(), LOCK_UN);
    d.Verdict = TPortVerdict::Opens;
    return d;
}

} // namespace

TPortDiagnosis DiagnoseLocalPort(const std::string& path) {
    // A null openError makes Diagnose open the device itself.
    return Diagnose(path, nullptr);
}

TPortDiagnosis DiagnoseFailedLocalOpen(const std::string& path, int openError) {
    // The by-value parameter's address stays valid for the whole call.
    return Diagnose(path, &openError);
}
