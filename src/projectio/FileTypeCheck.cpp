// File type detection. The order of the tests is part of the behaviour: the first test that
// answers ends the check.
#include "projectio/FileTypeCheck.h"

#include "model/base/ModelHooks.h"
#include "model/seams/MidiServices.h"
#include "model/seams/VideoServices.h"
#include "model/store/RiffAccess.h"
#include "formats/Aiff.h"
#include "formats/ReaderDispatch.h"
#include "model/store/seams/FormatsServices.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "platform/kernel/Threads.h"
#include "projectio/ZezFormat.h"
#include "projectio/seams/InterchangeServices.h"

#include <cstring>
#include <strings.h>

namespace
{
ImportFileInfo g_importFileInfo;

constexpr DWORD kFtcWaveMono = 0x60;
constexpr DWORD kFtcWaveStereo = 0xA0;
constexpr DWORD kFtcWaveMulti = 0x20;
constexpr int64_t kFtcPlainLimit = 2147483647;

const char* FtcExtension(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    return dot ? dot : "";
}

bool FtcIs(const char* ext, const char* wanted) { return strcasecmp(ext, wanted) == 0; }

bool FtcEndsWith(const char* path, const char* tail)
{
    size_t n = std::strlen(path), m = std::strlen(tail);
    return n >= m && strcasecmp(path + n - m, tail) == 0;
}

void FtcMessage(const char* text)
{
    halmora::model::Hooks().messageBox(text);
}

bool FtcReadExact(HMMIO file, void* buffer, LONG count)
{
    return file && mmioRead(file, static_cast<HPSTR>(buffer), count) == count;
}

void FtcSeekStart(HMMIO file)
{
    if (file)
        mmioSeek(file, 0, SEEK_SET);
}

int64_t FtcFileSize(const char* path)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    LARGE_INTEGER size{};
    BOOL ok = GetFileSizeEx(h, &size);
    CloseHandle(h);
    return ok ? static_cast<int64_t>(size.QuadPart) : -1;
}

void FtcSetFormat(ImportFileInfo& info, LONG bits, LONG channels, LONG rate)
{
    info.ifi_Bits = bits;
    info.ifi_Channels = channels;
    info.ifi_SampleRate = rate;
    info.ifi_BytesPerSample = (bits + 7) / 8;
    info.ifi_LayoutFlags = channels == 1 ? kFtcWaveMono : channels == 2 ? kFtcWaveStereo : kFtcWaveMulti;
    info.ifi_Type = FT_WAVE;
}

uint32_t FtcLe32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t FtcLe16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// A RIFF or RF64 wave read with the plain file interface (files that the multimedia layer
// cannot address). Returns the type code, or -1 when the file cannot be read this way.
int FtcPlainWaveProbe(const char* path, int64_t fileSize)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    ImportFileInfo& info = g_importFileInfo;
    BYTE fmt[16] = {};
    int64_t fmtSize = 0, dataSize = 0, dataPos = 0;
    DWORD got = 0;
    const bool haveFmt = FindRiffChunk(h, mmioFOURCC('f', 'm', 't', ' '), &fmtSize, 0, nullptr) && fmtSize >= 16
                         && ReadFile(h, fmt, 16, &got, nullptr) && got == 16;
    if (haveFmt)
    {
        FtcSetFormat(info, FtcLe16(fmt + 14), FtcLe16(fmt + 2), static_cast<LONG>(FtcLe32(fmt + 4)));
        // An unfinished file (data length 0) holds what lies behind its data header.
        if (FindRiffChunk(h, mmioFOURCC('d', 'a', 't', 'a'), &dataSize, 0, &dataPos))
            info.ifi_Length = dataSize != 0 ? dataSize : fileSize - dataPos;
    }
    CloseHandle(h);
    if (!haveFmt)
        return -1;
    if (info.ifi_Channels > 2)
        return FT_MULTICHANNEL_WAVE;
    if (info.ifi_Bits >= 17 && info.ifi_Bits <= 31)
        return FT_READER;
    return FT_WAVE;
}

// More than two channels in "fmt ", or both "chna" and "axml".
bool FtcIsMultichannelWave(const char* path) { return ReadWaveChannelsAndRate(path, nullptr) > 2 || HasAdmChunks(path); }

int FtcQolfFirstChunk(HMMIO file)
{
    FtcSeekStart(file);
    MMCKINFO riff{};
    riff.fccType = ZEZ_FORM;
    if (mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF) != MMSYSERR_NOERROR)
        return -1;
    MMCKINFO ck{};
    while (mmioDescend(file, &ck, &riff, 0) == MMSYSERR_NOERROR)
    {
        switch (ck.ckid)
        {
        case MakeZezId("SOBJ"): return FT_OBJECTS;
        case MakeZezId("SRAP"): return FT_RAM_WAVE_PROJECT;
        case MakeZezId("SHDP"): return FT_HIDDEN_WAVE_PROJECT;
        case MakeZezId("SZEZ"): return FT_PROJECT;
        case MakeZezId("SMIX"): return FT_MIXER_SNAPSHOT;
        case MakeZezId("TMIX"): return FT_TRACK_PRESET;
        default: break;
        }
        if (mmioAscend(file, &ck, 0) != MMSYSERR_NOERROR)
            break;
    }
    return -1;
}

// The wave probe of the multimedia layer (after the QOLF forms).
int FtcWaveProbe(HMMIO file, const char* path, int report, int64_t fileSize)
{
    ImportFileInfo& info = g_importFileInfo;
    WaveChunkRecords records;
    BYTE fmtData[40] = {};
    const int32_t found = DescendWaveChunks(file, &records, fmtData, sizeof fmtData);
    if (found == kWaveDescendNoWave)
        return FT_NOT_LOADABLE;
    if (found == kWaveDescendNoFormat)
    {
        // A big wave whose format chunk lies beyond what this layer can address.
        if (HasRf64Reserve(path, 1))
            return FT_MULTICHANNEL_WAVE;
        if (report)
            FtcMessage("The wave file is defective!");
        return FT_NOT_LOADABLE;
    }
    if (found == kWaveDescendBadFormat)
    {
        if (report)
            FtcMessage("Failed to read format chunk!");
        return FT_NOT_LOADABLE;
    }
    uint16_t tag = FtcLe16(fmtData);
    // An extensible format names its sample kind in the first word of its sub-format.
    if (tag == 0xFFFE && records.formatBytes >= 40)
        tag = FtcLe16(fmtData + 24);
    if (tag == 0x50)
        return FT_MPEG_WAVE;
    if (tag != 1 && tag != 3)
        return FT_NOT_LOADABLE;
    LONG channels = FtcLe16(fmtData + 2);
    LONG bits = FtcLe16(fmtData + 14);
    LONG align = FtcLe16(fmtData + 12);
    FtcSetFormat(info, bits, channels, static_cast<LONG>(FtcLe32(fmtData + 4)));
    if (found == kWaveDescendNoData)
    {
        if (report)
            FtcMessage("WAVE file has no data chunk !");
        return FT_NOT_LOADABLE;
    }
    const MMCKINFO& data = records.data;
    info.ifi_Length = data.cksize != 0 ? static_cast<int64_t>(data.cksize) : fileSize - data.dwDataOffset;
    (void)path;
    if (bits == 32)
        return tag == 3 ? FT_WAVE : channels == 2 ? FT_PCM32_STEREO : FT_PCM32_OTHER;
    if (bits == 24 || bits == 20)
    {
        info.ifi_Bits = 24;
        if (align == 6)
            return bits == 24 ? FT_PCM24_STEREO : FT_PCM20_STEREO;
        if (align == 3)
            return bits == 24 ? FT_PCM24_MONO : FT_PCM20_MONO;
        return FT_WAVE;
    }
    if (bits > 32)
        return FT_NOT_LOADABLE;
    return FT_WAVE;
}

// A probe that recognised the file hands its format to the import file information.
bool FtcProbed(bool recognised, const CheckedFileFormat& found)
{
    if (recognised)
    {
        ImportFileInfo& info = g_importFileInfo;
        info.ifi_Type = found.fileType;
        info.ifi_Bits = found.bits;
        info.ifi_BytesPerSample = found.bytesPerSample;
        info.ifi_Channels = found.channels;
        info.ifi_SampleRate = found.sampleRate;
        info.ifi_LayoutFlags = found.formatFlags;
        info.ifi_Length = found.length;
    }
    return recognised;
}

HMMIO FtcReopen(HMMIO& file, const char* path)
{
    if (file)
        mmioClose(file, 0);
    file = nullptr;
    char name[MAX_PATH + 1];
    std::strncpy(name, path, MAX_PATH);
    name[MAX_PATH] = 0;
    for (int attempt = 0; attempt < 51; ++attempt)
    {
        file = mmioOpenA(name, nullptr, MMIO_READ | MMIO_DENYNONE);
        if (file)
            return file;
        if (attempt == 0)
            halmora::model::Hooks().writeLog("CheckFile: reopen failed", 0);
        Sleep(100);
    }
    halmora::model::Hooks().writeLog("CheckFile: reopen loop failed also", 0);
    return nullptr;
}

int FtcCheck(HMMIO& file, const char* path, int refuseHeaderless, int report, uint64_t loadFlags)
{
    ImportFileInfo& info = g_importFileInfo;
    const char* ext = FtcExtension(path);
    CheckedFileFormat found{};

    if (FtcIs(ext, ".m3u")) return FT_M3U;
    if (FtcIs(ext, ".cue")) return FT_CUE;
    if (FtcIs(ext, ".INZ")) return FT_INZ;
    if (FtcIs(ext, ".macro")) return FT_MACRO;
    if (FtcIs(ext, ".cda")) return FT_CDA;
    if (FtcIs(ext, ".dll") || FtcIs(ext, ".exe")) return FT_NOT_LOADABLE;
    if (FtcIs(ext, ".raw")) return FT_RAW;

    if (!(loadFlags & (LOAD_MEDIA_CONTROLLER_FIRST | LOAD_MXF_AS_AUDIO | LOAD_READER_CAPABILITY)))
    {
        for (const char* video : {".mp4", ".aac", ".m4a", ".mts", ".m2ts", ".mpeg4", ".m4v"})
            if (FtcIs(ext, video))
                return FT_VIDEO;
    }

    if (halmora::seams::Midi().probeMidiFile(file, path))
        return FT_MIDI;

    FtcSeekStart(file);
    if (FtcIs(ext, ".SYN") && FtcProbed(halmora::seams::Formats().probeSynth(path, &found), found))
        return FT_SYNTH;

    if (FtcIs(ext, ".TAVX"))
        return FT_WORKSPACE;
    if (FtcIs(ext, ".TAV"))
    {
        char head[10];
        FtcSeekStart(file);
        if (FtcReadExact(file, head, 10) && std::memcmp(head, "MainWindow", 10) == 0)
            return FT_WORKSPACE;
    }

    FtcSeekStart(file);
    if (FtcEndsWith(path, ".EDL"))
        return FT_EDL;

    FtcSeekStart(file);
    if (FtcIs(ext, ".tcd"))
    {
        char head[4];
        if (FtcReadExact(file, head, 4) && std::memcmp(head, "CDif", 4) == 0)
            return FT_CD_TOC;
        FtcSeekStart(file);
    }

    if (FtcIs(ext, ".mxf"))
    {
        if (halmora::seams::Interchange().mxfImportActive())
            return FT_MXF_MEDIA;
        if (!(loadFlags & LOAD_MXF_AS_AUDIO))
            return FT_MXF_NOT_AUDIO;
    }
    if (FtcIs(ext, ".aaf") || FtcIs(ext, ".omf"))
        return FT_AAF;

    int64_t fileSize = FtcFileSize(path);
    if (FtcIs(ext, ".wav") || FtcIs(ext, ".bwf") || FtcIs(ext, ".rf64"))
    {
        char head[4] = {};
        FtcSeekStart(file);
        bool rf64 = FtcReadExact(file, head, 4) && std::memcmp(head, "RF64", 4) == 0;
        if (rf64 || fileSize > kFtcPlainLimit)
        {
            int code = FtcPlainWaveProbe(path, fileSize);
            if (code >= 0)
                return code;
        }
        if (FtcIsMultichannelWave(path))
            return FT_MULTICHANNEL_WAVE;
    }

    if (loadFlags & LOAD_ALWAYS_READER)
        return FT_READER;

    int probe = FtcQolfFirstChunk(file);
    if (probe < 0)
        probe = FtcWaveProbe(file, path, report, fileSize);
    switch (probe)
    {
    case FT_PCM24_STEREO: case FT_PCM24_MONO: case FT_PCM20_STEREO: case FT_PCM20_MONO:
    case FT_WAVE: case FT_PROJECT: case FT_HIDDEN_WAVE_PROJECT: case FT_RAM_WAVE_PROJECT:
    case FT_OBJECTS: case FT_MIXER_SNAPSHOT: case FT_TRACK_PRESET:
        return probe;
    default:
        break;
    }

    if (loadFlags & LOAD_MEDIA_CONTROLLER_FIRST)
    {
        if (file)
            mmioClose(file, 0);
        file = nullptr;
        BYTE answer[16] = {};
        int hook = halmora::seams::Video().probeMediaController(path, answer);
        if (hook == FT_MXF_MEDIA || hook == FT_MEDIA_HOOK)
            return hook;
        FtcReopen(file, path);
    }
    else if (FtcIs(ext, ".dv"))
        return FT_NOT_LOADABLE;

    if (file)
        mmioClose(file, 0);
    file = nullptr;
    if (FtcProbed(ProbeFileFormatByReader(path, loadFlags, &found), found))
    {
        FtcReopen(file, path);
        return info.ifi_Channels > 2 ? FT_READER_MULTICHANNEL : FT_READER;
    }
    FtcReopen(file, path);

    if (ext[0] == 0 || FtcIs(ext, ".L") || FtcIs(ext, ".R"))
        return FT_RAW;

    char sig[4];
    if (!FtcReadExact(file, sig, 4))
        return FT_NOT_LOADABLE;
    if (std::memcmp(sig, "QOLF", 4) != 0)
    {
        if (refuseHeaderless || FtcIs(ext, ".yqv"))
            return FT_NOT_LOADABLE;
        if (FtcIs(ext, ".wav"))
            return FT_RAW;
        FtcSeekStart(file);
        if (FtcProbed(CheckAiffHeader(file, &found) == 43, found))
            return FT_AIFF;
        FtcSeekStart(file);
        if (halmora::seams::Video().probeVideoStream(path))
            return FT_VIDEO;
        const int ds = halmora::seams::Formats().probeDirectShow(path, report);
        if (ds == 1)
            return FT_DIRECTSHOW;
        if (ds == 0)
        {
            if (report)
                FtcMessage("This file contains no valid audio stream !");
            return FT_NOT_LOADABLE;
        }
        FtcSeekStart(file);
        return FT_RAW;
    }
    char id[4];
    if (!FtcReadExact(file, id, 4))
        return FT_NOT_LOADABLE;
    bool tavh = std::memcmp(id, "TAVH", 4) == 0;
    if (tavh || std::memcmp(id, "TAVR", 4) == 0)
    {
        BYTE header[28];
        if (!FtcReadExact(file, header, 28))
            return FT_NOT_LOADABLE;
        LONG* fields[7] = {&info.ifi_Type, &info.ifi_Bits, &info.ifi_BytesPerSample, &info.ifi_Channels,
                           &info.ifi_HeaderLength, &info.ifi_SampleRate, reinterpret_cast<LONG*>(&info.ifi_LayoutFlags)};
        for (int i = 0; i < 7; ++i)
            *fields[i] = static_cast<LONG>(FtcLe32(header + 4 * i));
        info.ifi_Length = info.ifi_HeaderLength;
        return tavh ? FT_LEGACY_SAMPLE : FT_LEGACY_TAVR;
    }
    if (std::memcmp(id, "PLAY", 4) == 0) return FT_LEGACY_PROJECT;
    if (std::memcmp(id, "ZEZ ", 4) == 0) return FT_ZEZ1;
    if (std::memcmp(id, "ZEZ2", 4) == 0) return FT_ZEZ2;
    if (std::memcmp(id, "ZEZ3", 4) == 0) return FT_ZEZ3;
    return FT_NOT_LOADABLE;
}
} // namespace

ImportFileInfo& GetImportFileInfo() { return g_importFileInfo; }


int CheckFile(HMMIO& file, const char* path, int refuseHeaderless, int report, uint64_t loadFlags)
{
    if (!path)
        return FT_NOT_LOADABLE;
    // Nothing inside throws by design; a failure that does is logged and gives 0.
    try
    {
        return FtcCheck(file, path, refuseHeaderless, report, loadFlags);
    }
    catch (...)
    {
        char line[MAX_PATH + 16];
        std::snprintf(line, sizeof line, "CheckFile %s", path);
        halmora::model::Hooks().writeLog(line, 0);
        return FT_NOT_LOADABLE;
    }
}

int64_t GetImportFileLength() { return g_importFileInfo.ifi_Length; }

int64_t GetWaveFileFrameCount(const char* path, LONG* rate)
{
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    int64_t frames = -1;
    BYTE fmt[16];
    int64_t fmtSize = 0, dataSize = 0;
    DWORD got = 0;
    if (FindRiffChunk(h, mmioFOURCC('f', 'm', 't', ' '), &fmtSize, 0, nullptr) && fmtSize >= 16
        && ReadFile(h, fmt, 16, &got, nullptr) && got == 16)
    {
        uint16_t tag = FtcLe16(fmt);
        LONG channels = FtcLe16(fmt + 2), bits = FtcLe16(fmt + 14);
        if ((tag == 1 || tag == 3 || tag == 0xFFFE)
            && FindRiffChunk(h, mmioFOURCC('d', 'a', 't', 'a'), &dataSize, 0, nullptr))
        {
            int64_t block = (bits == 0 || channels == 0) ? 4 : static_cast<int64_t>((bits + 7) / 8) * channels;
            frames = dataSize / block;
            if (rate)
                *rate = static_cast<LONG>(FtcLe32(fmt + 4));
        }
    }
    CloseHandle(h);
    return frames;
}
