#pragma once

#include "serial/PortName.h"
#include "serial/SerialPort.h"
#include "serial/TelnetCodec.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TTcpConnection;

// How the server answered one setting of the line (rfc2217:// only).
enum class TSettingAnswer { NotAsked, Confirmed, NotConfirmed, Refused };

struct TServerSetting {
    std::string Name; // "the baud rate 115200", "8 data bits", "no parity", "1 stop bit", "DTR on"
    std::uint8_t Command = 0;
    std::vector<std::uint8_t> Value;
    TSettingAnswer Answer = TSettingAnswer::NotAsked;
    std::vector<std::uint8_t> Answered; // the value the server answered with
};

// A serial port behind a network server: "rfc2217://HOST:PORT" sets the line through the telnet
// serial-port option (RFC 2217) and escapes the data; "socket://HOST:PORT" passes the bytes as they
// are and leaves the line to the server. Every failure raises ECommError with the texts of TComm
// ("Error accessing specified device", "Read error", "Write error") and a Reason naming the server.
class TNetworkPort : public TSerialPort {
public:
    TNetworkPort();
    ~TNetworkPort() override;

    // Connects (within ConnectMs) and, for rfc2217://, negotiates binary transfer and the
    // serial-port option, then sets the line from setup; a server that does not confirm a setting
    // within ConfirmMs is not waited for further (a note says so). A server that refuses the
    // serial-port option or answers a setting with another value fails the open.
    void Open(const TPortSetup& setup) override;
    void Close();
    bool IsOpen() const override;
    int Write(const void* bytes, int count) override;
    int Read(void* buffer, int count) override;
    int BytesWaiting() override;
    bool WaitForInput(int ms) override;
    // Drop what has been received here and ask the server (rfc2217://) to purge its buffer; its
    // answer is not awaited.
    void DiscardInput() override;
    void DiscardOutput() override;
    // rfc2217://: SET-CONTROL DTR on or off, awaited as a setting; socket://: nothing.
    void SetDtr(bool on) override;
    void SetNoteHandler(TPortNoteHandler handler) override;

    // The settings asked of the server and its answers, in the order asked.
    std::vector<TServerSetting> ServerSettings() const;

    int ConnectMs = 5000;
    int ConfirmMs = 1000;
    int ReadTimeout = 1000;
    int WriteTimeout = 1000;

private:
    void Pump();
    void Take(const std::uint8_t* bytes, int count);
    void HandleCommand(const TTelnetCommand& command);
    void Send(const std::vector<std::uint8_t>& bytes, bool wholeUnit, int timeoutMs, bool& timedOut);
    void SendCommand(const std::vector<std::uint8_t>& bytes);
    // Marks the connection closed, keeping e's reason for every later read and write.
    void CloseFor(const ECommError& e);
    void Reply(const std::vector<std::uint8_t>& bytes);
    void Negotiate();
    // Sends the settings from first on and awaits their answers; a refused one raises failureText.
    void AskSettings(std::size_t first, const char* failureText);
    // Reads the server's answers until answered() holds or ConfirmMs has passed; a connection that
    // closed meanwhile raises failureText.
    void AwaitAnswers(const std::function<bool()>& answered, const char* failureText);
    void Note(const std::string& text);

    TPortName Name;
    std::string DeviceName;
    std::unique_ptr<TTcpConnection> Connection;
    TTelnetDecoder Decoder;
    std::vector<std::uint8_t> Input;
    std::vector<std::uint8_t> Unsent;  // the rest of a command or escape cut by a write's time-out
    std::vector<std::uint8_t> Replies; // answers to the server's requests, sent by the next Pump
    bool Sending = false;              // a send is under way: replies wait for its end
    bool Closed = false;               // the server closed the connection; ClosedReason says how
    std::string ClosedReason;
    int ClosedCode = 0;
    // The telnet negotiation: which answers came, and what they were.
    bool BinaryInAnswered = false, BinaryOutAnswered = false, ComPortAnswered = false;
    bool ComPortAgreed = false;
    std::vector<TServerSetting> Settings;
    TPortNoteHandler NoteHandler;
    mutable std::mutex Lock;
};
