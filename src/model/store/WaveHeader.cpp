#include "model/store/WaveHeader.h"

#include "model/base/Memory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr FOURCC kWaveIdWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kWaveIdFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kWaveIdData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kWaveIdJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr FOURCC kWaveIdJunkLower = mmioFOURCC('j', 'u', 'n', 'k');
constexpr FOURCC kWaveIdDs64 = mmioFOURCC('d', 's', '6', '4');
constexpr FOURCC kWaveIdRf64 = mmioFOURCC('R', 'F', '6', '4');
constexpr FOURCC kWaveIdList = mmioFOURCC('L', 'I', 'S', 'T');
constexpr DWORD kWaveKeptLimit = 0x7FFFFFC0;
constexpr DWORD kWaveDs64Size = 28;

MMCKINFO* WaveCk(ChunkRecord& c) { return reinterpret_cast<MMCKINFO*>(&c); }

DWORD WaveReadId(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16)
           | (static_cast<DWORD>(p[3]) << 24);
}

void WavePut32(BYTE* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}
void WavePut64(BYTE* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

bool WaveIsOneOf(DWORD id, std::initializer_list<const char*> ids)
{
    for (const char* s : ids)
        if (id == mmioFOURCC(s[0], s[1], s[2], s[3]))
            return true;
    return false;
}

bool WavePurgeThis(const BYTE* chunk, DWORD mask)
{
    const DWORD id = WaveReadId(chunk);
    if (id == 0 || id == kWaveIdJunk)
        return true;
    if ((mask & KEPT_BROADCAST) && WaveIsOneOf(id, {"bext", "BEXT", "cont"}))
        return true;
    if ((mask & KEPT_LEVELS) && WaveIsOneOf(id, {"levl", "LEVL"}))
        return true;
    if (mask & KEPT_MARKERS)
    {
        // "YQmk" is the id of the marker chunks this program writes for itself.
        if (WaveIsOneOf(id, {"cue ", "rgn ", "labl", "ltxt", "smpl", "IKEY", "IENG", "ITCH", "ISBJ", "ISFT",
                             "INAM", "ICOP", "ICMT", "IART", "r64m", "chrp", "YQrt", "YQmk"}))
            return true;
        if (id == kWaveIdList)
            return false; // decided by the caller, which can see the list type
    }
    if ((mask & KEPT_XML) && WaveIsOneOf(id, {"axml"}))
        return true;
    return false;
}

// Plain-handle helpers: all positions are 64-bit.
bool WaveSeek(HANDLE h, int64_t pos)
{
    LARGE_INTEGER li{};
    li.QuadPart = pos;
    return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != FALSE;
}
bool WaveWriteAt(HANDLE h, int64_t pos, const void* data, DWORD n)
{
    DWORD written = 0;
    return WaveSeek(h, pos) && WriteFile(h, data, n, &written, nullptr) && written == n;
}
bool WaveReadAt(HANDLE h, int64_t pos, void* data, DWORD n)
{
    DWORD got = 0;
    return WaveSeek(h, pos) && ReadFile(h, data, n, &got, nullptr) && got == n;
}
int64_t WaveFileSize(HANDLE h)
{
    LARGE_INTEGER li{};
    return GetFileSizeEx(h, &li) ? li.QuadPart : -1;
}

// Where the chunks of a RIFF or RF64 "WAVE" file lie (positions of the chunk headers).
struct WavePlainLayout
{
    bool rf64 = false;
    int64_t reserve = -1; // "JUNK", "junk" or "ds64" of at least 28 bytes, directly behind "WAVE"
    int64_t fmt = -1;
    DWORD fmtSize = 0;
    int64_t data = -1;
};

// Walks the chunk headers up to "data"; a size that points past the file ends the walk.
bool WaveScanPlain(HANDLE h, WavePlainLayout& out)
{
    BYTE head[12];
    const int64_t fileSize = WaveFileSize(h);
    if (fileSize < 12 || !WaveReadAt(h, 0, head, 12) || WaveReadId(head + 8) != kWaveIdWave)
        return false;
    const DWORD form = WaveReadId(head);
    if (form != FOURCC_RIFF && form != kWaveIdRf64)
        return false;
    out.rf64 = form == kWaveIdRf64;
    int64_t pos = 12;
    while (pos + 8 <= fileSize)
    {
        BYTE ch[8];
        if (!WaveReadAt(h, pos, ch, 8))
            return false;
        const DWORD id = WaveReadId(ch);
        const DWORD size = WaveReadId(ch + 4);
        if (pos == 12 && (id == kWaveIdJunk || id == kWaveIdJunkLower || id == kWaveIdDs64) && size >= kWaveDs64Size)
            out.reserve = pos;
        if (id == kWaveIdFmt)
        {
            out.fmt = pos;
            out.fmtSize = size;
        }
        if (id == kWaveIdData)
        {
            out.data = pos;
            return out.fmt >= 0;
        }
        const int64_t next = pos + 8 + size + (size & 1);
        if (next > fileSize)
            return false;
        pos = next;
    }
    return false;
}

// A format other than PCM needs the extended form of the "fmt " chunk, with its extension size
// (0); readers warn about or refuse the 16-byte form for it.
DWORD WaveFmtChunkSize(const SampleFormatBlock& format) { return format.wFormatTag == WAVE_FORMAT_PCM ? 16 : 18; }

void WaveReleaseKept(SiExtension* ext)
{
    MyGlobalFreeMemPtr(ext->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext->ext_KeptChunks)), 9);
    ext->ext_KeptChunks = nullptr;
    ext->ext_KeptChunksSize = 0;
}

// The name of the shared file of split channel files: "take_chL.wav" -> "take.wav",
// "take1.wav" -> "take.wav".
std::string WaveCommonName(const char* name)
{
    std::string s = name;
    const size_t slash = s.find_last_of('/');
    const size_t dot = s.find_last_of('.');
    std::string ext;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    {
        ext = s.substr(dot);
        s.erase(dot);
    }
    const size_t titleStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t titleLen = s.size() - titleStart;
    if (titleLen >= 6 && s.compare(s.size() - 6, 3, "_ch") == 0)
        s.erase(s.size() - 6);
    else if (titleLen >= 1 && std::isdigit(static_cast<unsigned char>(s.back())))
        s.pop_back();
    return s + ext;
}

bool WaveChunksWanted(const ProjektInfo* pi) { return pi && (pi->pi_DrawLock & PI_DL_WRITE_CHUNKS); }

int32_t WaveSavePlain(SampleInfo* si, ProjektInfo* pi, int64_t dataSize)
{
    SiExtension* ext = si->si_Extension;
    if (!ext->ext_FileHandle || ext->ext_FileHandle == INVALID_HANDLE_VALUE)
    {
        const std::string name = (si->si_Flags & SI_SPLIT_CHANNELS) ? WaveCommonName(ext->ext_FileName)
                                                                    : std::string(ext->ext_FileName);
        ext->ext_FileHandle = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (ext->ext_FileHandle == INVALID_HANDLE_VALUE)
        {
            ext->ext_FileHandle = nullptr;
            return 0;
        }
    }
    HANDLE h = ext->ext_FileHandle;
    WavePlainLayout layout;
    if (!WaveScanPlain(h, layout) || layout.fmtSize < 16)
        return 0; // a header that does not describe the file is left as it is
    ext->ext_WaveFormat = WaveFormatOfSample(si);
    if (!WaveWriteAt(h, layout.fmt + 8, &ext->ext_WaveFormat, std::min<DWORD>(16, layout.fmtSize)))
        return 0;
    int64_t dataOffset = ext->ext_DataOffset > 0 ? ext->ext_DataOffset : layout.data + 8;
    if (dataOffset != layout.data + 8)
        return 0; // the record and the file disagree: write nothing
    ext->ext_DataOffset = static_cast<LONG>(dataOffset);
    int64_t end = dataOffset + dataSize;
    if (dataSize & 1)
    {
        const BYTE pad = 0;
        if (!WaveWriteAt(h, end, &pad, 1))
            return 0;
        ++end;
    }
    if (WaveChunksWanted(pi))
    {
        PurgeKeptChunks(si, (si->si_ProcFlags & SIP_BROADCAST) ? KEPT_BROADCAST | KEPT_MARKERS : KEPT_MARKERS);
        if (ext->ext_KeptChunks && ext->ext_KeptChunksSize)
        {
            if (!WaveWriteAt(h, end, ext->ext_KeptChunks, ext->ext_KeptChunksSize))
                return 0;
            end += ext->ext_KeptChunksSize;
            if (ext->ext_KeptChunksSize & 1)
            {
                const BYTE pad = 0;
                if (!WaveWriteAt(h, end, &pad, 1))
                    return 0;
                ++end;
            }
        }
        if (!WaveSeek(h, end) || !SetEndOfFile(h))
            return 0;
    }
    const int64_t fileSize = std::max(WaveFileSize(h), end);
    const uint64_t riffSize = static_cast<uint64_t>(fileSize - 8);
    const uint64_t frames = static_cast<uint64_t>(si->si_Length / std::max<LONG>(si->si_Channels, 1));
    const bool large = riffSize > 0xFFFFFFFFu || static_cast<uint64_t>(dataSize) > 0xFFFFFFFFu;
    BYTE head[8];
    BYTE dataSize32[4];
    if (large)
    {
        if (layout.reserve != 12)
            return 0; // no room for 64-bit sizes in this file
        BYTE ds64[8 + kWaveDs64Size] = {};
        WavePut32(ds64, kWaveIdDs64);
        WavePut32(ds64 + 4, kWaveDs64Size);
        WavePut64(ds64 + 8, riffSize);
        WavePut64(ds64 + 16, static_cast<uint64_t>(dataSize));
        WavePut64(ds64 + 24, frames);
        if (!WaveWriteAt(h, 12, ds64, sizeof ds64))
            return 0;
        WavePut32(head, kWaveIdRf64);
        WavePut32(head + 4, 0xFFFFFFFFu);
        WavePut32(dataSize32, 0xFFFFFFFFu);
    }
    else
    {
        if (layout.reserve == 12 && layout.rf64)
        {
            // Back from RF64: the reserve becomes an ordinary "JUNK" chunk again.
            BYTE junk[8 + kWaveDs64Size] = {};
            WavePut32(junk, kWaveIdJunk);
            WavePut32(junk + 4, kWaveDs64Size);
            if (!WaveWriteAt(h, 12, junk, sizeof junk))
                return 0;
        }
        WavePut32(head, FOURCC_RIFF);
        WavePut32(head + 4, static_cast<uint32_t>(riffSize));
        WavePut32(dataSize32, static_cast<uint32_t>(dataSize));
    }
    if (!WaveWriteAt(h, 0, head, 8) || !WaveWriteAt(h, layout.data + 4, dataSize32, 4))
        return 0;
    return 1;
}

// The chunk records must describe a header this layer can rewrite in place.
bool WaveRecordsSane(const SiExtension* ext)
{
    const ChunkRecord& riff = ext->ext_Riff;
    const ChunkRecord& fmt = ext->ext_Format;
    const ChunkRecord& data = ext->ext_Data;
    return riff.ckid == FOURCC_RIFF && riff.dwDataOffset == 8 && fmt.ckid == kWaveIdFmt && fmt.dwDataOffset >= 20
           && fmt.cksize >= 16 && data.ckid == kWaveIdData && data.dwDataOffset >= fmt.dwDataOffset + 16 + 8
           && (ext->ext_DataOffset <= 0 || static_cast<DWORD>(ext->ext_DataOffset) == data.dwDataOffset);
}

int32_t WaveSaveMmio(SampleInfo* si, ProjektInfo* pi, int64_t dataSize)
{
    SiExtension* ext = si->si_Extension;
    HMMIO h = ext->ext_Handle;
    if (!WaveRecordsSane(ext))
        return 0;
    const int64_t end = (ext->ext_DataOffset > 0 ? ext->ext_DataOffset : 0) + dataSize;
    mmioFlush(h, 0);
    if (mmioSeek(h, static_cast<LONG>(end), SEEK_SET) != end)
        return 0;
    ext->ext_Data.dwFlags |= CHUNK_SIZE_CHANGED;
    if (mmioAscend(h, WaveCk(ext->ext_Data), 0) != MMSYSERR_NOERROR)
        return 0;
    const bool chunks = WaveChunksWanted(pi);
    if (chunks)
    {
        PurgeKeptChunks(si, (si->si_ProcFlags & SIP_BROADCAST) ? KEPT_BROADCAST | KEPT_MARKERS : KEPT_MARKERS);
        const LONG pos = mmioSeek(h, 0, SEEK_CUR);
        if (ext->ext_KeptChunks && pos >= 0
            && static_cast<uint64_t>(pos) + ext->ext_KeptChunksSize < kWaveKeptLimit)
        {
            MyWrite(h, ext->ext_KeptChunks, static_cast<LONG>(ext->ext_KeptChunksSize), ext->ext_FileName, 0);
            if (ext->ext_KeptChunksSize & 1)
                MyWrite(h, "", 1, ext->ext_FileName, 0);
        }
    }
    const LONG remembered = mmioSeek(h, 0, SEEK_CUR);
    ext->ext_Riff.dwFlags |= CHUNK_SIZE_CHANGED;
    if (remembered < 0 || mmioAscend(h, WaveCk(ext->ext_Riff), 0) != MMSYSERR_NOERROR)
        return 0;
    if (chunks && mmioSeek(h, 0, SEEK_END) > remembered)
    {
        MySetFileSize(&ext->ext_Handle, remembered, ext->ext_FileName, 0);
        h = ext->ext_Handle;
        if (!h)
            return 0;
    }
    ext->ext_WaveFormat = WaveFormatOfSample(si);
    if (mmioSeek(h, static_cast<LONG>(ext->ext_Format.dwDataOffset), SEEK_SET) != static_cast<LONG>(ext->ext_Format.dwDataOffset)
        || mmioWrite(h, reinterpret_cast<const char*>(&ext->ext_WaveFormat), 16) != 16)
        return 0;
    mmioFlush(h, 0);
    return 1;
}
} // namespace

SampleFormatBlock WaveFormatOfSample(const SampleInfo* si)
{
    SampleFormatBlock f{};
    const LONG channels = si->si_Channels > 0 ? si->si_Channels : 1;
    LONG valueSize = si->si_ValueSize;
    if (valueSize <= 0)
        valueSize = si->si_Bits <= 8 ? 1 : si->si_Bits <= 16 ? 2 : 4;
    // Values wider than 16 bits are kept as 32-bit floats in the file whatever resolution the
    // sample was asked for, so the header says so; a 24-bit integer header over float data
    // would be read as noise by every other program.
    // Packed 24-bit samples keep floats in memory and 3-byte integers in their file.
    const bool packed = (si->si_Flags & SI_PACKED_24) != 0;
    if (packed)
        valueSize = 3;
    const bool isFloat = valueSize == 4;
    f.wFormatTag = isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    f.nChannels = static_cast<WORD>(channels);
    f.nSamplesPerSec = static_cast<DWORD>(si->si_SampleRate);
    f.nAvgBytesPerSec = static_cast<DWORD>(si->si_SampleRate) * static_cast<DWORD>(valueSize * channels);
    f.nBlockAlign = static_cast<WORD>(valueSize * channels);
    f.wBitsPerSample = static_cast<WORD>(isFloat ? 32 : packed ? 24 : (si->si_Bits > 0 ? si->si_Bits : valueSize * 8));
    return f;
}

void WriteNewWaveHeader(SampleInfo* si, HMMIO file, const char* path)
{
    if (!si || !si->si_Extension || (si->si_Flags & SI_DECODED))
        return;
    SiExtension* ext = si->si_Extension;
    const SampleFormatBlock format = WaveFormatOfSample(si);
    if (si->si_Flags & SI_PLAIN_HANDLE)
    {
        HANDLE h = ext->ext_FileHandle;
        if (!h || h == INVALID_HANDLE_VALUE)
            return;
        const DWORD fmtSize = WaveFmtChunkSize(format);
        const LONG dataOffset = kLargeWaveDataOffset + static_cast<LONG>(fmtSize - 16);
        BYTE head[kLargeWaveDataOffset + 2] = {};
        WavePut32(head, FOURCC_RIFF);
        WavePut32(head + 4, static_cast<uint32_t>(dataOffset - 8));
        WavePut32(head + 8, kWaveIdWave);
        WavePut32(head + 12, kWaveIdJunk);
        WavePut32(head + 16, kWaveDs64Size);
        WavePut32(head + 48, kWaveIdFmt);
        WavePut32(head + 52, fmtSize);
        std::memcpy(head + 56, &format, 16);
        WavePut32(head + dataOffset - 8, kWaveIdData);
        if (WaveWriteAt(h, 0, head, static_cast<DWORD>(dataOffset)))
        {
            ext->ext_WaveFormat = format;
            ext->ext_DataOffset = dataOffset;
        }
        return;
    }
    if (!file)
        return;
    ChunkRecord riff{};
    riff.fccType = kWaveIdWave;
    if (mmioCreateChunk(file, WaveCk(riff), MMIO_CREATERIFF) != MMSYSERR_NOERROR)
        return;
    ChunkRecord fmt{};
    fmt.ckid = kWaveIdFmt;
    fmt.cksize = WaveFmtChunkSize(format);
    if (mmioCreateChunk(file, WaveCk(fmt), 0) != MMSYSERR_NOERROR)
        return;
    ext->ext_WaveFormat = format;
    if (MyWrite(file, &ext->ext_WaveFormat, 16, path, 1) != 16)
        return;
    const WORD noExtension = 0;
    if (fmt.cksize > 16 && MyWrite(file, &noExtension, 2, path, 1) != 2)
        return;
    if (mmioAscend(file, WaveCk(fmt), 0) != MMSYSERR_NOERROR)
        return;
    ChunkRecord data{};
    data.ckid = kWaveIdData;
    if (mmioCreateChunk(file, WaveCk(data), 0) != MMSYSERR_NOERROR)
        return;
    ext->ext_Riff = riff;
    ext->ext_Format = fmt;
    ext->ext_Data = data;
    ext->ext_DataOffset = static_cast<LONG>(data.dwDataOffset);
}

int32_t SaveWaveHeader(SampleInfo* si, ProjektInfo* pi, int64_t dataLength, int32_t /*part*/)
{
    if (!si || (pi && pi->pi_Kind == PI_KIND_ZEZ))
        return 0;
    auto& seams = halmora::model::Seams();
    if ((si->si_Flags & SI_NO_HEADER_SAVE) || !(si->si_Flags & SI_WAVE_FILE) || (si->si_State & SIS_READ_ONLY)
        || !si->si_Extension || seams.isRecording())
        return 1;
    int64_t dataSize = static_cast<int64_t>(si->si_FileValueSize) * si->si_Length;
    if (si->si_Flags & SI_PLAIN_HANDLE)
        return WaveSavePlain(si, pi, dataSize);
    SiExtension* ext = si->si_Extension;
    if (dataLength != -1)
        dataSize = std::min(dataSize, dataLength);
    else if (ext->ext_PartCount > 1)
        dataSize = std::min(dataSize, ext->ext_Parts[0].wp_End);
    else
        dataSize = std::min(dataSize, WAVE_SPLIT_SIZE);
    if (si->si_Flags & SI_DECODED)
        return 1; // the format's reader finishes its own files
    if (!ext->ext_Handle)
        return 1;
    return WaveSaveMmio(si, pi, dataSize);
}

void PurgeKeptChunks(SampleInfo* si, DWORD kindMask)
{
    if (!si || !si->si_Extension)
        return;
    SiExtension* ext = si->si_Extension;
    BYTE* buf = ext->ext_KeptChunks;
    DWORD size = buf ? ext->ext_KeptChunksSize : 0;
    DWORD pos = 0;
    while (size - pos >= 8)
    {
        BYTE* chunk = buf + pos;
        const DWORD id = WaveReadId(chunk);
        const DWORD chunkSize = WaveReadId(chunk + 4);
        bool purge = WavePurgeThis(chunk, kindMask);
        if (!purge && id == kWaveIdList && (kindMask & KEPT_MARKERS) && size - pos >= 12)
        {
            const DWORD type = WaveReadId(chunk + 8);
            purge = type == mmioFOURCC('I', 'N', 'F', 'O') || type == mmioFOURCC('a', 'd', 't', 'l');
        }
        const uint64_t whole = 8ull + chunkSize;
        if (purge)
        {
            const DWORD cut = static_cast<DWORD>(std::min<uint64_t>(whole, size - pos));
            std::memmove(chunk, chunk + cut, size - pos - cut);
            size -= cut;
        }
        else if (whole > size - pos)
            size = pos; // a chunk that claims more than the buffer holds ends the buffer
        else
            pos += static_cast<DWORD>(whole);
    }
    if (size < 8)
    {
        if (buf)
            WaveReleaseKept(ext);
        return;
    }
    ext->ext_KeptChunksSize = size;
}

int32_t IsRiffFile(HMMIO file)
{
    if (!file)
        return 0;
    char id[4] = {};
    mmioSeek(file, 0, SEEK_SET);
    const LONG got = mmioRead(file, id, 4);
    mmioSeek(file, 0, SEEK_SET);
    return got == 4 && std::memcmp(id, "RIFF", 4) == 0 ? 1 : 0;
}

BOOL IsFloatWaveFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return FALSE;
    if (format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT)
        return TRUE;
    if (format->wFormatTag != WAVE_FORMAT_EXTENSIBLE)
        return FALSE;
    if (format->wBitsPerSample != 32 && format->wBitsPerSample != 64)
        return FALSE;
    const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format);
    static constexpr GUID kAmbisonicPcm = {0x00000001, 0x0721, 0x11d3, {0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00}};
    GUID sub;
    std::memcpy(&sub, &x->SubFormat, sizeof sub);
    return std::memcmp(&sub, &KSDATAFORMAT_SUBTYPE_PCM, sizeof sub) != 0 && std::memcmp(&sub, &kAmbisonicPcm, sizeof sub) != 0;
}

BOOL IsFloatWaveFormatChecked(const WAVEFORMATEX* format)
{
    if (!format)
        return FALSE;
    if (format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && format->cbSize > 21)
        return IsFloatWaveFormat(format);
    return format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
}

int32_t IsUncompressedWaveFile(const char* path)
{
    if (!path)
        return 0;
    char name[MAX_PATH];
    const size_t n = strnlen(path, MAX_PATH);
    if (n >= static_cast<size_t>(MAX_PATH))
        return 0;
    std::memcpy(name, path, n + 1);
    HMMIO h = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
    if (!h)
        return 0;
    int32_t result = 0;
    MMCKINFO riff{};
    riff.fccType = kWaveIdWave;
    MMCKINFO fmt{};
    fmt.ckid = kWaveIdFmt;
    WORD tag = 0;
    if (mmioDescend(h, &riff, nullptr, MMIO_FINDRIFF) == MMSYSERR_NOERROR
        && mmioDescend(h, &fmt, &riff, MMIO_FINDCHUNK) == MMSYSERR_NOERROR && fmt.cksize >= 16
        && static_cast<uint64_t>(fmt.dwDataOffset) + fmt.cksize <= static_cast<uint64_t>(riff.dwDataOffset) + riff.cksize
        && mmioRead(h, reinterpret_cast<char*>(&tag), 2) == 2)
        result = tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || tag == WAVE_FORMAT_EXTENSIBLE;
    mmioClose(h, 0);
    return result;
}
