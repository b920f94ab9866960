#include "formats/Sd2Reader.h"

#include "formats/Quillon32.h"
#include "formats/modules/CompanionProtocol.h"
#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace sd2reader_detail
{
namespace hc = halmora::companion;
constexpr uint32_t kQuery = 11;
constexpr uint32_t kReady = 12;
constexpr int32_t kQueryBytes = 272;
constexpr int32_t kHeaderRecordBytes = 824;

const char* Extension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(path, '.');
    return dot && (!slash || dot > slash) ? dot : path + std::strlen(path);
}

std::string WithExtension(const std::string& path, const char* extension)
{
    const std::string ext = Extension(path.c_str());
    return path.substr(0, path.size() - ext.size()) + extension;
}

int64_t SizeOf(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_size : -1;
}

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
void PutLe32(uint8_t* p, uint32_t v) { hc::Put32(p, 0, v); }
} // namespace sd2reader_detail

namespace sdr = sd2reader_detail;

bool IsSd2FileName(const char* path)
{
    if (!path)
        return false;
    const char* ext = sdr::Extension(path);
    return !ext[0] || strcasecmp(ext, ".L") == 0 || strcasecmp(ext, ".R") == 0 || strcasecmp(ext, ".sd2") == 0;
}

CSD2Reader::~CSD2Reader() { DoClose(); }

bool CSD2Reader::QueryCompanion(const std::string& path, int32_t* channels, int32_t* rate, int32_t* code)
{
    namespace hc = sdr::hc;
    Quillon32Client client;
    if (path.size() >= 260 || !client.Create(0))
        return false;
    uint32_t ready = 0;
    client.Call(sdr::kReady, &ready);
    std::lock_guard<std::recursive_mutex> hold(*client.GetLock());
    uint8_t* payload = client.GetRequestBuffer(sdr::kQueryBytes, nullptr);
    if (!payload)
        return false;
    std::memset(payload, 0, sdr::kQueryBytes);
    std::memcpy(payload, path.c_str(), path.size());
    uint32_t result = 0;
    uint8_t* area = client.Call(sdr::kQuery, &result);
    if (!area || !result)
        return false;
    const uint8_t* answer = area + hc::kHeaderBytes;
    *channels = static_cast<int32_t>(hc::Get32(answer, 260));
    *rate = static_cast<int32_t>(hc::Get32(answer, 264));
    *code = static_cast<int32_t>(hc::Get32(answer, 268));
    return true;
}

bool CSD2Reader::ReadHeader(const std::string& path)
{
    // The hidden header beside the data: a RIFF form "QOLF" with the chunk "SHDP".
    FILE* f = std::fopen(sdr::WithExtension(path, ".HDP").c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> bytes(4096);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "QOLF", 4) != 0)
        return false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const uint32_t size = sdr::Le32(bytes.data() + at + 4);
        if (std::memcmp(bytes.data() + at, "SHDP", 4) == 0)
        {
            if (size < sdr::kHeaderRecordBytes || at + 8 + sdr::kHeaderRecordBytes > bytes.size())
                return false;
            const uint8_t* r = bytes.data() + at + 8;
            const auto rate = static_cast<int32_t>(sdr::Le32(r + 24));
            const uint32_t flags = sdr::Le32(r + 28), bits = sdr::Le32(r + 32);
            if (static_cast<int32_t>(sdr::Le32(r + 8)) <= 0 || rate <= 0)
                return false;
            const int32_t code = bits == 8 ? 1 : bits == 16 ? 2 : bits == 32 ? 3 : 0;
            if (!code)
                return false;
            channels_ = (flags & 0x80) ? 2 : 1;
            bigEndian_ = !(flags & 0x10000);
            sampleRate_ = rate;
            code_ = code;
            return true;
        }
        at += size_t{8} + size + (size & 1); // in 64 bits: a size near 4 GiB must not wrap to 0
    }
    return false;
}

bool CSD2Reader::WriteHeader(const std::string& headerPath, const std::string& dataPath, int32_t channels, int32_t rate,
                             int32_t code, bool bigEndian, int64_t fileSize)
{
    uint8_t file[12 + 8 + sdr::kHeaderRecordBytes] = {};
    std::memcpy(file, "RIFF", 4);
    sdr::PutLe32(file + 4, sizeof file - 8);
    std::memcpy(file + 8, "QOLFSHDP", 8);
    sdr::PutLe32(file + 16, sdr::kHeaderRecordBytes);
    uint8_t* r = file + 20;
    const int64_t length = code > 0 ? fileSize / code : 0;
    std::memcpy(r, &length, 8);
    sdr::PutLe32(r + 8, 1);
    sdr::PutLe32(r + 12, static_cast<uint32_t>(code * 8));
    sdr::PutLe32(r + 16, static_cast<uint32_t>(code == 3 ? 4 : code));
    sdr::PutLe32(r + 24, static_cast<uint32_t>(rate));
    sdr::PutLe32(r + 28, (channels == 2 ? 0x200000A2u : 0x20000022u) | (bigEndian ? 0u : 0x10000u));
    sdr::PutLe32(r + 32, static_cast<uint32_t>(code == 3 ? 32 : code * 8));
    std::snprintf(reinterpret_cast<char*>(r + 40), 260, "%s", dataPath.c_str());
    sdr::PutLe32(r + 820, 4);
    FILE* f = std::fopen(headerPath.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(file, 1, sizeof file, f) == sizeof file;
    return std::fclose(f) == 0 && ok;
}

bool CSD2Reader::DetermineFormat(const char* path)
{
    pair_ = confirmed_ = false;
    bigEndian_ = true;
    int32_t channels = 0, rate = 0, code = 0;
    if (QueryCompanion(path, &channels, &rate, &code))
        channels_ = channels, sampleRate_ = rate, code_ = code;
    else if (ReadHeader(path))
        confirmed_ = true;
    else
        return false; // the wave-format question comes with the dialog layer
    if ((channels_ != 1 && channels_ != 2) || code_ < 1 || code_ > 3 || sampleRate_ < 1000 || sampleRate_ > 1000000)
        return false;
    const int64_t size = sdr::SizeOf(path);
    if (size < 0)
        return false;
    length_ = size / code_;
    const char* ext = sdr::Extension(path);
    const bool left = strcasecmp(ext, ".L") == 0, right = strcasecmp(ext, ".R") == 0;
    if (left || right)
    {
        const std::string partner = sdr::WithExtension(path, left ? ".R" : ".L");
        if (sdr::SizeOf(partner) >= 0)
        {
            if (confirmed_)
                pair_ = channels_ == 2;
            else if (channels_ == 1 && QueryCompanion(partner, &channels, &rate, &code) && channels == 1
                     && rate == sampleRate_ && code == code_)
            {
                pair_ = true;
                channels_ = 2;
            }
        }
    }
    return true;
}

HRESULT CSD2Reader::DoProbe(const char* path)
{
    const bool known = sdr::SizeOf(path) >= 0 && DetermineFormat(path);
    return known ? S_OK : S_FALSE;
}

HRESULT CSD2Reader::DoOpen(const char* path, const ReaderOpenOptions*, uint32_t, WorkSimpleCallback*)
{
    DoClose();
    if (!DetermineFormat(path))
        return E_FAIL;
    const char* ext = sdr::Extension(path);
    if (pair_)
    {
        const bool upper = ext[1] == 'L' || ext[1] == 'R';
        file_ = std::fopen(sdr::WithExtension(path, upper ? ".L" : ".l").c_str(), "rb");
        if (!file_)
            file_ = std::fopen(sdr::WithExtension(path, ".L").c_str(), "rb");
        second_ = std::fopen(sdr::WithExtension(path, upper ? ".R" : ".r").c_str(), "rb");
        if (!second_)
            second_ = std::fopen(sdr::WithExtension(path, ".R").c_str(), "rb");
        if (!second_)
        {
            pair_ = false; // one channel from the ".L" file
            channels_ = 1;
        }
    }
    else
        file_ = std::fopen(path, "rb");
    opened_ = file_ != nullptr;
    return opened_ ? S_OK : E_FAIL;
}

HRESULT CSD2Reader::DoClose()
{
    if (file_)
        std::fclose(file_);
    if (second_)
        std::fclose(second_);
    file_ = second_ = nullptr;
    opened_ = false;
    return S_OK;
}

HRESULT CSD2Reader::DoGetFormat(AudioFormatInfo* info, uint32_t detail)
{
    if (!opened_)
        return E_FAIL;
    info->validMask = 0xF3;
    info->flags = 4;
    info->codecId = 99;
    // A frame holds every channel: the length counts frames (the file's samples over its channels).
    info->length = pair_ ? length_ : length_ / channels_;
    native_ = {};
    native_.wFormatTag = WAVE_FORMAT_PCM;
    native_.nChannels = static_cast<WORD>(channels_);
    native_.nSamplesPerSec = static_cast<DWORD>(sampleRate_);
    native_.nBlockAlign = static_cast<WORD>(code_ * channels_);
    native_.nAvgBytesPerSec = native_.nSamplesPerSec * native_.nBlockAlign;
    native_.wBitsPerSample = static_cast<WORD>(code_ * 8);
    info->bitrate = static_cast<int32_t>(int64_t{native_.nAvgBytesPerSec} * 8 / 1000);
    if (detail & 1)
        halmora::Format(info->description, sizeof info->description, "%d Hz, %d Bit, %s, %d kBit/s", sampleRate_,
                        code_ * 8, channels_ == 1 ? "Mono" : "Stereo", info->bitrate);
    else
        halmora::Format(info->description, sizeof info->description, "Sound Designer %dBit", code_ * 8);
    WAVEFORMATEX& f = info->format;
    f.wFormatTag = code_ == 3 ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    f.wBitsPerSample = static_cast<WORD>(code_ == 3 ? 32 : code_ * 8);
    f.nChannels = static_cast<WORD>(channels_);
    f.nSamplesPerSec = static_cast<DWORD>(sampleRate_);
    f.nBlockAlign = static_cast<WORD>(f.wBitsPerSample / 8 * channels_);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    info->attachedKind = AFI_DATA_SOURCE_FORMAT;
    info->attachedSize = 18;
    info->attachedData = &native_;
    return S_OK;
}

int32_t CSD2Reader::ReadFileSamples(FILE* file, int64_t offset, uint8_t* buffer, int32_t bytes)
{
    if (!file || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0)
        return 0;
    if (code_ == 1)
    {
        const auto n = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(bytes), file));
        if (bigEndian_)
            for (int32_t i = 0; i < n; ++i)
                buffer[i] ^= 0x80;
        return n;
    }
    if (code_ == 2)
    {
        auto n = static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(bytes & ~1), file));
        n &= ~1;
        if (bigEndian_)
            for (int32_t i = 0; i < n; i += 2)
                std::swap(buffer[i], buffer[i + 1]);
        return n;
    }
    // 24-bit samples become floats: read into the last quarter-free part, converted from the front.
    const int32_t samples = bytes / 4;
    uint8_t* packed = buffer + bytes - samples * 3;
    const auto got = static_cast<int32_t>(std::fread(packed, 1, static_cast<size_t>(samples) * 3, file)) / 3;
    auto* out = reinterpret_cast<float*>(buffer);
    for (int32_t i = 0; i < got; ++i)
    {
        const uint8_t* s = packed + i * 3;
        const int32_t v = bigEndian_ ? (s[0] << 24 | s[1] << 16 | s[2] << 8) : (s[2] << 24 | s[1] << 16 | s[0] << 8);
        out[i] = static_cast<float>(v >> 8) * (1.0f / 8388608.0f);
    }
    return got * 4;
}

HRESULT CSD2Reader::DoReadSamples(int64_t frame, void* buffer, int32_t* bytes, int32_t)
{
    if (!opened_)
        return E_FAIL;
    auto* out = static_cast<uint8_t*>(buffer);
    const int32_t width = code_ == 3 ? 4 : code_;
    if (!pair_)
    {
        // The file offset counts the file's own bytes per frame.
        *bytes = ReadFileSamples(file_, frame * code_ * channels_, out, *bytes / (width * channels_) * width * channels_);
        return *bytes > 0 ? S_OK : E_FAIL;
    }
    const int32_t half = *bytes / (2 * width) * width;
    std::vector<uint8_t> left(static_cast<size_t>(half)), right(static_cast<size_t>(half));
    const int32_t l = ReadFileSamples(file_, frame * code_, left.data(), half);
    const int32_t r = ReadFileSamples(second_, frame * code_, right.data(), half);
    const int32_t frames = std::min(l, r) / width;
    for (int32_t i = 0; i < frames; ++i)
    {
        std::memcpy(out + (2 * i) * width, left.data() + i * width, static_cast<size_t>(width));
        std::memcpy(out + (2 * i + 1) * width, right.data() + i * width, static_cast<size_t>(width));
    }
    *bytes = frames * 2 * width;
    return *bytes > 0 ? S_OK : E_FAIL;
}
