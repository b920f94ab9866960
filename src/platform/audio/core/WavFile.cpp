#include "platform/audio/core/WavFile.h"

#include "platform/audio/AsioDriver.h"
#include "platform/audio/core/SampleFormat.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace halmora::audio
{
namespace
{
uint32_t WavRead32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t WavRead16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
void WavPut32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void WavPut16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void WavPutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

int32_t WavTypeOf(uint16_t format, uint16_t bits)
{
    if (format == 1)
        return bits == 16 ? kAsioInt16Lsb : bits == 24 ? kAsioInt24Lsb : bits == 32 ? kAsioInt32Lsb : -1;
    if (format == 3)
        return bits == 32 ? kAsioFloat32Lsb : bits == 64 ? kAsioFloat64Lsb : -1;
    return -1;
}
} // namespace

bool ReadWavFile(const std::string& path, WavData* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto fail = [&](const char* why) {
        if (error) *error = path + ": " + why;
        return false;
    };
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
        return fail("not a WAV file");
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    for (size_t pos = 12; pos + 8 <= file.size();)
    {
        const uint32_t size = WavRead32(&file[pos + 4]);
        const size_t body = pos + 8;
        if (size > file.size() - body)
            return fail("chunk beyond the end of the file");
        if (std::memcmp(&file[pos], "fmt ", 4) == 0 && size >= 16)
        {
            format = WavRead16(&file[body]);
            channels = WavRead16(&file[body + 2]);
            rate = WavRead32(&file[body + 4]);
            bits = WavRead16(&file[body + 14]);
            if (format == 0xFFFE && size >= 40)
                format = WavRead16(&file[body + 24]);
            haveFormat = true;
        }
        else if (std::memcmp(&file[pos], "data", 4) == 0)
        {
            if (!haveFormat || channels == 0)
                return fail("data before its format");
            const int32_t type = WavTypeOf(format, bits);
            if (type < 0)
                return fail("sample format not supported");
            const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(SampleTypeBytes(type));
            out->channels = channels;
            out->rate = static_cast<int32_t>(rate);
            out->sampleType = type;
            out->frames.assign(file.begin() + static_cast<std::ptrdiff_t>(body),
                               file.begin() + static_cast<std::ptrdiff_t>(body + size / frameBytes * frameBytes));
            return true;
        }
        pos = body + size + (size & 1);
    }
    return fail("no data chunk");
}

bool WriteWavFile(const std::string& path, const WavData& data)
{
    const int32_t bytes = SampleTypeBytes(data.sampleType);
    const bool isFloat = data.sampleType == kAsioFloat32Lsb || data.sampleType == kAsioFloat64Lsb;
    const bool known = data.sampleType == kAsioInt16Lsb || data.sampleType == kAsioInt24Lsb ||
                       data.sampleType == kAsioInt32Lsb || isFloat;
    if (!known || data.channels <= 0)
        return false;
    const bool extensible = data.channels > 2 || bytes > 2;
    const uint16_t blockAlign = static_cast<uint16_t>(data.channels * bytes);
    std::vector<uint8_t> h;
    WavPutTag(h, "RIFF");
    WavPut32(h, 0);
    WavPutTag(h, "WAVE");
    WavPutTag(h, "fmt ");
    WavPut32(h, extensible ? 40 : 16);
    WavPut16(h, extensible ? 0xFFFE : (isFloat ? 3 : 1));
    WavPut16(h, static_cast<uint16_t>(data.channels));
    WavPut32(h, static_cast<uint32_t>(data.rate));
    WavPut32(h, static_cast<uint32_t>(data.rate) * blockAlign);
    WavPut16(h, blockAlign);
    WavPut16(h, static_cast<uint16_t>(bytes * 8));
    if (extensible)
    {
        WavPut16(h, 22);
        WavPut16(h, static_cast<uint16_t>(bytes * 8));
        WavPut32(h, data.channels >= 32 ? 0xFFFFFFFFu : (1u << data.channels) - 1u);
        WavPut16(h, isFloat ? 3 : 1);
        static const uint8_t kTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        h.insert(h.end(), kTail, kTail + 14);
    }
    WavPutTag(h, "data");
    WavPut32(h, static_cast<uint32_t>(data.frames.size()));
    const uint32_t riffSize = static_cast<uint32_t>(h.size() - 8 + data.frames.size() + (data.frames.size() & 1));
    for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size() &&
              std::fwrite(data.frames.data(), 1, data.frames.size(), f) == data.frames.size();
    if (data.frames.size() & 1)
        ok = ok && std::fputc(0, f) != EOF;
    return std::fclose(f) == 0 && ok;
}
} // namespace halmora::audio
