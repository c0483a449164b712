/*
 * Turns a TPortDiagnosis into text for a person, and sends each diagnosis call to the local or
 * network implementation according to the device name's form. AdapterText and PortReason each
 * produce one short phrase. FormatPortDiagnosis builds the full multi-line report from those
 * phrases, passing network ports to a separate layout. Every labelled line goes through Add, which
 * pads the label to a 13-column field, so continuation lines from AddMore line up under the
 * values. The Diagnose entry points only choose between the platform's local functions and the
 * network ones; the facts themselves are gathered there.
 */
#include "serial/PortDiagnosis.h"

#include "serial/PortName.h"

namespace {

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

std::string ProcessText(const TPortProcess& p) {
    return p.Name + " (pid " + std::to_string(p.Pid) + ")";
}

std::string HoldersText(const std::vector<TPortProcess>& holders) {
    std::string text;
    for (const auto& p : holders)
        text += (text.empty() ? "" : ", ") + ProcessText(p);
    return text;
}

// "crw-rw----" for a character device's permission bits.
std::string ModeText(unsigned mode) {
    std::string text = "c";
    const char letters[] = "rwx";
    // Walks bits 8 down to 0, owner read through others execute; (8 - bit) % 3 picks r, w or x, so
    // mode 0644 gives "crw-r--r--". The leading "c" is fixed whatever the mode holds.
    for (int bit = 8; bit >= 0; --bit)
        text += (mode & (1u << bit)) ? letters[(8 - bit) % 3] : '-';
    return text;
}

std::string YesNo(bool b) {
    return b ? "yes" : "no";
}

void Add(std::string& out, const char* label, const std::string& text) {
    std::string head = std::string("  ") + label;
    // The two-space indent plus label is padded or cut to 13 characters, the width AddMore indents
    // by, so every value starts in one column; labels longer than 11 characters are cut.
    head.resize(13, ' ');
    out += head + text + "\n";
}

void AddMore(std::string& out, const std::string& text) {
    out += std::string(13, ' ') + text + "\n";
}

} // namespace

std::string AdapterText(const TPortDiagnosis& d) {
    // Checks run most specific first: a network port is described by its server, a pseudo-terminal
    // by a fixed phrase, and anything that is not a character device gets an empty string, which
    // callers treat as nothing known.
    if (d.Network)
        return NetworkServerText(d.Path);
    if (d.PseudoTerminal)
        return "pseudo-terminal (a program's virtual port, such as the converter simulator)";
    if (!d.CharacterDevice)
        return std::string();
    std::string text;
    if (d.Usb) {
        text = "USB adapter";
        if (!d.UsbProduct.empty())
            text += " " + Quoted(d.UsbProduct);
        if (!d.UsbMaker.empty())
            text += " by " + d.UsbMaker;
    } else if (!d.Driver.empty() || !d.Uart.empty()) {
        text = "serial port";
        if (!d.Uart.empty())
            text += ", UART " + d.Uart;
    }
    // The driver is appended in both branches. For example, Usb with product "X", maker "Y" and
    // driver "cp210x" gives "USB adapter "X" by Y, driver cp210x". With no USB flag, driver or
    // UART, the result stays empty.
    if (!d.Driver.empty())
        text += ", driver " + d.Driver;
    return text;
}

std::string PortReason(const TPortDiagnosis& d) {
    // Verdicts with their own wording return inside the switch. Unresolved, Refused, TimedOut and
    // OtherError fall through to the generic text, which reads "does not answer" for a network
    // port and "does not open" otherwise, followed by the system's error.
    switch (d.Verdict) {
    case TPortVerdict::Opens:
        return "opens";
    case TPortVerdict::Missing:
        return d.Target.empty() ? "does not exist" : "a link to " + d.Target + ", which does not exist";
    case TPortVerdict::NotTerminal:
        return d.CharacterDevice ? "a character device but not a terminal"
                                 : "not a terminal device but a " + d.Kind;
    case TPortVerdict::NoPermission:
        // The group hint is given only when the group has read and write permission but this
        // process is not in it. GroupListed then separates a user added after login from one who
        // is not in the group at all; otherwise the raw mode and owner are shown.
        if (d.GroupMayUse && !d.InGroup)
            return "permission denied: the port belongs to group " + d.Group +
                   (d.GroupListed ? ", joined since this login" : ", and you are not in it");
        return "permission denied: " + ModeText(d.Mode) + " " + d.Owner + ":" + d.Group;
    case TPortVerdict::Held:
        // Lockers from /proc/locks are named before processes that merely have the device open,
        // since they hold the exclusive lock.
        if (!d.Lockers.empty())
            return "held by " + HoldersText(d.Lockers);
        return d.Holders.empty() ? "held by another program" : "held by " + HoldersText(d.Holders);
    case TPortVerdict::NoHardware:
        return "no device behind the node (" + d.OpenError + ")";
    case TPortVerdict::Unresolved:
    case TPortVerdict::Refused:
    case TPortVerdict::TimedOut:
    case TPortVerdict::OtherError:
        break;
    }
    if (d.Network)
        return "does not answer: " + d.OpenError;
    return "does not open: " + d.OpenError;
}

namespace {

std::string FormatNetworkDiagnosis(const TPortDiagnosis& d) {
    std::string out = d.Path + "\n";
    // An empty Endpoint means the name never resolved to a host and port, so only the error text
    // is shown.
    if (d.Endpoint.empty()) {
        Add(out, "name:", d.OpenError);
        return out;
    }
    Add(out, "server:", AdapterText(d));
    const bool opened = d.Verdict == TPortVerdict::Opens;
    // A server that took the connection and then refused a setting or went away answers.
    Add(out, "answers:", opened || d.Exists ? "yes" : "no, " + d.OpenError);
    for (std::size_t i = 0; i < d.Settings.size(); ++i)
        Add(out, i == 0 ? "line:" : "", d.Settings[i]);
    // No settings are negotiated with a server that is not RFC 2217, so an opened connection gets
    // this note instead of setting lines.
    if (opened && d.Protocol != "RFC 2217")
        Add(out, "line:", "the server's own settings (socket:// passes the bytes as they are)");
    // Reached when the server answered but the open still failed, for example on a refused
    // setting. The error is then shown here rather than on "answers:".
    if (!opened && d.Exists)
        Add(out, "opens:", "no, " + d.OpenError);
    switch (d.Verdict) {
    case TPortVerdict::Unresolved:
        AddMore(out, "Check the host's name, or give the server's address instead.");
        break;
    case TPortVerdict::Refused:
        AddMore(out, "Nothing listens there: check the port number and that the server runs.");
        break;
    case TPortVerdict::TimedOut:
        AddMore(out, "Check the address, that the server is on and that the network lets the");
        AddMore(out, "connection through.");
        break;
    default:
        break;
    }
    return out;
}

} // namespace

std::string FormatPortDiagnosis(const TPortDiagnosis& d) {
    if (d.Network)
        return FormatNetworkDiagnosis(d);
    // A link is shown with its resolved target, as in "/dev/serial/by-id/x -> /dev/ttyUSB0".
    std::string out = d.Path + (d.Target.empty() ? "" : " -> " + d.Target) + "\n";
    Add(out,
        "exists:", d.Exists ? (d.CharacterDevice ? "yes, a character device" : "yes, a " + d.Kind) : "no");
    // A missing path ends the report after the hint, since nothing more about it was gathered.
    if (!d.Exists) {
        AddMore(out, "Check the name (ze50321 ports lists the ports there are); a USB adapter appears");
        AddMore(out, "as /dev/ttyUSB<n> or /dev/ttyACM<n> once plugged in.");
        return out;
    }
    if (!d.CharacterDevice) {
        Add(out, "terminal:", "no: not a serial port");
        return out;
    }
    const bool opened = d.Verdict == TPortVerdict::Opens;
    // The terminal line appears only for these three verdicts. For a failed open such as
    // NoPermission, isatty was never asked, and Terminal would just be its default.
    if (opened || d.Verdict == TPortVerdict::NotTerminal || d.Verdict == TPortVerdict::NoHardware)
        Add(out, "terminal:", YesNo(d.Terminal));
    Add(out, "opens:", opened ? "yes" : "no, " + PortReason(d));
    const std::string adapter = AdapterText(d);
    if (!adapter.empty())
        Add(out, "adapter:", adapter);

    switch (d.Verdict) {
    case TPortVerdict::NoPermission:
        // States mode, owner and membership, then picks one of three remedies that mirror the
        // group branch in PortReason. The remedy is to log in again when already listed, to join
        // the group when not, or to ask for a udev rule when the group lacks read and write.
        Add(out, "why:",
            d.Path + " is " + ModeText(d.Mode) + " " + d.Owner + ":" + d.Group + "; user " + d.UserName +
                (d.InGroup ? " is" : " is not") + " in group " + d.Group + ".");
        if (d.GroupMayUse && !d.InGroup && d.GroupListed) {
            AddMore(out, "You were added to group " + d.Group + " after this login: log in again.");
        } else if (d.GroupMayUse && !d.InGroup) {
            AddMore(out, "Join the group, then log in again:");
            AddMore(out, "  sudo usermod -aG " + d.Group + " $USER");
        } else {
            AddMore(out, "Neither its owner's nor its group's permission lets you read and write it;");
            AddMore(out, "ask the administrator for a udev rule that gives it to group dialout.");
        }
        break;
    case TPortVerdict::Held:
        // With neither holders nor lockers visible, the holder is taken to be a process whose
        // /proc entries this user cannot read.
        if (d.Holders.empty() && d.Lockers.empty())
            AddMore(out, "Another program holds it; its process could not be seen (another user's).");
        else
            AddMore(out, "Close it there first (a terminal program, another update, the configurator).");
        break;
    case TPortVerdict::NoHardware:
        AddMore(out, "The node exists but no serial hardware answers behind it.");
        break;
    default:
        break;
    }
    // Under other verdicts the open handles are still listed, and they include this program; under
    // Held they already appear in the reason.
    if (d.Verdict != TPortVerdict::Held && !d.Holders.empty())
        Add(out, "also open:", "in " + HoldersText(d.Holders));
    // A ModemManager found in /proc gets a note whatever the verdict. Both ifs test the same
    // condition: the first writes the labelled line, the second its continuation lines.
    if (d.ModemManager.Pid > 0)
        Add(out, "note:",
            ProcessText(d.ModemManager) +
                (d.Usb ? " is running and is likely to probe this USB serial port"
                       : " is running; it probes USB serial ports") +
                " for a modem,");
    if (d.ModemManager.Pid > 0) {
        AddMore(out, "sending it AT commands and holding it for a while after it appears. Stop it with");
        AddMore(out, "  sudo systemctl stop ModemManager");
        AddMore(out, "or mark the adapter ENV{ID_MM_DEVICE_IGNORE}=\"1\" in a udev rule.");
    }
    return out;
}

TPortDiagnosis DiagnosePort(const std::string& path) {
    return IsNetworkPortName(path) ? DiagnoseNetworkPort(path) : DiagnoseLocalPort(path);
}

TPortDiagnosis DiagnoseFailedOpen(const std::string& path, int openError, const std::string& openReason) {
    // openReason reaches only the network variant; the local one works from the error number
    // alone.
    return IsNetworkPortName(path) ? DiagnoseFailedNetworkOpen(path, openError, openReason)
                                   : DiagnoseFailedLocalOpen(path, openError);
}
