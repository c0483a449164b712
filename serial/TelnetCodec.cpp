/*
 * Splits a received telnet stream into data bytes and commands, and builds the bytes that go out.
 * The decoder's State and Pending persist between Feed calls, so a command split across two
 * receives is completed by the next Feed. An escaped IAC pair in the data or in a subnegotiation
 * becomes one data byte. The encoders double each IAC in the payload.
 */
#include "serial/TelnetCodec.h"

void TTelnetDecoder::Feed(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& data,
                          std::vector<TTelnetCommand>& commands) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (State) {
        case TState::Data:
            // IAC starts a command, and the next byte picks its kind.
            if (b == Telnet::Iac)
                State = TState::Iac;
            else
                data.push_back(b);
            break;
        case TState::SbIac:
            if (b == Telnet::Se) {
                // IAC SE ends the subnegotiation, and the finished command is emitted.
                commands.push_back(Pending);
                State = TState::Data;
                break;
            }
            if (b == Telnet::Iac) {
                // IAC IAC inside a subnegotiation stands for one IAC byte of its data. Bytes past
                // MaxSubnegotiation are dropped, but the command still ends at IAC SE.
                if (Pending.Data.size() < MaxSubnegotiation)
                    Pending.Data.push_back(b);
                State = TState::SbData;
                break;
            }
            // Any other command ends the subnegotiation unfinished; it is taken as a command of its
            // own, as after an IAC in the data.
            commands.push_back(Pending);
            State = TState::Iac;
            [[fallthrough]];
        case TState::Iac:
            Pending = TTelnetCommand();
            Pending.Verb = b;
            // IAC IAC in the data is one literal IAC byte.
            if (b == Telnet::Iac) {
                data.push_back(b);
                State = TState::Data;
            } else if (b == Telnet::Will || b == Telnet::Wont || b == Telnet::Do || b == Telnet::Dont) {
                State = TState::Option;
            } else if (b == Telnet::Sb) {
                State = TState::SbOption;
            } else {
                // Any other verb, such as NOP, is a command on its own, with no option.
                commands.push_back(Pending);
                State = TState::Data;
            }
            break;
        case TState::Option:
            Pending.Option = b;
            commands.push_back(Pending);
            State = TState::Data;
            break;
        case TState::SbOption:
            Pending.Option = b;
            // If the option byte is IAC, the next byte is read as the one after an IAC inside the
            // subnegotiation.
            State = b == Telnet::Iac ? TState::SbIac : TState::SbData;
            break;
        case TState::SbData:
            if (b == Telnet::Iac)
                State = TState::SbIac;
            else if (Pending.Data.size() < MaxSubnegotiation)
                Pending.Data.push_back(b);
            break;
        }
    }
}

std::vector<std::uint8_t> EscapeTelnetData(const std::uint8_t* bytes, std::size_t count) {
    std::vector<std::uint8_t> out;
    // The eight spare slots cover a few doubled IACs without growing the vector.
    out.reserve(count + 8);
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(bytes[i]);
        // Each IAC is sent twice so the receiver reads it as data: {1, IAC, 2} becomes {1, IAC,
        // IAC, 2}.
        if (bytes[i] == Telnet::Iac)
            out.push_back(Telnet::Iac);
    }
    return out;
}

std::vector<std::uint8_t> TelnetNegotiation(std::uint8_t verb, std::uint8_t option) {
    return {Telnet::Iac, verb, option};
}

std::vector<std::uint8_t> ComPortCommand(std::uint8_t command, const std::vector<std::uint8_t>& value) {
    // IAC SB, the COM-PORT option and the command byte come first, then the escaped value, then
    // IAC SE.
    std::vector<std::uint8_t> out{Telnet::Iac, Telnet::Sb, Telnet::ComPortOption, command};
    const std::vector<std::uint8_t> escaped = EscapeTelnetData(value.data(), value.size());
    out.insert(out.end(), escaped.begin(), escaped.end());
    out.push_back(Telnet::Iac);
    out.push_back(Telnet::Se);
    return out;
}
