// The telnet decoder of the network port: however the stream is cut into reads, the data and the
// commands come out the same; data escaped for sending decodes to itself with no command; no
// subnegotiation keeps more than its limit.
#include "serial/TelnetCodec.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

bool SameCommands(const std::vector<TTelnetCommand>& a, const std::vector<TTelnetCommand>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].Verb != b[i].Verb || a[i].Option != b[i].Option || a[i].Data != b[i].Data)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the length of the pieces; the rest is the stream.
    const std::size_t piece = 1 + data[0] % 7;
    const std::uint8_t* stream = data + 1;
    const std::size_t length = size - 1;

    std::vector<std::uint8_t> wholeData, pieceData;
    std::vector<TTelnetCommand> wholeCommands, pieceCommands;
    TTelnetDecoder whole, pieces;
    whole.Feed(stream, length, wholeData, wholeCommands);
    for (std::size_t i = 0; i < length; i += piece)
        pieces.Feed(stream + i, std::min(piece, length - i), pieceData, pieceCommands);
    FUZZ_ASSERT(wholeData == pieceData);
    FUZZ_ASSERT(SameCommands(wholeCommands, pieceCommands));
    FUZZ_ASSERT(wholeData.size() <= length);
    for (const TTelnetCommand& c : wholeCommands)
        FUZZ_ASSERT(c.Data.size() <= MaxSubnegotiation);

    const std::vector<std::uint8_t> escaped = EscapeTelnetData(stream, length);
    std::vector<std::uint8_t> back;
    std::vector<TTelnetCommand> none;
    TTelnetDecoder decoder;
    decoder.Feed(escaped.data(), escaped.size(), back, none);
    FUZZ_ASSERT(back == std::vector<std::uint8_t>(stream, stream + length));
    FUZZ_ASSERT(none.empty());
    return 0;
}
