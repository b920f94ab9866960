#include "model/store/WaveHeader.h"

#include "model/base/EngineLocks.h"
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

#include "platform/base/WinFormat.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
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
        // "kelv" is the musical record this program writes beside the markers: kept from the
        // loaded file it would be written twice, and the file would grow at every save.
        if (WaveIsOneOf(id, {"cue ", "rgn ", "labl", "ltxt", "smpl", "IKEY", "IENG", "ITCH", "ISBJ", "ISFT",
                             "INAM", "ICOP", "ICMT", "IART", "r64m", "chrp", "YQrt", "kelv"}))
            return true;
        if (id == kWaveIdList)
            return false; // decided by the caller, which can see the list type
    }
    if ((mask & KEPT_XML) && WaveIsOneOf(id, {"axml"}))
        return true;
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

// Chunks behind the audio are written when asked for (a user's close, a header save) and the
// project has something of its own to put there: a wave project without a counted change (a
// source a multitrack project only plays, a file only opened, measured or shown) leaves its
// file as it is, whichever path writes the header (the save of a close, the release of the file).
bool WaveChunksWanted(const ProjektInfo* pi)
{
    return pi && (pi->pi_DrawLock & PI_DL_WRITE_CHUNKS) && (pi->pi_Kind == PI_KIND_ZEZ || pi->pi_Changes != 0);
}

// The bytes the chunk writers put behind the audio (the project's markers and texts, the
// broadcast chunks, then the kept chunks with their pad byte), made in a scratch file so that a
// save can compare them with what the file holds and leave an unchanged file alone. Runs
// before the page lock is taken: the writers read project records under their list locks.
bool WaveRenderChunks(SampleInfo* si, ProjektInfo* pi, bool plain, std::string* out)
{
    SiExtension* ext = si->si_Extension;
    PurgeKeptChunks(si, (si->si_ProcFlags & SIP_BROADCAST) ? KEPT_BROADCAST | KEPT_MARKERS : KEPT_MARKERS);
    char folder[MAX_PATH];
    char path[MAX_PATH];
    if (!GetTempPathA(MAX_PATH, folder) || !GetTempFileNameA(folder, "hwc", 0, path))
        return false;
    bool ok = false;
    // The plain writers look at the file's form before they write (the broadcast chunk, the
    // INFO list and the markers' labels only go into a RIFF form): the scratch file starts
    // with an empty one, left out of the rendered bytes.
    static const char form[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    size_t skip = 0;
    if (plain)
    {
        HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE)
        {
            skip = sizeof form;
            ok = WriteAt64(h, 0, form, sizeof form)
                 && halmora::seams::Formats().writeHeaderChunks(si, pi, nullptr, h) != 0;
            ok = CloseHandle(h) && ok;
        }
    }
    else if (HMMIO h = mmioOpenA(path, nullptr, MMIO_CREATE | MMIO_READWRITE))
    {
        ok = halmora::seams::Formats().writeHeaderChunks(si, pi, h, nullptr) != 0;
        ok = mmioClose(h, 0) == MMSYSERR_NOERROR && ok;
    }
    if (ok)
    {
        std::ifstream in(path, std::ios::binary);
        out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ok = !in.bad() && out->size() >= skip;
        if (ok)
            out->erase(0, skip);
    }
    DeleteFileA(path);
    if (ok && ext->ext_KeptChunks && ext->ext_KeptChunksSize)
    {
        out->append(reinterpret_cast<const char*>(ext->ext_KeptChunks), ext->ext_KeptChunksSize);
        if (ext->ext_KeptChunksSize & 1)
            out->push_back('\0');
    }
    return ok;
}

void WaveLog(const SiExtension* ext, const char* what)
{
    halmora::model::Seams().writeProgramLog(halmora::FormatString("SaveWaveHeader: %s: %s", ext->ext_FileName, what).c_str());
}

bool WaveWriteAt(HANDLE h, int64_t pos, const void* data, DWORD n) { return WriteAt64(h, pos, data, n); }

bool WaveSameAt(HANDLE h, int64_t pos, const void* data, DWORD n)
{
    std::string have(n, '\0');
    return ReadAt64(h, pos, have.data(), n) && std::memcmp(have.data(), data, n) == 0;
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

// Positional access through the multimedia handle or the plain handle; the caller holds the
// page lock, so no page read or write moves the position in between.
bool WaveMmioRead(HMMIO h, int64_t pos, void* data, LONG n)
{
    return mmioSeek(h, static_cast<LONG>(pos), SEEK_SET) == pos && mmioRead(h, static_cast<HPSTR>(data), n) == n;
}
bool WaveMmioWrite(HMMIO h, int64_t pos, const void* data, LONG n)
{
    return mmioSeek(h, static_cast<LONG>(pos), SEEK_SET) == pos
           && mmioWrite(h, static_cast<const char*>(data), n) == n;
}
bool WaveMmioSame(HMMIO h, int64_t pos, const void* data, LONG n)
{
    std::string have(static_cast<size_t>(n), '\0');
    return WaveMmioRead(h, pos, have.data(), n) && std::memcmp(have.data(), data, static_cast<size_t>(n)) == 0;
}

struct WaveMmioAt
{
    HMMIO h;
    bool Read(int64_t pos, void* data, DWORD n) const { return WaveMmioRead(h, pos, data, static_cast<LONG>(n)); }
    bool Write(int64_t pos, const void* data, DWORD n) const { return WaveMmioWrite(h, pos, data, static_cast<LONG>(n)); }
    bool Same(int64_t pos, const void* data, DWORD n) const { return WaveMmioSame(h, pos, data, static_cast<LONG>(n)); }
};
struct WavePlainAt
{
    HANDLE h;
    bool Read(int64_t pos, void* data, DWORD n) const { return ReadAt64(h, pos, data, n); }
    bool Write(int64_t pos, const void* data, DWORD n) const { return WaveWriteAt(h, pos, data, n); }
    bool Same(int64_t pos, const void* data, DWORD n) const { return WaveSameAt(h, pos, data, n); }
};

// A broadcast chunk the file holds before its audio is rewritten where it stands: a second copy
// behind the audio would go unseen by every reader that takes the first. The rendered copy then
// leaves the chunks behind the audio. When the new one does not fit there, the old one is renamed
// "JUNK" and the new one goes behind the audio, but only when the chunks are written there
// (`behind`): otherwise the file keeps its old one rather than none.
template <typename At>
bool WaveSettleLeadingBext(const At& file, int64_t dataOffset, bool behind, std::string* chunks)
{
    constexpr DWORD kBext = mmioFOURCC('b', 'e', 'x', 't');
    size_t found = std::string::npos;
    DWORD rendered = 0;
    for (size_t at = 0; at + 8 <= chunks->size();)
    {
        DWORD id = 0, size = 0;
        std::memcpy(&id, chunks->data() + at, 4);
        std::memcpy(&size, chunks->data() + at + 4, 4);
        const uint64_t whole = 8ull + size + (size & 1);
        if (at + whole > chunks->size())
            break;
        if (id == kBext)
        {
            found = at;
            rendered = size;
            break;
        }
        at += static_cast<size_t>(whole);
    }
    if (found == std::string::npos)
        return true;
    for (int64_t pos = 12; pos + 8 <= dataOffset - 8;)
    {
        DWORD id = 0, size = 0;
        if (!file.Read(pos, &id, 4) || !file.Read(pos + 4, &size, 4))
            return false;
        const int64_t whole = 8 + static_cast<int64_t>(size) + (size & 1);
        if (id == kBext && pos + whole <= dataOffset - 8)
        {
            if (size < rendered)
            {
                static const char junk[4] = {'J', 'U', 'N', 'K'};
                return !behind || file.Same(pos, junk, 4) || file.Write(pos, junk, 4);
            }
            std::string body(size, '\0');
            std::memcpy(body.data(), chunks->data() + found + 8, rendered);
            if (!file.Same(pos + 8, body.data(), size) && !file.Write(pos + 8, body.data(), size))
                return false;
            chunks->erase(found, 8 + static_cast<size_t>(rendered) + (rendered & 1));
            return true;
        }
        pos += whole;
    }
    return true;
}

// `asFound`: the sample was opened in place and keeps the length it was found with: the file's
// data chunk then stays as it is (a truncated file keeps its header).
int32_t WaveSavePlain(SampleInfo* si, ProjektInfo* pi, int64_t dataSize, bool asFound)
{
    SiExtension* ext = si->si_Extension;
    std::string chunks;
    const bool chunksWanted = WaveChunksWanted(pi);
    if (chunksWanted && !WaveRenderChunks(si, pi, true, &chunks))
        return 0;
    LockPageAccess lock(true);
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
    int64_t fmtSize = 0, fmtPos = 0, dataPos = 0, declared = 0;
    if (!FindRiffChunk(h, kWaveIdFmt, &fmtSize, 0, &fmtPos) || fmtSize < 16
        || !FindRiffChunk(h, kWaveIdData, &declared, 0, &dataPos))
        return 0;
    const int64_t dataOffset = ext->ext_DataOffset > 0 ? ext->ext_DataOffset : dataPos;
    if (dataOffset != dataPos)
        return 0; // the record and the file disagree: write nothing
    ext->ext_DataOffset = static_cast<LONG>(dataOffset);
    const int64_t fileSize = GetFileSize64(h);
    if (asFound)
        dataSize = declared;
    int64_t end = dataOffset + dataSize + (dataSize & 1);
    const SampleFormatBlock format = WaveFormatOfSample(si);
    if (asFound && end > fileSize)
        return 1; // a truncated file the program has not changed: nothing to say about it
    // Chunks go behind the audio only: of a file opened in place whose length was never set by
    // the program (a resize makes it the program's), never inside what the file holds as data.
    const bool inPlace = ext->ext_OpenedDataSize > 0;
    const bool writeChunks = chunksWanted && (!inPlace || end >= dataOffset + std::min(declared, fileSize - dataOffset));
    if (chunksWanted && !writeChunks)
        WaveLog(ext, "chunks behind the audio would overwrite audio data; left out");
    if (chunksWanted && !WaveSettleLeadingBext(WavePlainAt{h}, dataOffset, writeChunks, &chunks))
        return 0;
    const BYTE pad = 0;
    const bool sameFormat = WaveSameAt(h, fmtPos, &format, 16);
    const bool samePad = !(dataSize & 1) || WaveSameAt(h, end - 1, &pad, 1);
    const bool sameChunks = !writeChunks
                            || (fileSize == end + static_cast<int64_t>(chunks.size())
                                && (chunks.empty() || WaveSameAt(h, end, chunks.data(), static_cast<DWORD>(chunks.size()))));
    if (asFound && sameFormat && samePad && sameChunks)
        return 1;
    ext->ext_WaveFormat = format;
    if (!sameFormat && !WaveWriteAt(h, fmtPos, &ext->ext_WaveFormat, 16))
        return 0;
    if (!samePad && !WaveWriteAt(h, end - 1, &pad, 1))
        return 0;
    if (writeChunks && !sameChunks)
    {
        if (!chunks.empty() && !WaveWriteAt(h, end, chunks.data(), static_cast<DWORD>(chunks.size())))
            return 0;
        end += static_cast<int64_t>(chunks.size());
        if (!SetFileEnd(h, end))
            return 0;
    }
    else if (writeChunks)
        end += static_cast<int64_t>(chunks.size());
    const int64_t newFileSize = std::max(GetFileSize64(h), end);
    const int64_t frames = si->si_Length / std::max<LONG>(si->si_Channels, 1);
    return UpdateRf64Header(h, frames, dataSize, newFileSize) ? 1 : 0;
}

// Brings the sizes, the format block and (when wanted) the chunks behind the audio up to date,
// writing only what differs from the file: an unchanged file is not written at all, and no
// write lands inside the audio the file holds.
int32_t WaveSaveMmio(SampleInfo* si, ProjektInfo* pi, int64_t dataSize, bool asFound)
{
    SiExtension* ext = si->si_Extension;
    if (!WaveRecordsSane(ext))
        return 0;
    std::string chunks;
    const bool chunksWanted = WaveChunksWanted(pi);
    if (chunksWanted && !WaveRenderChunks(si, pi, false, &chunks))
        return 0;
    if (chunksWanted && chunks.size() >= kWaveKeptLimit)
        return 0;
    LockPageAccess lock(true);
    HMMIO h = ext->ext_Handle;
    if (!h || mmioFlush(h, 0) != MMSYSERR_NOERROR)
        return 0;
    const int64_t dataOffset = ext->ext_Data.dwDataOffset;
    const int64_t fileSize = mmioSeek(h, 0, SEEK_END);
    DWORD declared = 0, riffSize = 0;
    if (fileSize < dataOffset || !WaveMmioRead(h, dataOffset - 4, &declared, 4) || !WaveMmioRead(h, 4, &riffSize, 4))
        return 0;
    const int64_t size = asFound ? static_cast<int64_t>(declared) : dataSize;
    int64_t end = dataOffset + size + (size & 1);
    if (asFound && end > fileSize)
        return 1; // a truncated file the program has not changed: nothing to say about it
    // Chunks go behind the audio only: of a file opened in place whose length was never set by
    // the program (a resize makes it the program's), never inside what the file holds as data.
    // (Settling a leading broadcast chunk only shortens them: the limit holds after it.)
    const int64_t held = dataOffset + std::min<int64_t>(declared, fileSize - dataOffset);
    const bool writeChunks = chunksWanted && (ext->ext_OpenedDataSize <= 0 || end >= held)
                             && end + static_cast<int64_t>(chunks.size()) < kWaveKeptLimit;
    if (chunksWanted && !writeChunks)
        WaveLog(ext, "chunks behind the audio would overwrite audio data; left out");
    if (chunksWanted && !WaveSettleLeadingBext(WaveMmioAt{h}, dataOffset, writeChunks, &chunks))
        return 0;
    // Without chunks to write, a RIFF size that covers what lies behind the audio (chunks of
    // the file as loaded) stands.
    int64_t fileEnd = end;
    if (writeChunks)
        fileEnd = end + static_cast<int64_t>(chunks.size());
    else if (riffSize + int64_t{8} > end && riffSize + int64_t{8} <= fileSize)
        fileEnd = riffSize + int64_t{8};
    const SampleFormatBlock format = WaveFormatOfSample(si);
    const BYTE pad = 0;
    const bool sameSize = declared == static_cast<DWORD>(size);
    const bool samePad = !(size & 1) || (end <= fileSize && WaveMmioSame(h, end - 1, &pad, 1));
    const bool sameChunks = !writeChunks
                            || (fileSize == fileEnd
                                && (chunks.empty() || WaveMmioSame(h, end, chunks.data(), static_cast<LONG>(chunks.size()))));
    const bool sameRiff = riffSize == static_cast<DWORD>(fileEnd - 8);
    const bool sameFormat = WaveMmioSame(h, ext->ext_Format.dwDataOffset, &format, 16);
    if (sameSize && samePad && sameChunks && sameRiff && sameFormat)
        return 1;
    const DWORD newSize = static_cast<DWORD>(size);
    const DWORD newRiff = static_cast<DWORD>(fileEnd - 8);
    if ((!sameSize && !WaveMmioWrite(h, dataOffset - 4, &newSize, 4)) || (!samePad && !WaveMmioWrite(h, end - 1, &pad, 1))
        || (!sameChunks && !chunks.empty() && !WaveMmioWrite(h, end, chunks.data(), static_cast<LONG>(chunks.size())))
        || (!sameRiff && !WaveMmioWrite(h, 4, &newRiff, 4))
        || (!sameFormat && !WaveMmioWrite(h, ext->ext_Format.dwDataOffset, &format, 16))
        || mmioFlush(h, 0) != MMSYSERR_NOERROR)
        return 0;
    ext->ext_Data.cksize = newSize;
    ext->ext_Riff.cksize = newRiff;
    ext->ext_WaveFormat = format;
    if (writeChunks && fileSize > fileEnd)
    {
        MySetFileSize(&ext->ext_Handle, fileEnd, ext->ext_FileName, 0);
        if (!ext->ext_Handle)
            return 0;
    }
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
    SiExtension* ext = si->si_Extension;
    int64_t dataSize = static_cast<int64_t>(si->si_FileValueSize) * si->si_Length;
    const bool asFound = ext->ext_OpenedDataSize > 0 && dataSize == ext->ext_OpenedDataSize;
    if (si->si_Flags & SI_PLAIN_HANDLE)
        return WaveSavePlain(si, pi, dataSize, asFound);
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
    return WaveSaveMmio(si, pi, dataSize, asFound);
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
