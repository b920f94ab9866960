// Any bytes as a wave file for everything the format layer reads from one: the wave reader's
// analysis and a first read (plain and with the program's own decoders), both imports of the
// metadata chunks, the bext, axml and levl readers with the trailing chunks, the "r64m" markers,
// and the same bytes as the "mp3t" frame index chunk of a project file. Every outcome is data or
// a refusal: no crash, no hang, no huge allocation, nothing left allocated.
#include "FormatsTestTracks.h"

#include "formats/AcmReader.h"
#include "formats/Broadcast.h"
#include "formats/FormatUtilities.h"
#include "formats/MarkerChunk.h"
#include "formats/ReaderDispatch.h"
#include "formats/RiffMetadata.h"
#include "model/base/ExecListOps.h"
#include "model/base/Memory.h"
#include "model/base/ModelHooks.h"
#include "model/program/ProgramStart.h"
#include "model/records/NewProjekt.h"
#include "model/records/PoolRecords.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/records/SiExtension.h"
#include "model/store/RiffAccess.h"
#include "model/store/SampleStoreSeams.h"
#include "model/tracks/SampleLife.h"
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
void WaveFileFuzzQuiet(const char*) {}
void WaveFileFuzzQuietLog(const char*, int32_t) {}
void WaveFileFuzzQuietMessage(const char*, UINT) {}
void WaveFileFuzzQuietProgramLog(const char*) {}

bool WaveFileFuzzSetUp()
{
    halmora::model::ModelHooks hooks{};
    hooks.messageBox = WaveFileFuzzQuiet;
    hooks.writeLog = WaveFileFuzzQuietLog;
    halmora::seams::Install(hooks);
    halmora::model::Seams().showMessage = WaveFileFuzzQuietMessage;
    halmora::model::Seams().writeProgramLog = WaveFileFuzzQuietProgramLog;
    return InitProgramData() != 0 && !halmora::testing::FuzzFolder("wave-file-fuzz").empty();
}

SampleInfo* WaveFileFuzzMemorySample(int64_t values, DWORD flags)
{
    NewSample request{};
    request.ns_Length = values;
    request.ns_Bits = 16;
    request.ns_Flags = SI_KIND_MEMORY | SI_MEM_RAM | flags;
    return CreateSample(nullptr, &request, nullptr, 0);
}

// A wave project of one stereo track named after the file, with an overview level for levl.
struct WaveFileFuzzProject
{
    ProjektInfo p{};
    SampleInfo* track = nullptr;

    explicit WaveFileFuzzProject(const std::string& path)
    {
        p.pi_Kind = PI_KIND_WAVE;
        p.pi_Length = 4096;
        p.pi_SampleRate = 48000;
        p.pi_Numerator = 4;
        p.pi_Denominator = 4;
        InitList(&p.pi_Tracks, &p.pi_Mode);
        InitList(&p.pi_Markers[0], &p.pi_MarkerCount[0]);
        InitList(&p.pi_Markers[1], &p.pi_MarkerCount[1]);
        InitList(&p.pi_RangeList, &p.pi_RangeCount);
        track = WaveFileFuzzMemorySample(8192, SI_STEREO);
        if (!track)
            return;
        track->si_Projekt = &p;
        track->si_SampleRate = 48000;
        auto* ext = static_cast<SiExtension*>(MyGlobalAllocMemPtr(sizeof(SiExtension), 9));
        std::memset(static_cast<void*>(ext), 0, sizeof(SiExtension));
        std::snprintf(ext->ext_FileName, sizeof ext->ext_FileName, "%s", path.c_str());
        track->si_Extension = ext;
        track->si_Linked = WaveFileFuzzMemorySample(256, 0);
        AddTailLocked(&p.pi_Tracks, track, &p.pi_Mode, -2);
    }

    ~WaveFileFuzzProject()
    {
        while (ListNode* node = RemHeadLocked(&p.pi_Tracks, &p.pi_Mode, -2))
        {
            CloseFormatReader(static_cast<SampleInfo*>(node));
            halmora::formats::test::DropTestTrack(static_cast<SampleInfo*>(node));
        }
        FreeMarkerList(&p.pi_Markers[0], &p.pi_MarkerCount[0]);
        FreeMarkerList(&p.pi_Markers[1], &p.pi_MarkerCount[1]);
        FreeMarkerList(&p.pi_RangeList, &p.pi_RangeCount);
        FreeProjectMetadata(&p);
        if (p.pi_BroadcastExtension)
            MyFree(p.pi_BroadcastExtension, 0);
    }
};

void WaveFileFuzzReader(const std::string& path, bool ownDecoders)
{
    CACMReader reader(ownDecoders);
    if (reader.Probe(path.c_str()) != S_OK)
        return;
    if (reader.Open(path.c_str(), nullptr, 0, nullptr) != S_OK)
        return;
    AudioFormatInfo info{};
    if (reader.GetFormat(&info, 1) == S_OK)
    {
        static float buffer[4096];
        for (const int64_t frame : {int64_t{0}, info.length / 2, info.length - 1})
        {
            int32_t bytes = sizeof buffer;
            reader.ReadSamples(frame < 0 ? 0 : frame, buffer, &bytes, 0);
        }
    }
    reader.Close();
}

void WaveFileFuzzMetadata(const std::string& path)
{
    {
        WaveFileFuzzProject project(path);
        if (project.track)
            ImportRiffChunks(&project.p, nullptr, path.c_str());
    }
    {
        WaveFileFuzzProject project(path);
        if (project.track)
            ImportRiffChunks64(&project.p, project.track, path.c_str());
    }
    {
        WaveFileFuzzProject project(path);
        if (project.track)
        {
            ReadBroadcastChunks(&project.p, project.track, nullptr);
            ReadTrailingChunks(project.track, nullptr);
            project.track->si_Flags |= SI_PLAIN_HANDLE;
            ReadTrailingChunks(project.track, nullptr);
        }
    }
    WaveFileFuzzProject project(path);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    ReadR64mChunk(&project.p, h, GetFileSize64(h));
    CloseHandle(h);
}

// The input as the body of an "mp3t" chunk of a project file for a track of a small wave file.
void WaveFileFuzzFrameIndex(const std::string& folder, const std::string& path, const uint8_t* data, size_t size)
{
    static const std::string sample = [&folder] {
        const std::string name = folder + "/sample.wav";
        static const uint8_t kWave[48] = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                          16, 0, 0, 0, 1, 0, 1, 0, 0x80, 0xBB, 0, 0, 0, 0x77, 1, 0,
                                          2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 2, 0};
        halmora::testing::FuzzWriteFile(name, kWave, sizeof kWave);
        return name;
    }();
    // The stored size of the table's header made to match the file now and then, so that the
    // table itself is checked too.
    std::vector<uint8_t> bytes(data, data + size);
    if (bytes.size() >= kFrameIndexHeaderBytes && (bytes[0] & 1))
    {
        const int64_t fileSize = 48;
        std::memcpy(bytes.data() + 8, &fileSize, 8);
        std::memset(bytes.data() + 16, 0, 8);
    }
    if (!halmora::testing::FuzzWriteFile(path, bytes.data(), bytes.size()))
        return;
    WaveFileFuzzProject project(sample);
    if (!project.track)
        return;
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    if (HMMIO file = mmioOpenA(name.data(), nullptr, MMIO_READ | MMIO_DENYNONE))
    {
        ReloadTrackReaderFromProject(&project.p, file, static_cast<int64_t>(bytes.size()), path.c_str());
        mmioClose(file, 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = WaveFileFuzzSetUp();
    if (!ready)
        return 0;
    const std::string& folder = halmora::testing::FuzzFolder("wave-file-fuzz");
    const std::string path = folder + "/in.wav";
    if (!halmora::testing::FuzzWriteFile(path, data, size))
        return 0;
    WaveFileFuzzReader(path, false);
    WaveFileFuzzReader(path, true);
    WaveFileFuzzMetadata(path);
    WaveFileFuzzFrameIndex(folder, folder + "/in.mp3t", data, size);
    return 0;
}
