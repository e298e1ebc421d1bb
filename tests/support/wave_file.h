// The bytes of a 16-bit PCM WAV file, for tests that need a sound file on
// disk: the interleaved samples given, or silence of so many frames.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kivtest {

inline void wave_le(std::string &s, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s += (char)((v >> (8 * i)) & 0xff);
}

// The header of a WAV file of `data` bytes: format 1 integer PCM, 3 float.
inline std::string wave_header(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits,
                               uint32_t data)
{
    const uint32_t frame = channels * (bits / 8u);
    std::string s = "RIFF";
    wave_le(s, 36 + data, 4);
    s += "WAVEfmt ";
    wave_le(s, 16, 4);
    wave_le(s, format, 2);
    wave_le(s, channels, 2);
    wave_le(s, rate, 4);
    wave_le(s, rate * frame, 4);
    wave_le(s, frame, 2);
    wave_le(s, bits, 2);
    s += "data";
    wave_le(s, data, 4);
    return s;
}

inline std::string wave_file(const std::vector<int16_t> &samples, uint16_t channels,
                             uint32_t rate = 44100)
{
    std::string s = wave_header(1, channels, rate, 16, (uint32_t)samples.size() * 2);
    for (int16_t v : samples)
        wave_le(s, (uint16_t)v, 2);
    return s;
}

inline std::string silent_wave_file(uint32_t frames, uint16_t channels, uint32_t rate = 44100)
{
    return wave_file(std::vector<int16_t>((size_t)frames * channels, 0), channels, rate);
}

}  // namespace kivtest
