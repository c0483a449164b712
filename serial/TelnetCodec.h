#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The telnet layer of a serial port behind a network server (the serial-port option of RFC 2217):
// the commands both sides send, the doubling of the 0xFF data byte, and a decoder that takes the
// data bytes out of the received stream and sets aside the commands, whatever way the stream was
// split into reads.

namespace Telnet {
constexpr std::uint8_t Se = 240;
constexpr std::uint8_t Sb = 250;
constexpr std::uint8_t Will = 251;
constexpr std::uint8_t Wont = 252;
constexpr std::uint8_t Do = 253;
constexpr std::uint8_t Dont = 254;
constexpr std::uint8_t Iac = 255;

constexpr std::uint8_t BinaryOption = 0;
constexpr std::uint8_t ComPortOption = 44;
} // namespace Telnet

// The serial-port option's commands, as the client sends them; the server answers with the same
// command plus ComPortAnswer.
namespace ComPort {
constexpr std::uint8_t SetBaudrate = 1;
constexpr std::uint8_t SetDatasize = 2;
constexpr std::uint8_t SetParity = 3;
constexpr std::uint8_t SetStopsize = 4;
constexpr std::uint8_t SetControl = 5;
constexpr std::uint8_t PurgeData = 12;
constexpr std::uint8_t ComPortAnswer = 100;

// Values.
constexpr std::uint8_t ParityNone = 1;
constexpr std::uint8_t StopsizeOne = 1;
constexpr std::uint8_t ControlNoFlow = 1;
constexpr std::uint8_t ControlSoftwareFlow = 2;
constexpr std::uint8_t ControlHardwareFlow = 3;
constexpr std::uint8_t ControlDtrOn = 8;
constexpr std::uint8_t ControlDtrOff = 9;
constexpr std::uint8_t PurgeReceiveBuffer = 1;  // what the server received from the line
constexpr std::uint8_t PurgeTransmitBuffer = 2; // what it is still to send on the line
} // namespace ComPort

// A command the decoder set aside.
struct TTelnetCommand {
    std::uint8_t Verb = 0;          // Will, Wont, Do, Dont, Sb, or another command byte (NOP, GA, ...)
    std::uint8_t Option = 0;        // for Will to Dont and Sb
    std::vector<std::uint8_t> Data; // a subnegotiation's bytes after its option, undoubled
};

// The longest subnegotiation kept; the bytes of a longer one are dropped (the command is still
// reported, cut short).
constexpr std::size_t MaxSubnegotiation = 64;

class TTelnetDecoder {
public:
    // Takes count received bytes: data bytes are appended to data, the commands to commands.
    void Feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
              std::vector<TTelnetCommand>& commands);

private:
    enum class TState { Data, Iac, Option, SbOption, SbData, SbIac };
    TState State = TState::Data;
    TTelnetCommand Pending;
};

// The data bytes as they go on the stream: every 0xFF doubled.
std::vector<std::uint8_t> EscapeTelnetData(const std::uint8_t* bytes, std::size_t count);
// IAC verb option.
std::vector<std::uint8_t> TelnetNegotiation(std::uint8_t verb, std::uint8_t option);
// IAC SB COM-PORT-OPTION command value IAC SE, with 0xFF in value doubled.
std::vector<std::uint8_t> ComPortCommand(std::uint8_t command, const std::vector<std::uint8_t>& value);
