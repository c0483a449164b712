// The port doctor for a port behind a network server: the server tried as the worker opens it.

#include "serial/PortDiagnosis.h"

#include "serial/NetworkPort.h"
#include "serial/PortName.h"
#include "serial/TcpConnection.h"

namespace {

// ConfirmMs is shown in whole seconds when it divides evenly by 1000: 3000 reads "3 s" and 2500
// reads "2500 ms".
std::string AnswerText(const TServerSetting& s, int confirmMs) {
    switch (s.Answer) {
    case TSettingAnswer::Confirmed:
        return "confirmed";
    case TSettingAnswer::NotConfirmed:
        return "not confirmed within " + (confirmMs % 1000 == 0 ? std::to_string(confirmMs / 1000) + " s"
                                                                : std::to_string(confirmMs) + " ms");
    case TSettingAnswer::Refused:
        break;
    case TSettingAnswer::NotAsked:
        return "not asked";
    }
    // Only Refused gets here. The bytes the server answered are listed as decimal numbers
    // separated by spaces, or as "nothing" when no byte came.
    std::string value;
    for (const std::uint8_t b : s.Answered)
        value += (value.empty() ? "" : " ") + std::to_string(b);
    return "refused (the server answered " + (value.empty() ? std::string("nothing") : value) + ")";
}

// The name's part of the diagnosis; false when the name is not of a usable form (d says why).
bool Describe(const std::string& name, TPortDiagnosis& d) {
    d.Path = name;
    d.Network = true;
    TPortName parsed;
    std::string error;
    // A name that parses but is local is refused as well; its parse leaves error empty, so the
    // fallback text names it as not a network port.
    if (!ParsePortName(name, parsed, error) || parsed.Kind == TPortKind::Local) {
        d.Verdict = TPortVerdict::OtherError;
        d.OpenError = error.empty() ? name + ": not a network port" : error;
        return false;
    }
    d.Protocol = parsed.Kind == TPortKind::Rfc2217 ? "RFC 2217" : "raw TCP";
    d.Host = parsed.Host;
    d.TcpPort = parsed.Port;
    d.Endpoint = parsed.Endpoint();
    return true;
}

void TakeFailure(int code, const std::string& reason, TPortDiagnosis& d) {
    d.OpenError = reason;
    // ConnectFailureOf sorts the code and reason into a failure kind, and each kind maps to the
    // matching verdict.
    switch (ConnectFailureOf(code, reason)) {
    case TConnectFailure::Unresolved:
        d.Verdict = TPortVerdict::Unresolved;
        break;
    case TConnectFailure::Refused:
        d.Verdict = TPortVerdict::Refused;
        break;
    case TConnectFailure::TimedOut:
        d.Verdict = TPortVerdict::TimedOut;
        break;
    case TConnectFailure::Other:
        d.Verdict = TPortVerdict::OtherError;
        // A connection made and then refused or lost is a server that answers.
        d.Exists = reason.rfind("cannot connect to ", 0) != 0;
        break;
    }
}

} // namespace

TPortDiagnosis DiagnoseNetworkPort(const std::string& name) {
    TPortDiagnosis d;
    if (!Describe(name, d))
        return d;
    TNetworkPort port;
    TPortSetup setup;
    setup.DeviceName = name;
    // The line settings are fixed here: 115200 baud, 8 data bits, no parity, one stop bit and no
    // flow control.
    setup.BaudRate = br115200;
    setup.Databits = da8;
    setup.Parity = paNone;
    setup.Stopbits = sb10;
    setup.FlowControl = fcNone;
    try {
        port.Open(setup);
        // Exists is set once Open returns, so a SetDtr failure after it leaves Exists true unless
        // TakeFailure's Other case resets it.
        d.Exists = true;
        port.SetDtr(true);
        d.Verdict = TPortVerdict::Opens;
    } catch (const ECommError& e) {
        TakeFailure(e.Code, e.Reason, d);
    }
    // The server settings are listed whether or not the open succeeded, as far as the port
    // recorded them.
    for (const TServerSetting& s : port.ServerSettings())
        d.Settings.push_back(s.Name + ": " + AnswerText(s, port.ConfirmMs));
    return d;
}

TPortDiagnosis DiagnoseFailedNetworkOpen(const std::string& name, int openError,
                                         const std::string& openReason) {
    TPortDiagnosis d;
    // A name that fails Describe keeps that verdict and text, and the open error passed in is not
    // used.
    if (Describe(name, d))
        TakeFailure(openError, openReason, d);
    return d;
}
