// The AIFF reading library loaded by name (`Tarnaif_x64_vc12`): uncompressed AIFF and AIFC
// ("NONE", "twos", "sowt", "fl32", "fl64") of one or two channels and 8 to 32 bits, delivered
// as interleaved floats. Everything it reads from the file is checked before use: chunk walks
// are bounded by the file, sizes by the sound chunk, the rate must be a finite positive number.
#include "formats/modules/Extended80.h"
#include "formats/modules/TarnaifApi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

struct TarnaifFile
{
    int fd = -1;
    uint64_t frames = 0;
    int32_t channels = 0;
    double rate = 0;
    int32_t bits = 0;
    int32_t compression = 0; // 0 AIFF, else the AIFC code
    bool littleEndian = false;
    bool isFloat = false;
    int32_t bytesPerSample = 0;
    int64_t dataStart = 0;
    uint64_t position = 0;
    unsigned char chunk[8192];
};

namespace
{
constexpr int32_t kChunkLimit = 10000;

uint32_t Be32(const unsigned char* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t Be16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint32_t Id(const char* s) { return Be32(reinterpret_cast<const unsigned char*>(s)); }

bool ReadAt(int fd, int64_t offset, void* buffer, size_t n)
{
    return ::pread(fd, buffer, n, offset) == static_cast<ssize_t>(n);
}

bool Parse(TarnaifFile& f)
{
    struct stat st{};
    if (::fstat(f.fd, &st) != 0)
        return false;
    const int64_t fileSize = st.st_size;
    unsigned char head[12];
    if (!ReadAt(f.fd, 0, head, sizeof head) || Be32(head) != Id("FORM"))
        return false;
    const bool aifc = Be32(head + 8) == Id("AIFC");
    if (!aifc && Be32(head + 8) != Id("AIFF"))
        return false;
    const int64_t formEnd = std::min<int64_t>(fileSize, int64_t{Be32(head + 4)} + 8);
    bool haveComm = false;
    int64_t soundStart = -1, soundBytes = 0;
    uint32_t compression = Id("NONE");
    int64_t at = 12;
    for (int32_t i = 0; i < kChunkLimit && at + 8 <= formEnd; ++i)
    {
        unsigned char ch[8];
        if (!ReadAt(f.fd, at, ch, 8))
            return false;
        const uint32_t id = Be32(ch);
        const int64_t size = Be32(ch + 4);
        const int64_t data = at + 8;
        if (id == Id("COMM"))
        {
            unsigned char comm[22] = {};
            if (size < 18 || !ReadAt(f.fd, data, comm, static_cast<size_t>(std::min<int64_t>(size, 22))))
                return false;
            f.channels = Be16(comm);
            f.frames = Be32(comm + 2);
            f.bits = Be16(comm + 6);
            f.rate = halmora::formats::extended80::ToDouble(comm + 8);
            if (aifc)
            {
                if (size < 22)
                    return false;
                compression = Be32(comm + 18);
            }
            haveComm = true;
        }
        else if (id == Id("SSND"))
        {
            unsigned char ss[8];
            if (size < 8 || !ReadAt(f.fd, data, ss, 8))
                return false;
            const int64_t offset = Be32(ss);
            soundStart = data + 8 + offset;
            soundBytes = std::min(size - 8 - offset, fileSize - soundStart);
        }
        at = data + size + (size & 1);
    }
    if (!haveComm || soundStart < 0 || soundBytes <= 0 || f.channels < 1 || f.channels > 2)
        return false;
    if (!std::isfinite(f.rate) || f.rate < 1.0 || f.rate > 10000000.0)
        return false;
    if (compression == Id("NONE") || compression == Id("twos") || compression == Id("sowt"))
    {
        if (f.bits < 1 || f.bits > 32)
            return false;
        f.littleEndian = compression == Id("sowt");
        f.bytesPerSample = (f.bits + 7) / 8;
    }
    else if (compression == Id("fl32") || compression == Id("FL32"))
    {
        f.isFloat = true;
        f.bits = 32;
        f.bytesPerSample = 4;
    }
    else if (compression == Id("fl64") || compression == Id("FL64"))
    {
        f.isFloat = true;
        f.bits = 64;
        f.bytesPerSample = 8;
    }
    else
        return false;
    f.compression = aifc ? static_cast<int32_t>(compression) : 0;
    f.dataStart = soundStart;
    // The frame count of COMM is believed only as far as the sound chunk holds frames.
    const uint64_t held = static_cast<uint64_t>(soundBytes) / static_cast<uint64_t>(f.bytesPerSample * f.channels);
    f.frames = std::min(f.frames, held);
    return f.frames > 0;
}

float Decode(const TarnaifFile& f, const unsigned char* p)
{
    if (f.isFloat)
    {
        unsigned char b[8];
        for (int32_t i = 0; i < f.bytesPerSample; ++i)
            b[i] = p[f.bytesPerSample - 1 - i]; // big-endian to the machine's little-endian
        if (f.bytesPerSample == 4)
        {
            float v;
            std::memcpy(&v, b, 4);
            return v;
        }
        double v;
        std::memcpy(&v, b, 8);
        return static_cast<float>(v);
    }
    uint32_t v = 0;
    for (int32_t i = 0; i < f.bytesPerSample; ++i)
        v |= uint32_t{p[f.littleEndian ? i : f.bytesPerSample - 1 - i]} << (8 * i);
    v <<= 32 - 8 * f.bytesPerSample;
    return static_cast<float>(static_cast<int32_t>(v)) * (1.0f / 2147483648.0f);
}
} // namespace

extern "C" __attribute__((visibility("default"))) TarnaifFile* AIFF_ReadOpen(const char* path, int32_t flags)
{
    if (!path || flags != 0)
        return nullptr;
    auto* f = new (std::nothrow) TarnaifFile;
    if (!f)
        return nullptr;
    f->fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (f->fd < 0 || !Parse(*f))
    {
        if (f->fd >= 0)
            ::close(f->fd);
        delete f;
        return nullptr;
    }
    return f;
}

extern "C" __attribute__((visibility("default"))) int32_t AIFF_GetAudioFormat(TarnaifFile* f, uint64_t* frames,
                                                                             int32_t* channels, double* rate,
                                                                             int32_t* bits, int32_t* compression)
{
    if (!f)
        return 0;
    if (frames)
        *frames = f->frames;
    if (channels)
        *channels = f->channels;
    if (rate)
        *rate = f->rate;
    if (bits)
        *bits = f->bits;
    if (compression)
        *compression = f->compression;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int32_t AIFF_Seek(TarnaifFile* f, uint64_t frame)
{
    if (!f || frame > f->frames)
        return 0;
    f->position = frame;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int32_t AIFF_ReadSamplesFloat(TarnaifFile* f, float* buffer,
                                                                               int32_t count)
{
    if (!f || !buffer || count <= 0)
        return 0;
    const int32_t frameBytes = f->bytesPerSample * f->channels;
    const uint64_t wanted = std::min<uint64_t>(static_cast<uint64_t>(count / f->channels), f->frames - f->position);
    int32_t values = 0;
    for (uint64_t done = 0; done < wanted;)
    {
        const uint64_t n = std::min<uint64_t>(wanted - done, sizeof f->chunk / static_cast<size_t>(frameBytes));
        const int64_t offset = f->dataStart + static_cast<int64_t>((f->position + done) * static_cast<uint64_t>(frameBytes));
        const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(frameBytes);
        if (!ReadAt(f->fd, offset, f->chunk, bytes))
        {
            f->position += done;
            return values ? values : -1;
        }
        for (size_t i = 0; i < bytes; i += static_cast<size_t>(f->bytesPerSample))
            buffer[values++] = Decode(*f, f->chunk + i);
        done += n;
    }
    f->position += wanted;
    return values;
}

extern "C" __attribute__((visibility("default"))) void AIFF_CloseFile(TarnaifFile* f)
{
    if (!f)
        return;
    ::close(f->fd);
    delete f;
}
