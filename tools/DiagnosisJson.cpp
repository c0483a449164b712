/*
 * Writes a port diagnosis as one JSON object with a fixed member order. First come the path, the
 * verdict and the adapter facts. A "permission" object follows only when permission was denied.
 * Then come the "holders" and "lockers" arrays, the network server or null, the ModemManager pid
 * or null, and finally the diagnosis formatted as text.
 */
#include "tools/DiagnosisJson.h"

#include <cstdio>

namespace {

// Maps each verdict to a stable hyphenated word. OtherError, and any value not listed, falls
// through to "error".
const char* VerdictName(TPortVerdict v) {
    switch (v) {
    case TPortVerdict::Opens:
        return "opens";
    case TPortVerdict::Missing:
        return "missing";
    case TPortVerdict::NotTerminal:
        return "not-terminal";
    case TPortVerdict::NoPermission:
        return "no-permission";
    case TPortVerdict::Held:
        return "held";
    case TPortVerdict::NoHardware:
        return "no-hardware";
    case TPortVerdict::Unresolved:
        return "unresolved";
    case TPortVerdict::Refused:
        return "refused";
    case TPortVerdict::TimedOut:
        return "timed-out";
    case TPortVerdict::OtherError:
        break;
    }
    return "error";
}

} // namespace

void WriteDiagnosisJson(TJsonWriter& json, const TPortDiagnosis& d) {
    json.BeginObject()
        .Member("path", d.Path)
        .Member("target", d.Target)
        .Member("verdict", VerdictName(d.Verdict))
        .Member("reason", PortReason(d))
        .Member("exists", d.Exists)
        .Member("kind", d.Kind)
        .Member("terminal", d.Terminal)
        .Member("opens", d.Verdict == TPortVerdict::Opens)
        .Member("error", d.OpenError)
        .Member("pseudo_terminal", d.PseudoTerminal)
        .Member("adapter", AdapterText(d))
        .Member("driver", d.Driver)
        .Member("usb", d.Usb)
        .Member("usb_product", d.UsbProduct)
        .Member("usb_manufacturer", d.UsbMaker);
    if (d.Verdict == TPortVerdict::NoPermission) {
        char mode[8];
        // Prints the mode as at least four octal digits, so 0660 becomes "0660". The eight-byte
        // buffer holds the four-digit form with room to spare.
        std::snprintf(mode, sizeof mode, "%04o", d.Mode);
        json.Key("permission")
            .BeginObject()
            .Member("owner", d.Owner)
            .Member("group", d.Group)
            .Member("mode", mode)
            .Member("user", d.UserName)
            .Member("in_group", d.InGroup)
            .Member("group_joined_since_login", d.GroupListed && !d.InGroup)
            .EndObject();
    }
    // Loops over two (name, pointer) pairs so both arrays are written by the same code. Each entry
    // carries a pid and a name.
    for (const auto& [key, list] : {std::pair{"holders", &d.Holders}, std::pair{"lockers", &d.Lockers}}) {
        json.Key(key).BeginArray();
        for (const auto& p : *list)
            json.BeginObject().Member("pid", p.Pid).Member("name", p.Name).EndObject();
        json.EndArray();
    }
    json.Key("server");
    if (d.Network) {
        json.BeginObject()
            .Member("protocol", d.Protocol)
            .Member("host", d.Host)
            .Member("port", d.TcpPort)
            .Key("settings")
            .BeginArray();
        for (const auto& s : d.Settings)
            json.String(s);
        json.EndArray().EndObject();
    } else {
        json.Null();
    }
    json.Key("modem_manager_pid");
    // A pid of zero or less means none was found and is written as null.
    if (d.ModemManager.Pid > 0)
        json.Integer(d.ModemManager.Pid);
    else
        json.Null();
    // "text" carries the same findings as the formatted diagnosis the terminal shows.
    json.Member("text", FormatPortDiagnosis(d)).EndObject();
}
