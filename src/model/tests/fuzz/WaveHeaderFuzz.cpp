// Any bytes as a wave file for every reader of wave headers in the sample store: opening an
// existing wave file as a sample (the RF64 search of a plain handle, then the multimedia
// header), the header of a continuation part, the header check of wave views, the
// uncompressed-file test, the plain-handle header scan of a header update, and the kept-chunk
// purge. Every outcome is a sample or a refusal: no crash, no hang, no huge allocation.
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/program/ProgramStart.h"
#include "model/records/NewProjekt.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/FileLayer.h"
#include "model/store/SampleRecords.h"
#include "model/store/SampleStoreSeams.h"
#include "model/store/WaveHeader.h"
#include "model/tracks/SampleLife.h"
#include "model/waveviews/WaveView.h"
#include "platform/files/FileApi.h"
#include "platform/files/Mmio.h"
#include "platform/testing/FuzzFiles.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void WaveFuzzQuiet(const char*) {}
void WaveFuzzQuietLog(const char*, int32_t) {}
void WaveFuzzQuietMessage(const char*, UINT) {}
void WaveFuzzQuietProgramLog(const char*) {}

// The data model as start-up makes it, with every message and log line dropped.
bool WaveFuzzSetUp()
{
    halmora::model::ModelHooks hooks{};
    hooks.messageBox = WaveFuzzQuiet;
    hooks.writeLog = WaveFuzzQuietLog;
    halmora::seams::Install(hooks);
    halmora::model::Seams().showMessage = WaveFuzzQuietMessage;
    halmora::model::Seams().writeProgramLog = WaveFuzzQuietProgramLog;
    return InitProgramData() != 0 && !halmora::testing::FuzzFolder("wave-fuzz").empty();
}

// A sample record over the file without the store's records: what the header code needs.
struct WaveFuzzSample
{
    SampleInfo si{};
    SiExtension ext{};
    WaveFuzzSample(const std::string& path, DWORD flags)
    {
        si.si_Flags = SI_FILE | SI_WAVE_FILE | SI_STEREO | flags;
        si.si_Channels = 2;
        si.si_Bits = 16;
        si.si_ValueSize = 2;
        si.si_FileValueSize = 2;
        si.si_SampleRate = 48000;
        si.si_Length = 64;
        si.si_Extension = &ext;
        std::snprintf(ext.ext_FileName, sizeof ext.ext_FileName, "%s", path.c_str());
    }
};

void WaveFuzzOpenAsSample(const std::string& path, DWORD extraFlags)
{
    NewSample request{};
    request.ns_Length = 64;
    request.ns_Bits = 16;
    request.ns_Flags = SI_KIND_EXISTING_FILE | SI_FILE | SI_WAVE_FILE | SI_ONE_CHANNEL | extraFlags;
    char name[MAX_PATH];
    std::snprintf(name, sizeof name, "%s", path.c_str());
    if (SampleInfo* si = CreateSample(nullptr, &request, name, 0))
        DeleteSample(nullptr, si, 0);
}

void WaveFuzzPartHeader(const std::string& path, const uint8_t* data, size_t size)
{
    WaveFuzzSample s(path, 0);
    char part[MAX_PATH];
    char extension[16];
    MakeSplitWaveName(path.c_str(), 1, part, extension);
    if (!part[0] || !halmora::testing::FuzzWriteFile(part, data, size))
        return;
    s.ext.ext_PartCount = 1;
    s.ext.ext_Parts[0].wp_End = WAVE_SPLIT_SIZE;
    LargeWave_AddParts(&s.si, WAVE_SPLIT_SIZE, 0, 0);
    LargeWave_CloseParts(&s.si);
    DeleteFileA(part);
}

void WaveFuzzViewHeader(const std::string& path)
{
    WaveFuzzSample s(path, 0);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    HMMIO file = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_DENYNONE);
    if (!file)
        return;
    ReadWaveFormatHeader(&s.si, file, path.c_str(), 0);
    mmioClose(file, 0);
}

void WaveFuzzPlainUpdate(const std::string& path)
{
    WaveFuzzSample s(path, SI_PLAIN_HANDLE);
    s.ext.ext_FileHandle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.ext.ext_FileHandle == INVALID_HANDLE_VALUE)
        return;
    SaveWaveHeader(&s.si, nullptr, -1, 0);
    CloseHandle(s.ext.ext_FileHandle);
}

void WaveFuzzPurge(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20))
        return;
    WaveFuzzSample s("", 0);
    auto* kept = static_cast<BYTE*>(MyGlobalAllocMemPtr(static_cast<int32_t>(size), 9));
    if (!kept)
        return;
    std::memcpy(kept, data, size);
    s.ext.ext_KeptChunks = kept;
    s.ext.ext_KeptChunksSize = static_cast<DWORD>(size);
    PurgeKeptChunks(&s.si, data[0] & 0xF);
    if (s.ext.ext_KeptChunks)
        MyGlobalFreeMemPtr(s.ext.ext_KeptChunks, static_cast<int32_t>(MyGetMemSize(s.ext.ext_KeptChunks)), 9);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = WaveFuzzSetUp();
    if (!ready)
        return 0;
    const std::string path = halmora::testing::FuzzFolder("wave-fuzz") + "/in.wav";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    IsUncompressedWaveFile(path.c_str());
    WaveFuzzViewHeader(path);
    WaveFuzzOpenAsSample(path, SI_NO_PLAIN_HANDLE);
    halmora::testing::FuzzWriteFile(path, data, size);
    WaveFuzzOpenAsSample(path, 0);
    halmora::testing::FuzzWriteFile(path, data, size);
    WaveFuzzPartHeader(path, data, size);
    WaveFuzzPlainUpdate(path);
    WaveFuzzPurge(data, size);
    return 0;
}
