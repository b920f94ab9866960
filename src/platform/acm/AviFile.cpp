// AVI audio streams over libavformat. Opening a stream walks its packets once and keeps where
// each one's bytes lie in the file; reads then take the bytes straight from the file.
#include "platform/acm/AviFile.h"

#include "platform/files/FileApi.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace
{
struct AviFileObject
{
    std::string path;
};

struct AviPacket
{
    int64_t streamOffset; // bytes of the stream before this packet
    int64_t filePosition; // where its bytes lie in the file
    int32_t size;
};

struct AviStreamObject
{
    std::vector<BYTE> format;
    std::vector<AviPacket> packets;
    int64_t totalBytes = 0;
    DWORD align = 1;
    HANDLE file = nullptr;
};

std::mutex g_aviMutex;
std::set<void*> g_aviObjects;

bool AviLive(void* p)
{
    std::lock_guard<std::mutex> lock(g_aviMutex);
    return g_aviObjects.count(p) != 0;
}

void AviAdd(void* p)
{
    std::lock_guard<std::mutex> lock(g_aviMutex);
    g_aviObjects.insert(p);
}

bool AviRemove(void* p)
{
    std::lock_guard<std::mutex> lock(g_aviMutex);
    return g_aviObjects.erase(p) != 0;
}

bool AviReadAt(HANDLE h, int64_t position, void* buffer, DWORD count)
{
    LARGE_INTEGER at{};
    at.QuadPart = position;
    DWORD got = 0;
    return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && ReadFile(h, buffer, count, &got, nullptr) && got == count;
}

// The wave format of an audio stream as an AVI file's "strf" chunk holds it.
std::vector<BYTE> AviWaveFormat(const AVCodecParameters* p)
{
    const int extra = std::clamp(p->extradata_size, 0, 0xFFFF - 18);
    std::vector<BYTE> f(sizeof(WAVEFORMATEX) + static_cast<size_t>(extra), 0);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(f.data());
    w->wFormatTag = static_cast<WORD>(p->codec_tag);
    w->nChannels = static_cast<WORD>(p->ch_layout.nb_channels);
    w->nSamplesPerSec = static_cast<DWORD>(p->sample_rate);
    w->wBitsPerSample = static_cast<WORD>(p->bits_per_coded_sample);
    w->nBlockAlign = static_cast<WORD>(p->block_align > 0 ? p->block_align : w->nChannels * w->wBitsPerSample / 8);
    w->nAvgBytesPerSec = p->bit_rate > 0 ? static_cast<DWORD>(p->bit_rate / 8) : w->nSamplesPerSec * w->nBlockAlign;
    w->cbSize = static_cast<WORD>(extra);
    if (extra)
        std::memcpy(f.data() + sizeof(WAVEFORMATEX), p->extradata, static_cast<size_t>(extra));
    return f;
}

// Finds where a packet's bytes lie: libavformat reports the chunk's position, its header
// included or not; the first packet settles which.
bool AviLocate(HANDLE h, const AVPacket* pkt, int64_t* delta)
{
    const DWORD n = static_cast<DWORD>(std::min(pkt->size, 32));
    std::vector<BYTE> bytes(n);
    for (int64_t d : {int64_t{0}, int64_t{8}})
        if (AviReadAt(h, pkt->pos + d, bytes.data(), n) && std::memcmp(bytes.data(), pkt->data, n) == 0)
        {
            *delta = d;
            return true;
        }
    return false;
}

AviStreamObject* AviIndex(const std::string& path, int audioIndex)
{
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0)
        return nullptr;
    AviStreamObject* s = nullptr;
    int found = -1;
    if (std::strcmp(ctx->iformat->name, "avi") == 0 && avformat_find_stream_info(ctx, nullptr) >= 0)
    {
        int n = 0;
        for (unsigned i = 0; i < ctx->nb_streams && found < 0; ++i)
            if (ctx->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && n++ == audioIndex)
                found = static_cast<int>(i);
    }
    HANDLE h = found >= 0 ? CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, 0, nullptr)
                          : INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE)
    {
        s = new AviStreamObject;
        s->format = AviWaveFormat(ctx->streams[found]->codecpar);
        s->align = std::max<DWORD>(reinterpret_cast<const WAVEFORMATEX*>(s->format.data())->nBlockAlign, 1);
        s->file = h;
        AVPacket* pkt = av_packet_alloc();
        int64_t delta = -1;
        bool ok = pkt != nullptr;
        while (ok && av_read_frame(ctx, pkt) >= 0)
        {
            if (pkt->stream_index == found && pkt->size > 0)
            {
                if (delta < 0 && !AviLocate(h, pkt, &delta))
                    ok = false;
                else
                {
                    s->packets.push_back({s->totalBytes, pkt->pos + delta, pkt->size});
                    s->totalBytes += pkt->size;
                }
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        if (!ok)
        {
            CloseHandle(h);
            delete s;
            s = nullptr;
        }
    }
    avformat_close_input(&ctx);
    return s;
}
} // namespace

void AVIFileInit() {}
void AVIFileExit() {}

LONG AVIFileOpenA(PAVIFILE* ppfile, const char* szFile, UINT, void*)
{
    if (!ppfile || !szFile)
        return AVIERR_BADPARAM;
    *ppfile = nullptr;
    if (GetFileAttributesA(szFile) == INVALID_FILE_ATTRIBUTES)
        return AVIERR_FILEOPEN;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, szFile, nullptr, nullptr) < 0)
        return AVIERR_FILEOPEN;
    const bool avi = std::strcmp(ctx->iformat->name, "avi") == 0;
    avformat_close_input(&ctx);
    if (!avi)
        return AVIERR_BADFORMAT;
    auto* f = new AviFileObject{szFile};
    AviAdd(f);
    *ppfile = reinterpret_cast<PAVIFILE>(f);
    return AVIERR_OK;
}

ULONG AVIFileRelease(PAVIFILE pfile)
{
    auto* f = reinterpret_cast<AviFileObject*>(pfile);
    if (AviRemove(f))
        delete f;
    return 0;
}

LONG AVIFileGetStream(PAVIFILE pfile, PAVISTREAM* ppavi, DWORD fccType, LONG lParam)
{
    auto* f = reinterpret_cast<AviFileObject*>(pfile);
    if (!ppavi || !AviLive(f))
        return AVIERR_BADPARAM;
    *ppavi = nullptr;
    if (fccType != streamtypeAUDIO)
        return AVIERR_NODATA;
    AviStreamObject* s = AviIndex(f->path, lParam);
    if (!s)
        return AVIERR_NODATA;
    AviAdd(s);
    *ppavi = reinterpret_cast<PAVISTREAM>(s);
    return AVIERR_OK;
}

ULONG AVIStreamRelease(PAVISTREAM pavi)
{
    auto* s = reinterpret_cast<AviStreamObject*>(pavi);
    if (AviRemove(s))
    {
        CloseHandle(s->file);
        delete s;
    }
    return 0;
}

LONG AVIStreamInfoA(PAVISTREAM pavi, AVISTREAMINFOA* psi, LONG lSize)
{
    auto* s = reinterpret_cast<AviStreamObject*>(pavi);
    if (!AviLive(s) || !psi || lSize < 0)
        return AVIERR_BADPARAM;
    AVISTREAMINFOA info{};
    const auto* w = reinterpret_cast<const WAVEFORMATEX*>(s->format.data());
    info.fccType = streamtypeAUDIO;
    info.dwScale = s->align;
    info.dwRate = w->nAvgBytesPerSec;
    info.dwLength = static_cast<DWORD>(std::min<int64_t>(s->totalBytes / s->align, 0x7FFFFFFF));
    info.dwSampleSize = s->align;
    info.dwSuggestedBufferSize = 0x10000;
    std::memcpy(psi, &info, std::min<size_t>(static_cast<size_t>(lSize), sizeof info));
    return AVIERR_OK;
}

LONG AVIStreamReadFormat(PAVISTREAM pavi, LONG, void* lpFormat, LONG* lpcbFormat)
{
    auto* s = reinterpret_cast<AviStreamObject*>(pavi);
    if (!AviLive(s) || !lpcbFormat)
        return AVIERR_BADPARAM;
    const auto size = static_cast<LONG>(s->format.size());
    if (!lpFormat)
    {
        *lpcbFormat = size;
        return AVIERR_OK;
    }
    std::memcpy(lpFormat, s->format.data(), static_cast<size_t>(std::min(size, std::max<LONG>(*lpcbFormat, 0))));
    if (*lpcbFormat < size)
        return AVIERR_BUFFERTOOSMALL;
    *lpcbFormat = size;
    return AVIERR_OK;
}

LONG AVIStreamLength(PAVISTREAM pavi)
{
    auto* s = reinterpret_cast<AviStreamObject*>(pavi);
    return AviLive(s) ? static_cast<LONG>(std::min<int64_t>(s->totalBytes / s->align, 0x7FFFFFFF)) : -1;
}

LONG AVIStreamRead(PAVISTREAM pavi, LONG lStart, LONG lSamples, void* lpBuffer, LONG cbBuffer, LONG* plBytes,
                   LONG* plSamples)
{
    auto* s = reinterpret_cast<AviStreamObject*>(pavi);
    if (!AviLive(s) || lStart < 0 || lSamples < 0)
        return AVIERR_BADPARAM;
    const int64_t start = static_cast<int64_t>(lStart) * s->align;
    int64_t want = std::min<int64_t>(static_cast<int64_t>(lSamples) * s->align, s->totalBytes - start);
    if (!lpBuffer)
    {
        if (plBytes)
            *plBytes = static_cast<LONG>(std::max<int64_t>(want, 0));
        if (plSamples)
            *plSamples = static_cast<LONG>(std::max<int64_t>(want, 0) / s->align);
        return AVIERR_OK;
    }
    want = std::min<int64_t>(want, cbBuffer / static_cast<LONG>(s->align) * static_cast<int64_t>(s->align));
    int64_t done = 0;
    auto it = std::upper_bound(s->packets.begin(), s->packets.end(), start,
                               [](int64_t v, const AviPacket& p) { return v < p.streamOffset; });
    if (it != s->packets.begin())
        --it;
    while (done < want && it != s->packets.end())
    {
        const int64_t inPacket = start + done - it->streamOffset;
        const auto n = static_cast<DWORD>(std::min<int64_t>(it->size - inPacket, want - done));
        if (inPacket < 0 || !AviReadAt(s->file, it->filePosition + inPacket, static_cast<BYTE*>(lpBuffer) + done, n))
            break;
        done += n;
        ++it;
    }
    if (plBytes)
        *plBytes = static_cast<LONG>(done);
    if (plSamples)
        *plSamples = static_cast<LONG>(done / s->align);
    return done > 0 || want <= 0 ? AVIERR_OK : AVIERR_NODATA;
}
