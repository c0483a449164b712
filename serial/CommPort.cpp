/*
 * Implements the parts the port classes share: the error that carries a code and a reason, the
 * table from TBaudrate to bits per second, the opening sequence, and the translation of stored
 * properties into device line settings. The setters on TComm store a value and then either refuse
 * the change while the port is open (name, buffer sizes, monitored events) or call ApplySettings
 * (speed, framing, event characters, options, flow control). TComm::Open sets every line property
 * from a TPortSetup and then runs the base opening: OpenDevice, ApplyTimeouts, ApplySettings and
 * SetupQueues, in that order.
 */
#include "serial/CommPort.h"

ECommError::ECommError(const std::string& text, int code)
    : std::runtime_error(text + " (Error: " + std::to_string(code) + ") "), Code(code),
      Reason(code > 0 ? CommErrorText(code) : text) {}

ECommError::ECommError(const std::string& text, int code, const std::string& reason)
    : std::runtime_error(text + " (Error: " + std::to_string(code) + ") "), Code(code), Reason(reason) {}

int BaudRateSpeed(TBaudrate rate) {
    static const int Speeds[] = {110,   300,   600,   1200,   2400,   4800,   9600,    14400,  19200,
                                 38400, 56000, 57600, 115200, 128000, 256000, 1500000, 3000000};
    // Indexed directly by the enum, whose order matches this table entry for entry: br115200 is 12
    // and gives 115200. A value outside the enum reads past the table.
    return Speeds[rate];
}

void TCustomComm::Open() {
    if (IsOpen())
        throw ECommError("Port already assigned (open)", -1);
    OpenDevice();
    // From here on the device stays held even when a step below raises; Close releases it.
    ApplyTimeouts();
    ApplySettings();
    SetupQueues();
}

void TCustomComm::SetDtr(bool on) {
    LineControl(on ? SETDTR : CLRDTR);
}

void TCustomComm::RefuseWhileOpen() const {
    if (IsOpen())
        throw ECommError("Port already assigned (open)", -1);
}

TLineSettings TCustomComm::LineSettings(std::uint32_t deviceFlags) const {
    TLineSettings s;
    s.Speed = BaudRateSpeed(FBaudRate);
    s.ParityCode = static_cast<int>(FParity);
    s.StopbitsCode = static_cast<int>(FStopbits);
    // TDatabits counts from da4 at 0, so adding 4 gives the bit count: da8 is 4 and gives 8.
    s.ByteSize = 4 + static_cast<int>(FDatabits);
    s.Chars = FEventChars;
    // Both flow-control limits are a quarter of the read buffer size; a 4096-byte buffer gives
    // 1024 for each.
    s.XonLim = FReadBufSize / 4;
    s.XoffLim = FReadBufSize / 4;

    std::uint32_t flags = deviceFlags;
    switch (FFlowControl) {
    case fcNone:
        // No flow control replaces the device's flags with the binary flag alone, dropping any
        // handshake they held; the other cases add to the device's flags, and fcDefault keeps them
        // as they are.
        flags = DcbBinary;
        break;
    case fcCTS:
        flags |= DcbOutxCtsFlow | DcbRtsControlHandshake;
        break;
    case fcDTR:
        flags |= DcbOutxDsrFlow | DcbDtrControlHandshake;
        break;
    case fcSoftware:
        flags |= DcbOutX | DcbInX;
        break;
    case fcDefault:
        break;
    }
    const struct {
        TCommOption Option;
        std::uint32_t Flag;
    } optionFlags[] = {{coParityCheck, DcbParityCheck},
                       {coDsrSensitivity, DcbDsrSensitivity},
                       {coIgnoreXOff, DcbTxContinueOnXoff},
                       {coErrorChar, DcbErrorChar},
                       {coNullStrip, DcbNull}};
    // Each of the five options sets or clears its own flag, so these flags follow FOptions
    // whatever the device or the flow-control case left in them.
    for (const auto& o : optionFlags) {
        if (FOptions & o.Option)
            flags |= o.Flag;
        else
            flags &= ~o.Flag;
    }
    s.Flags = flags;
    return s;
}

void TComm::Open(const TPortSetup& setup) {
    SetBaudRate(setup.BaudRate);
    SetDatabits(setup.Databits);
    SetDeviceName(setup.DeviceName);
    SetFlowControl(setup.FlowControl);
    SetParity(setup.Parity);
    SetStopbits(setup.Stopbits);
    TCustomComm::Open();
}

void TComm::SetDeviceName(const std::string& name) {
    // An unchanged value returns before the open check, so setting the same name again on an open
    // port does not raise.
    if (name == FDeviceName)
        return;
    RefuseWhileOpen();
    FDeviceName = name;
}

void TComm::SetReadTimeout(int ms) {
    // The timeouts are only stored here, with no open check and no ApplySettings call.
    FReadTimeout = ms;
}

void TComm::SetWriteTimeout(int ms) {
    FWriteTimeout = ms;
}

void TComm::SetReadBufSize(int bytes) {
    if (bytes == FReadBufSize)
        return;
    RefuseWhileOpen();
    FReadBufSize = bytes;
}

void TComm::SetWriteBufSize(int bytes) {
    if (bytes == FWriteBufSize)
        return;
    RefuseWhileOpen();
    FWriteBufSize = bytes;
}

void TComm::SetMonitorEvents(TCommEvents events) {
    if (events == FMonitorEvents)
        return;
    RefuseWhileOpen();
    FMonitorEvents = events;
}

// The line-setting properties are stored first and then applied; ApplySettings does nothing while
// the port is closed, so that Open applies them.

void TComm::SetBaudRate(TBaudrate rate) {
    if (rate == FBaudRate)
        return;
    FBaudRate = rate;
    ApplySettings();
}

void TComm::SetParity(TParity parity) {
    if (parity == FParity)
        return;
    FParity = parity;
    ApplySettings();
}

void TComm::SetStopbits(TStopbits bits) {
    if (bits == FStopbits)
        return;
    FStopbits = bits;
    ApplySettings();
}

void TComm::SetDatabits(TDatabits bits) {
    if (bits == FDatabits)
        return;
    FDatabits = bits;
    ApplySettings();
}

void TComm::SetEventChars(const TCommEventChars& chars) {
    if (chars == FEventChars)
        return;
    FEventChars = chars;
    ApplySettings();
}

void TComm::SetOptions(TCommOptions options) {
    if (options == FOptions)
        return;
    FOptions = options;
    ApplySettings();
}

void TComm::SetFlowControl(TFlowControl flow) {
    if (flow == FFlowControl)
        return;
    FFlowControl = flow;
    ApplySettings();
}
