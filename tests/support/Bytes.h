#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// n bytes that differ from seed to seed and from one 128-byte block to the next.
inline std::string Pattern(std::size_t n, unsigned seed = 0) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 31 + seed * 17 + (i >> 7)) & 0xFF);
    return s;
}

// A configuration image the image decoder takes (the header, a bit-rate code from 1 to 9, switches 0
// or 1), its addresses and port varied by seed.
inline std::string ImageSample(unsigned seed = 0) {
    std::string s(29, '\0');
    s[0] = 4;
    s[4] = static_cast<char>(1 + seed % 9);
    for (std::size_t i = 6; i < 20; ++i)
        s[i] = static_cast<char>((i * 13 + seed * 7) & 0xFF);
    for (std::size_t i = 24; i < 28; ++i)
        s[i] = static_cast<char>((i * 11 + seed * 5) & 0xFF);
    s[20] = static_cast<char>(seed & 1);
    s[23] = 1;
    return s;
}

inline std::string Bytes(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

inline std::vector<std::uint8_t> Bytes(const std::string& bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
