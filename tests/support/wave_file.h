// The bytes of a 16-bit PCM WAV file, for tests that need a sound file on
// disk: the interleaved samples given, or silence of so many frames.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivtest {

inline std::string wave_file(const std::vector<int16_t> &samples, uint16_t channels,
                             uint32_t rate = 44100)
{
    auto le = [](std::string &s, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            s += (char)((v >> (8 * i)) & 0xff);
    };
    uint32_t data = (uint32_t)samples.size() * 2;
    std::string s = "RIFF";
    le(s, 36 + data, 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);
    le(s, channels, 2);
    le(s, rate, 4);
    le(s, rate * channels * 2, 4);
    le(s, channels * 2, 2);
    le(s, 16, 2);
    s += "data";
    le(s, data, 4);
    for (int16_t v : samples)
        le(s, (uint16_t)v, 2);
    return s;
}

inline std::string silent_wave_file(uint32_t frames, uint16_t channels, uint32_t rate = 44100)
{
    return wave_file(std::vector<int16_t>((size_t)frames * channels, 0), channels, rate);
}

}  // namespace kivtest
