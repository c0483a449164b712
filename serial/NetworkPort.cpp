/*
 * Runs a serial port over a TCP connection to a network server. Open parses the name and connects;
 * for the rfc2217 kind it negotiates telnet options, sends the line settings and waits for the
 * server to confirm them. Every public call takes Lock and then calls Pump, which moves received
 * bytes into Input (through Decoder for rfc2217) and passes the server's commands to
 * HandleCommand, which records answers in the negotiation flags and Settings. Outgoing bytes pass
 * through Send, which keeps the cut-off part of a command or escape in Unsent so the stream stays
 * aligned after a time-out. A receive or send error sets Closed with its reason and code, and
 * later calls raise them.
 */
#include "serial/NetworkPort.h"

#include "serial/CommPort.h"
#include "serial/TcpConnection.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace {

using TClock = std::chrono::steady_clock;

// Headline texts for ECommError: OpenText covers Open and the telnet negotiation, SettingsText the
// line settings and a data-bit count below five, and LineControlText the DTR changes made by
// SetDtr.
constexpr const char* OpenText = "Error accessing specified device";
constexpr const char* SettingsText = "Error updating DataControlBlock";
constexpr const char* LineControlText = "EscapeCommFunction failure";

// Received bytes kept here at most; beyond, they wait in the connection until read.
constexpr std::size_t MaxInput = 65536;

// Rounds up to whole milliseconds, so a deadline 0.3 ms away gives 1 rather than 0. A deadline
// already passed gives 0, which every caller treats as expired.
int MsLeft(TClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Whole seconds print as seconds and anything else as milliseconds: 1000 gives "1 s", 1500 gives
// "1500 ms" and 0 gives "0 s".
std::string DurationText(int ms) {
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

// The most significant byte comes first, so 115200 (0x0001C200) becomes 0, 1, 194, 0.
std::vector<std::uint8_t> BigEndian32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A four-byte answer reads as one big-endian number, so a baud-rate answer prints as 9600. Any
// other length prints as decimal bytes separated by spaces ({3} gives "3"), and an empty answer
// prints as "nothing".
std::string ValueText(const std::vector<std::uint8_t>& value) {
    if (value.size() == 4)
        return std::to_string((std::uint32_t(value[0]) << 24) | (std::uint32_t(value[1]) << 16) |
                              (std::uint32_t(value[2]) << 8) | value[3]);
    std::string s;
    for (std::uint8_t b : value)
        s += (s.empty() ? "" : " ") + std::to_string(b);
    return s.empty() ? "nothing" : s;
}

TServerSetting Setting(const std::string& name, std::uint8_t command, std::vector<std::uint8_t> value) {
    TServerSetting s;
    s.Name = name;
    s.Command = command;
    s.Value = std::move(value);
    return s;
}

// The line settings of setup as the serial-port option's commands.
std::vector<TServerSetting> LineSettings(const TPortSetup& setup, const std::string& endpoint) {
    // The data-bit count is 4 plus the Databits value, so a value of 4 gives 8 data bits and a
    // value of 0 gives 4, which is rejected below.
    const int speed = BaudRateSpeed(setup.BaudRate);
    const int dataBits = 4 + static_cast<int>(setup.Databits);
    if (dataBits < 5)
        throw ECommError(SettingsText, -1,
                         endpoint + ": " + std::to_string(dataBits) + " data bits cannot be set");
    // setup.Parity is used both as the index into these names and, plus one, as the option's code,
    // so parity 2 ("even parity") is sent as 3.
    static const char* const ParityNames[] = {"no parity", "odd parity", "even parity", "mark parity",
                                              "space parity"};
    // The option's codes: parity none 1, odd 2, even 3, mark 4, space 5; stop bits one 1, two 2,
    // one and a half 3.
    static const std::uint8_t StopCodes[] = {1, 3, 2};
    // StopNames and StopCodes share setup.Stopbits as their index: index 1 is 1.5 stop bits, sent
    // as code 3, and index 2 is two stop bits, sent as code 2.
    static const char* const StopNames[] = {"1 stop bit", "1.5 stop bits", "2 stop bits"};
    // This is the order in which the settings are sent and in which ServerSettings lists them; a
    // flow-control setting, when there is one, is appended last.
    std::vector<TServerSetting> settings = {
        Setting("the baud rate " + std::to_string(speed), ComPort::SetBaudrate,
                BigEndian32(static_cast<std::uint32_t>(speed))),
        Setting(std::to_string(dataBits) + " data bits", ComPort::SetDatasize,
                {static_cast<std::uint8_t>(dataBits)}),
        Setting(ParityNames[setup.Parity], ComPort::SetParity, {static_cast<std::uint8_t>(setup.Parity + 1)}),
        Setting(StopNames[setup.Stopbits], ComPort::SetStopsize, {StopCodes[setup.Stopbits]})};
    // Flow control as far as the option has it; the server's own otherwise (fcDefault, fcDTR).
    if (setup.FlowControl == fcNone)
        settings.push_back(Setting("no flow control", ComPort::SetControl, {ComPort::ControlNoFlow}));
    else if (setup.FlowControl == fcSoftware)
        settings.push_back(
            Setting("XON/XOFF flow control", ComPort::SetControl, {ComPort::ControlSoftwareFlow}));
    else if (setup.FlowControl == fcCTS)
        settings.push_back(
            Setting("hardware flow control", ComPort::SetControl, {ComPort::ControlHardwareFlow}));
    return settings;
}

} // namespace

TNetworkPort::TNetworkPort() = default;

// Defined here, where TTcpConnection is a complete type, because the header only declares it and
// the unique_ptr's deleter needs the full type.
TNetworkPort::~TNetworkPort() = default;

void TNetworkPort::Open(const TPortSetup& setup) {
    std::lock_guard<std::mutex> guard(Lock);
    // A second Open while a connection exists is refused rather than replacing that connection.
    if (Connection)
        throw ECommError("Port already assigned (open)", -1);
    TPortName name;
    std::string error;
    if (!ParsePortName(setup.DeviceName, name, error))
        throw ECommError(OpenText, -1, error);
    if (name.Kind == TPortKind::Local)
        throw ECommError(OpenText, -1,
                         setup.DeviceName +
                             ": not a network port (rfc2217://HOST:PORT or socket://HOST:PORT)");
    Name = name;
    DeviceName = setup.DeviceName;
    // Per-connection state is reset so a reopened port does not inherit the last session's decoder
    // state, buffered bytes, pending replies, close reason or negotiation answers.
    Decoder = TTelnetDecoder();
    Input.clear();
    Unsent.clear();
    Replies.clear();
    Closed = false;
    ClosedReason.clear();
    ClosedCode = 0;
    BinaryInAnswered = BinaryOutAnswered = ComPortAnswered = ComPortAgreed = false;
    Settings.clear();
    Connection = std::make_unique<TTcpConnection>(Name.Host, Name.Port, Name.Endpoint(), ConnectMs);
    if (Name.Kind == TPortKind::Socket)
        return;
    try {
        Negotiate();
        Settings = LineSettings(setup, Name.Endpoint());
        AskSettings(0, SettingsText);
    } catch (...) {
        // Dropping the connection leaves the port closed after a failed negotiation or setting, so
        // Open can be called again.
        Connection.reset();
        throw;
    }
}

// Settings and ClosedReason are kept, so ServerSettings still reports the last session after
// Close.
void TNetworkPort::Close() {
    std::lock_guard<std::mutex> guard(Lock);
    Connection.reset();
    Input.clear();
    Unsent.clear();
    Closed = false;
}

// Only the connection object is checked, so this stays true after the server has closed (Closed
// set) until Close is called.
bool TNetworkPort::IsOpen() const {
    std::lock_guard<std::mutex> guard(Lock);
    return Connection != nullptr;
}

// Sends three requests in one write: we will send binary, the server should send binary, and we
// will use the serial-port option. It then waits until all three are answered or ConfirmMs passes.
// A missing or refused serial-port answer fails the open; a missing binary answer only raises a
// note.
void TNetworkPort::Negotiate() {
    std::vector<std::uint8_t> offer = TelnetNegotiation(Telnet::Will, Telnet::BinaryOption);
    for (const auto& more : {TelnetNegotiation(Telnet::Do, Telnet::BinaryOption),
                             TelnetNegotiation(Telnet::Will, Telnet::ComPortOption)})
        offer.insert(offer.end(), more.begin(), more.end());
    SendCommand(offer);
    AwaitAnswers([this] { return BinaryInAnswered && BinaryOutAnswered && ComPortAnswered; }, OpenText);
    const std::string endpoint = Name.Endpoint();
    if (!ComPortAnswered)
        throw ECommError(OpenText, -1,
                         endpoint + " did not answer the telnet negotiation within " +
                             DurationText(ConfirmMs) + ": no RFC 2217 server there (socket://" + endpoint +
                             " takes a plain one)");
    if (!ComPortAgreed)
        throw ECommError(
            OpenText, -1,
            endpoint + " refuses the serial-port option of RFC 2217: it cannot set the line (socket://" +
                endpoint + " takes the line as the server has it)");
    if (!BinaryInAnswered || !BinaryOutAnswered)
        Note(endpoint + " did not confirm binary transfer within " + DurationText(ConfirmMs) + "; going on");
}

// Pump runs before each wait so answers that have already arrived are seen at once. Running out of
// time returns without an error, and callers then inspect the flags or setting answers themselves.
void TNetworkPort::AwaitAnswers(const std::function<bool()>& answered, const char* failureText) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(ConfirmMs);
    for (;;) {
        Pump();
        if (Closed)
            throw ECommError(failureText, ClosedCode, ClosedReason);
        if (answered())
            return;
        const int left = MsLeft(deadline);
        if (left == 0)
            return;
        bool readable = false, writable = false;
        Connection->Wait(left, false, readable, writable);
    }
}

// Marks each setting from first onward as NotConfirmed, sends them all in one request and waits
// for their answers. The first refused setting in order raises an error, while unconfirmed ones
// only raise notes. Settings before first are left untouched, so SetDtr waits only for its own
// setting.
void TNetworkPort::AskSettings(std::size_t first, const char* failureText) {
    std::vector<std::uint8_t> request;
    for (std::size_t i = first; i < Settings.size(); ++i) {
        const auto bytes = ComPortCommand(Settings[i].Command, Settings[i].Value);
        request.insert(request.end(), bytes.begin(), bytes.end());
        Settings[i].Answer = TSettingAnswer::NotConfirmed;
    }
    SendCommand(request);
    AwaitAnswers(
        [&] {
            return std::none_of(
                Settings.begin() + static_cast<std::ptrdiff_t>(first), Settings.end(),
                [](const TServerSetting& s) { return s.Answer == TSettingAnswer::NotConfirmed; });
        },
        failureText);
    const std::string endpoint = Name.Endpoint();
    for (std::size_t i = first; i < Settings.size(); ++i) {
        const TServerSetting& s = Settings[i];
        if (s.Answer == TSettingAnswer::Refused)
            throw ECommError(failureText, -1,
                             endpoint + " did not take " + s.Name + ": it answered " + ValueText(s.Answered));
    }
    for (std::size_t i = first; i < Settings.size(); ++i) {
        if (Settings[i].Answer == TSettingAnswer::NotConfirmed)
            Note(endpoint + " did not confirm " + Settings[i].Name + " within " + DurationText(ConfirmMs) +
                 "; going on without");
    }
}

// Reads 4096-byte chunks until ReceiveSome returns 0 or Input holds MaxInput bytes. Because the
// size is checked before each chunk, Input can go past MaxInput by up to one decoded chunk. A
// receive error marks the port Closed instead of throwing.
void TNetworkPort::Pump() {
    if (!Connection || Closed)
        return;
    std::uint8_t buffer[4096];
    while (Input.size() < MaxInput) {
        int n = 0;
        try {
            n = Connection->ReceiveSome(buffer, sizeof buffer);
        } catch (const ECommError& e) {
            CloseFor(e);
            return;
        }
        if (n == 0)
            break;
        Take(buffer, n);
    }
    // Answers to the server's requests go out between our own sends, never inside one.
    if (!Replies.empty() && !Sending) {
        std::vector<std::uint8_t> replies;
        replies.swap(Replies);
        SendCommand(replies);
    }
}

void TNetworkPort::Take(const std::uint8_t* bytes, int count) {
    if (Name.Kind == TPortKind::Socket) {
        Input.insert(Input.end(), bytes, bytes + count);
        return;
    }
    std::vector<TTelnetCommand> commands;
    Decoder.Feed(bytes, static_cast<std::size_t>(count), Input, commands);
    for (const TTelnetCommand& c : commands)
        HandleCommand(c);
}

// A WILL or WONT for binary answers our request for incoming binary, and a DO or DONT for binary
// answers our offer to send binary. For the serial-port option, only the first answer decides
// ComPortAgreed. Any other WILL is declined with DONT and any other DO with WONT, while other WONT
// and DONT commands get no reply.
void TNetworkPort::HandleCommand(const TTelnetCommand& command) {
    const std::uint8_t option = command.Option;
    switch (command.Verb) {
    case Telnet::Will:
    case Telnet::Wont:
        if (option == Telnet::BinaryOption) {
            if (!BinaryInAnswered && command.Verb == Telnet::Wont)
                Note(Name.Endpoint() + " refuses to send in binary; bytes it takes for commands may be lost");
            BinaryInAnswered = true;
        } else if (command.Verb == Telnet::Will) {
            Reply(TelnetNegotiation(Telnet::Dont, option));
        }
        break;
    case Telnet::Do:
    case Telnet::Dont:
        if (option == Telnet::BinaryOption) {
            if (!BinaryOutAnswered && command.Verb == Telnet::Dont)
                Note(Name.Endpoint() + " refuses to take binary; bytes it takes for commands may be lost");
            BinaryOutAnswered = true;
        } else if (option == Telnet::ComPortOption) {
            if (!ComPortAnswered)
                ComPortAgreed = command.Verb == Telnet::Do;
            ComPortAnswered = true;
        } else if (command.Verb == Telnet::Do) {
            Reply(TelnetNegotiation(Telnet::Wont, option));
        }
        break;
    case Telnet::Sb:
        // The server's answers to our settings; notifications of the line and the modem lines,
        // purge answers and the like are set aside.
        if (option == Telnet::ComPortOption && !command.Data.empty() &&
            command.Data[0] > ComPort::ComPortAnswer) {
            const std::uint8_t asked = static_cast<std::uint8_t>(command.Data[0] - ComPort::ComPortAnswer);
            const std::vector<std::uint8_t> value(command.Data.begin() + 1, command.Data.end());
            // SET-CONTROL carries several settings (flow control, DTR): an answer goes to the one
            // it confirms, else to the oldest one waiting.
            TServerSetting* answered = nullptr;
            // The answer goes to the oldest waiting setting with the same command, unless a later
            // waiting one holds exactly the answered value. For example, with "no flow control"
            // and "DTR on" both waiting, an answer equal to DTR on's value confirms DTR on. An
            // answer matching neither goes to the flow control setting and marks it Refused.
            for (TServerSetting& s : Settings) {
                if (s.Command != asked || s.Answer != TSettingAnswer::NotConfirmed)
                    continue;
                if (!answered)
                    answered = &s;
                if (s.Value == value) {
                    answered = &s;
                    break;
                }
            }
            // An answer with no waiting setting of its command is ignored.
            if (answered) {
                answered->Answered = value;
                answered->Answer =
                    value == answered->Value ? TSettingAnswer::Confirmed : TSettingAnswer::Refused;
            }
        }
        break;
    default:
        break;
    }
}

void TNetworkPort::Send(const std::vector<std::uint8_t>& bytes, bool wholeUnit, int timeoutMs,
                        bool& timedOut) {
    timedOut = false;
    // The guard sets Sending for the length of this call and clears it on every exit, including an
    // exception thrown by the connection.
    struct TSending {
        bool& Flag;
        explicit TSending(bool& flag) : Flag(flag) { Flag = true; }
        ~TSending() { Flag = false; }
    } sending(Sending);
    std::vector<std::uint8_t> out;
    // Bytes left over from an earlier time-out go first, so a command cut short before is
    // completed ahead of any new bytes.
    out.swap(Unsent);
    const std::size_t carried = out.size();
    out.insert(out.end(), bytes.begin(), bytes.end());
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    std::size_t sent = 0;
    while (sent < out.size()) {
        // Each attempt is limited to INT_MAX bytes because SendSome takes an int count; a result
        // of 0 means the server took nothing this time.
        const int n = Connection->SendSome(
            out.data() + sent,
            static_cast<int>(std::min<std::size_t>(out.size() - sent, static_cast<std::size_t>(INT_MAX))));
        sent += static_cast<std::size_t>(n);
        if (n > 0)
            continue;
        const int left = MsLeft(deadline);
        if (left == 0) {
            timedOut = true;
            break;
        }
        // While the server takes nothing, what it sends is read, lest both sides wait on each other.
        bool readable = false, writable = false;
        // The wait covers both writability and readability, so input arriving while the server is
        // blocked can be pumped.
        Connection->Wait(left, true, readable, writable);
        if (readable)
            Pump();
    }
    if (!timedOut)
        return;
    // What was cut keeps the stream whole: the rest of what an earlier time-out left, the rest of a
    // command, the second half of a doubled 0xFF. The rest of the data itself is dropped.
    if (sent < carried) {
        Unsent.assign(out.begin() + static_cast<std::ptrdiff_t>(sent),
                      out.begin() + static_cast<std::ptrdiff_t>(carried));
        sent = carried;
    }
    // cut counts how many bytes of this call's own buffer were sent.
    const std::size_t cut = sent - carried; // bytes of this send that went
    if (wholeUnit) {
        if (cut > 0 || Name.Kind == TPortKind::Rfc2217)
            Unsent.insert(Unsent.end(), bytes.begin() + static_cast<std::ptrdiff_t>(cut), bytes.end());
        return;
    }
    if (Name.Kind != TPortKind::Rfc2217)
        return;
    // Steps through the escaped data, counting a 0xFF byte as a pair. With bytes {0x41, 0xFF,
    // 0xFF} and cut 2, i goes 0, 1, 3; since 3 is greater than 2, the second 0xFF is queued to
    // complete the escape.
    std::size_t i = 0;
    while (i < cut)
        i += bytes[i] == Telnet::Iac ? 2 : 1;
    if (i > cut)
        Unsent.push_back(Telnet::Iac);
}

// Replies are only queued here; the next Pump that runs outside a Send sends them.
void TNetworkPort::Reply(const std::vector<std::uint8_t>& bytes) {
    Replies.insert(Replies.end(), bytes.begin(), bytes.end());
}

// The connection object is kept, so IsOpen stays true and the stored reason is raised until Close.
void TNetworkPort::CloseFor(const ECommError& e) {
    Closed = true;
    ClosedReason = e.Reason;
    ClosedCode = e.Code;
}

// Send errors are not thrown here but turned into Closed, which AwaitAnswers and the public calls
// then raise. A timed-out remainder stays in Unsent.
void TNetworkPort::SendCommand(const std::vector<std::uint8_t>& bytes) {
    if (Closed || bytes.empty())
        return;
    bool timedOut = false;
    try {
        Send(bytes, true, WriteTimeout, timedOut);
    } catch (const ECommError& e) {
        CloseFor(e);
    }
}

int TNetworkPort::Write(const void* bytes, int count) {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Connection)
        throw ECommError("Write error", -1, PortNotOpenText);
    if (count < 0 || (count > 0 && !bytes))
        throw ECommError("Write error", EINVAL);
    // Pump runs first so a close that has already happened is raised before sending, and queued
    // replies go out ahead of the data.
    Pump();
    if (Closed)
        throw ECommError("Write error", ClosedCode, ClosedReason);
    const std::uint8_t* p = static_cast<const std::uint8_t*>(bytes);
    const std::vector<std::uint8_t> out = Name.Kind == TPortKind::Rfc2217
                                              ? EscapeTelnetData(p, static_cast<std::size_t>(count))
                                              : std::vector<std::uint8_t>(p, p + count);
    bool timedOut = false;
    try {
        Send(out, false, WriteTimeout, timedOut);
    } catch (const ECommError& e) {
        CloseFor(e);
        throw;
    }
    // A time-out returns -1 even when part of the data has already gone out.
    return timedOut ? -1 : count;
}

// Read does not wait: it returns only the bytes already buffered, and 0 when there are none.
// Buffered bytes can still be read after the server closes; the close is raised only once Input is
// empty.
int TNetworkPort::Read(void* buffer, int count) {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Connection)
        throw ECommError("Read error", -1, PortNotOpenText);
    if (count < 0 || (count > 0 && !buffer))
        throw ECommError("Read error", EINVAL);
    Pump();
    if (Input.empty() && Closed)
        throw ECommError("Read error", ClosedCode, ClosedReason);
    const std::size_t n = std::min(Input.size(), static_cast<std::size_t>(count));
    if (n > 0)
        std::memcpy(buffer, Input.data(), n);
    Input.erase(Input.begin(), Input.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
}

int TNetworkPort::BytesWaiting() {
    std::lock_guard<std::mutex> guard(Lock);
    // A port that is not open reports -1 here instead of throwing.
    if (!Connection)
        return -1;
    Pump();
    if (Input.empty() && Closed)
        throw ECommError("Read error", ClosedCode, ClosedReason);
    return static_cast<int>(Input.size());
}

bool TNetworkPort::WaitForInput(int ms) {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Connection)
        throw ECommError(PortNotOpenText, -1);
    // With ms at zero or below, the loop pumps once and returns at once.
    const auto deadline = TClock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    for (;;) {
        Pump();
        if (!Input.empty())
            return true;
        if (Closed)
            throw ECommError("Read error", ClosedCode, ClosedReason);
        const int left = MsLeft(deadline);
        if (left == 0)
            return false;
        bool readable = false, writable = false;
        Connection->Wait(left, false, readable, writable);
    }
}

void TNetworkPort::DiscardInput() {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Connection)
        return;
    // Pumping first means bytes that have already arrived are discarded as well.
    Pump();
    Input.clear();
    if (Name.Kind == TPortKind::Rfc2217)
        SendCommand(ComPortCommand(ComPort::PurgeData, {ComPort::PurgeReceiveBuffer}));
}

void TNetworkPort::DiscardOutput() {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Connection)
        return;
    // Unsent is not cleared, so the rest of a cut command still goes out first.
    if (Name.Kind == TPortKind::Rfc2217)
        SendCommand(ComPortCommand(ComPort::PurgeData, {ComPort::PurgeTransmitBuffer}));
}

void TNetworkPort::SetDtr(bool on) {
    std::lock_guard<std::mutex> guard(Lock);
    if (!Connection)
        throw ECommError(PortNotOpenText, -1);
    if (Name.Kind != TPortKind::Rfc2217)
        return;
    Pump();
    if (Closed)
        throw ECommError(LineControlText, ClosedCode, ClosedReason);
    // Each call appends a new setting, so Settings grows by one per DTR change. AskSettings starts
    // at that last index and so waits only for this one.
    Settings.push_back(Setting(on ? "DTR on" : "DTR off", ComPort::SetControl,
                               {on ? ComPort::ControlDtrOn : ComPort::ControlDtrOff}));
    AskSettings(Settings.size() - 1, LineControlText);
}

void TNetworkPort::SetNoteHandler(TPortNoteHandler handler) {
    std::lock_guard<std::mutex> guard(Lock);
    NoteHandler = std::move(handler);
}

std::vector<TServerSetting> TNetworkPort::ServerSettings() const {
    std::lock_guard<std::mutex> guard(Lock);
    // Returns a copy taken under Lock, so callers can read it while the port keeps working.
    return Settings;
}

// Callers already hold Lock when they call this, so the handler runs under it; a handler that
// calls back into this port would block on the non-recursive mutex.
void TNetworkPort::Note(const std::string& text) {
    if (NoteHandler)
        NoteHandler(text);
}
