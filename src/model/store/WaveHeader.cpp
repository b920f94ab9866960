#include "model/store/WaveHeader.h"

#include "model/base/Memory.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/FileNames.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "model/store/seams/RecordingServices.h"
#include "model/store/seams/FormatsServices.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
constexpr FOURCC kWaveIdWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kWaveIdFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kWaveIdData = mmioFOURCC('d', 'a', 't', 'a');
constexpr FOURCC kWaveIdJunk = mmioFOURCC('J', 'U', 'N', 'K');
constexpr FOURCC kWaveIdList = mmioFOURCC('L', 'I', 'S', 'T');
constexpr DWORD kWaveKeptLimit = 0x7FFFFFC0;

MMCKINFO* WaveCk(ChunkRecord& c) { return reinterpret_cast<MMCKINFO*>(&c); }

DWORD WaveReadId(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16)
           | (static_cast<DWORD>(p[3]) << 24);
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

bool WaveWriteAt(HANDLE h, int64_t pos, const void* data, DWORD n) { return WriteAt64(h, pos, data, n); }

// A format other than PCM needs the extended form of the "fmt " chunk, with its extension size
// (0); readers warn about or refuse the 16-byte form for it.
DWORD WaveFmtChunkSize(const SampleFormatBlock& format) { return format.wFormatTag == WAVE_FORMAT_PCM ? 16 : 18; }

void WaveReleaseKept(SiExtension* ext)
{
    MyGlobalFreeMemPtr(ext->ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(ext->ext_KeptChunks)), 9);
    ext->ext_KeptChunks = nullptr;
    ext->ext_KeptChunksSize = 0;
}

bool WaveChunksWanted(const ProjektInfo* pi) { return pi && (pi->pi_DrawLock & PI_DL_WRITE_CHUNKS); }

int32_t WaveSavePlain(SampleInfo* si, ProjektInfo* pi, int64_t dataSize)
{
    SiExtension* ext = si->si_Extension;
    if (!ext->ext_FileHandle || ext->ext_FileHandle == INVALID_HANDLE_VALUE)
    {
        const std::string name = (si->si_Flags & SI_SPLIT_CHANNELS) ? SplitSetBaseName(ext->ext_FileName)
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
    // A header that does not describe the file (no "fmt " of 16 bytes, no "data", a chunk
    // that points past the end) is left as it is.
    int64_t fmtSize = 0, fmtPos = 0, dataPos = 0;
    if (!FindRiffChunk(h, kWaveIdFmt, &fmtSize, 0, &fmtPos) || fmtSize < 16
        || !FindRiffChunk(h, kWaveIdData, nullptr, 0, &dataPos))
        return 0;
    ext->ext_WaveFormat = WaveFormatOfSample(si);
    if (!WaveWriteAt(h, fmtPos, &ext->ext_WaveFormat, 16))
        return 0;
    const int64_t dataOffset = ext->ext_DataOffset > 0 ? ext->ext_DataOffset : dataPos;
    if (dataOffset != dataPos)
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
        // The project's markers and texts and the broadcast chunks first, the kept chunks behind.
        if (!SeekFile64(h, end) || !halmora::seams::Formats().writeHeaderChunks(si, pi, nullptr, h))
            return 0;
        end = std::max(GetFilePosition64(h), end);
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
        if (!SetFileEnd(h, end))
            return 0;
    }
    const int64_t fileSize = std::max(GetFileSize64(h), end);
    const int64_t frames = si->si_Length / std::max<LONG>(si->si_Channels, 1);
    return UpdateRf64Header(h, frames, dataSize, fileSize) ? 1 : 0;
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
        // The project's markers and texts and the broadcast chunks first, the kept chunks behind.
        if (!halmora::seams::Formats().writeHeaderChunks(si, pi, h, nullptr))
            return 0;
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
        WriteRf64WaveHeader(si);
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
    if ((si->si_Flags & SI_NO_HEADER_SAVE) || !(si->si_Flags & SI_WAVE_FILE) || (si->si_State & SIS_READ_ONLY)
        || !si->si_Extension || halmora::seams::IsRecording())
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
    WaveChunkRecords records;
    WORD tag = 0;
    const int32_t found = DescendWaveChunks(h, &records, &tag, sizeof tag);
    mmioClose(h, 0);
    // The format must be readable; a file without its data chunk still tells its format.
    if (found != kWaveDescendOk && found != kWaveDescendNoData)
        return 0;
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT || tag == WAVE_FORMAT_EXTENSIBLE;
}
