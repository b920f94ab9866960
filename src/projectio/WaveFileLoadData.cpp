// The sample data of a loaded file: the conversions of the sample-format codes, and the legacy
// sample file's chunks.
#include "formats/MarkerRecords.h"
#include "model/base/ExecListOps.h"
#include "model/base/Prompts.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/SampleInfo.h"
#include "model/store/FileLayer.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleFiles.h"
#include "model/store/VPointer.h"
#include "osal/ProgramPaths.h"
#include "osal/ProgramText.h"
#include "osal/seams/AppServices.h"
#include "platform/kernel/Threads.h"
#include "projectio/FileTypeCheck.h"
#include "projectio/WaveFileLoad.h"
#include "projectio/WaveFileLoadSteps.h"
#include "projectio/seams/ImportersServices.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
std::string g_lastImportFolder;

// Bytes one value of the code takes in the file; 0 for a code outside the table.
int32_t WfdFileValueBytes(int32_t code)
{
    switch (code)
    {
    case SFC_PCM16_STEREO: case SFC_PCM16_MONO: case SFC_PCM16BE_STEREO: case SFC_PCM16BE_MONO: return 2;
    case SFC_S8_STEREO: case SFC_S8_MONO: case SFC_U8_STEREO: case SFC_U8_MONO: return 1;
    case SFC_FLOAT_STEREO: case SFC_FLOAT_MONO: case SFC_PCM32_STEREO: case SFC_PCM32_MONO: return 4;
    case SFC_PCM24_STEREO: case SFC_PCM24_MONO: case SFC_PCM20_STEREO: case SFC_PCM20_MONO:
    case SFC_PCM24BE_STEREO: case SFC_PCM24BE_MONO: return 3;
    default: return 0;
    }
}

inline int32_t WfdSigned24(uint32_t v) { return static_cast<int32_t>(v << 8) >> 8; }

// Converts n values of the file into the raw scale of the project's pointer and writes them.
void WfdConvert(VPointer* vp, int32_t code, const BYTE* in, int64_t n)
{
    switch (code)
    {
    case SFC_PCM16_STEREO: case SFC_PCM16_MONO:
        for (int64_t i = 0; i < n; ++i, in += 2)
            WriteSampleRaw(vp, static_cast<float>(static_cast<int16_t>(in[0] | (in[1] << 8))));
        break;
    case SFC_PCM16BE_STEREO: case SFC_PCM16BE_MONO:
        for (int64_t i = 0; i < n; ++i, in += 2)
            WriteSampleRaw(vp, static_cast<float>(static_cast<int16_t>(in[1] | (in[0] << 8))));
        break;
    case SFC_S8_STEREO: case SFC_S8_MONO:
        for (int64_t i = 0; i < n; ++i)
            WriteSampleRaw(vp, static_cast<float>(static_cast<int8_t>(in[i])));
        break;
    case SFC_U8_STEREO: case SFC_U8_MONO:
        // Memory holds signed bytes; the store turns them back to unsigned in a wave file.
        for (int64_t i = 0; i < n; ++i)
            WriteSampleRaw(vp, static_cast<float>(static_cast<int32_t>(in[i]) - 128));
        break;
    case SFC_FLOAT_STEREO: case SFC_FLOAT_MONO:
        for (int64_t i = 0; i < n; ++i, in += 4)
        {
            float f;
            std::memcpy(&f, in, 4);
            WriteSampleRaw(vp, f);
        }
        break;
    case SFC_PCM24_STEREO: case SFC_PCM24_MONO:
        for (int64_t i = 0; i < n; ++i, in += 3)
            WriteSampleRaw(vp, static_cast<float>(WfdSigned24(in[0] | (in[1] << 8) | (in[2] << 16))) / 8388608.0f);
        break;
    case SFC_PCM20_STEREO: case SFC_PCM20_MONO:
        for (int64_t i = 0; i < n; ++i, in += 3)
            WriteSampleRaw(vp, static_cast<float>(WfdSigned24(in[0] | (in[1] << 8) | (in[2] << 16))) / 8388608.0f
                                   * 16.0f);
        break;
    case SFC_PCM24BE_STEREO: case SFC_PCM24BE_MONO:
        for (int64_t i = 0; i < n; ++i, in += 3)
            WriteSampleRaw(vp, static_cast<float>(WfdSigned24(in[2] | (in[1] << 8) | (in[0] << 16))) / 8388608.0f);
        break;
    case SFC_PCM32_STEREO: case SFC_PCM32_MONO:
        for (int64_t i = 0; i < n; ++i, in += 4)
        {
            const uint32_t v = in[0] | (in[1] << 8) | (in[2] << 16) | (static_cast<uint32_t>(in[3]) << 24);
            WriteSampleRaw(vp, static_cast<float>(static_cast<int32_t>(v)) / 2147483648.0f);
        }
        break;
    default: break;
    }
}

int32_t WfdLe32(const BYTE* p) { return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24)); }
int16_t WfdLe16(const BYTE* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

std::string WfdName(const BYTE* p, size_t size)
{
    size_t n = 0;
    while (n < size && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}
} // namespace

int32_t SampleFormatCodeOfRawAnswer(int32_t answer)
{
    static constexpr int32_t kMono[8] = {SFC_PCM16_MONO, SFC_PCM16BE_MONO, SFC_U8_MONO, SFC_S8_MONO,
                                         SFC_FLOAT_MONO, SFC_PCM24_MONO, SFC_PCM24BE_MONO, SFC_PCM32_MONO};
    if (answer < 0)
        return 0;
    const int32_t mono = kMono[answer & 7];
    return (answer & 0x8000) ? mono - 1 : mono;
}

bool IsStereoCode(int32_t code)
{
    switch (code)
    {
    case SFC_PCM16_STEREO: case SFC_S8_STEREO: case SFC_PCM16BE_STEREO: case SFC_U8_STEREO: case SFC_FLOAT_STEREO:
    case SFC_PCM24_STEREO: case SFC_PCM20_STEREO: case SFC_PCM32_STEREO: case SFC_PCM24BE_STEREO: return true;
    default: return false;
    }
}

int32_t FrameBytesOfCode(int32_t code) { return WfdFileValueBytes(code) * (IsStereoCode(code) ? 2 : 1); }

int32_t ProjectBitsOfCode(int32_t code)
{
    switch (WfdFileValueBytes(code))
    {
    case 1: return 8;
    case 2: return 16;
    case 0: return 16;
    default: return 32;
    }
}

int32_t ImportSampleDataByType(ProjektInfo* projekt, HMMIO file, int32_t code, const char* /*path*/)
{
    const int32_t valueBytes = WfdFileValueBytes(code);
    if (!valueBytes)
    {
        char text[96];
        std::snprintf(text, sizeof text, "Import for file type %d is not possible!", code);
        MessageBoxText(text, 0);
        return 0;
    }
    if (!projekt || !file)
        return 0;
    // Status-bar progress "Importing" and the abort window, whose button clears the go-on flag.
    const auto& app = halmora::seams::App();
    int64_t total = 0;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
        total += static_cast<SampleInfo*>(n)->si_Length;
    app.beginStatusProgress(0, total, GetProgramText(21319, "Importing"));
    app.abortWindow(true);
    struct ProgressEnd
    {
        const halmora::seams::AppServices& app;
        ~ProgressEnd()
        {
            app.abortWindow(false);
            app.closeStatusProgress();
        }
    } progressEnd{app};
    int64_t reported = 0;
    for (ListNode* n = GetHead(&projekt->pi_Tracks); n; n = GetSucc(n))
    {
        auto* track = static_cast<SampleInfo*>(n);
        const int64_t values = track->si_Length;
        if (values <= 0)
            continue;
        VPointer* vp = CreateSamplePointer(track, 0, VP_WRITE, __FILE__, __LINE__, 1);
        if (!vp)
            return 0;
        constexpr int64_t kBlockValues = 1 << 16;
        std::vector<BYTE> buffer(static_cast<size_t>(kBlockValues * valueBytes));
        bool ok = true;
        for (int64_t done = 0; done < values && ok;)
        {
            const int64_t n2 = std::min<int64_t>(values - done, kBlockValues);
            const LONG want = static_cast<LONG>(n2 * valueBytes);
            ok = MyRead(file, buffer.data(), want) == want && SampleContinueFlag();
            if (ok)
                WfdConvert(vp, code, buffer.data(), n2);
            done += n2;
            reported += n2;
            app.setStatusProgress(reported, true);
        }
        FreeVPointer(vp, __FILE__, __LINE__);
        if (!ok)
            return 0;
    }
    return 1;
}

namespace halmora::projectio::detail
{
void WriteConvertedValues(VPointer* vp, int32_t code, const BYTE* in, int64_t n) { WfdConvert(vp, code, in, n); }

void AssertImportThread()
{
    // The record of the file check and the drop position are shared without a lock.
    assert(halmora::model::IsPromptMainThread());
}

ProjektInfo* HandOnToImporter(ProjektInfo* zez, const char* path, int32_t code, int32_t loadFlags)
{
    const auto& importers = halmora::seams::Importers();
    switch (code)
    {
    case FT_MIDI: case 49: case 50: return importers.importMidiFile(zez, path);
    case FT_MULTICHANNEL_WAVE: return importers.importMultichannelWave(zez, path, 0, 0, 0);
    case FT_VIDEO: return importers.importVideoAudio(zez, path, (loadFlags & LFP_ASK_TARGET) ? 1 : 0);
    case FT_SYNTH: return importers.loadSynthFile(path, zez);
    default:
    {
        // Into a new wave of the file's name in the import folder, or where the user chooses.
        const std::string target = (loadFlags & LFP_ASK_TARGET) ? std::string() : DefaultImportTarget(zez, path);
        return DecodeFileWithFormatReader(zez, path, loadFlags & LFP_OPEN, target.empty() ? nullptr : target.c_str());
    }
    }
}

std::string RamProjectFolder()
{
    char folder[MAX_PATH];
    GetProgramPath(19, folder, MAX_PATH);
    return folder;
}

void RememberImportFolder(const char* folder) { g_lastImportFolder = folder ? folder : ""; }
std::string LastImportFolder() { return g_lastImportFolder; }

bool CanUseInPlace(const char* path, int32_t)
{
    WaveFileLayout layout;
    return ReadWaveFileLayout(path, &layout) && IsWaveLayoutPageable(layout);
}

bool IsRiffWave(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    if (!in.read(head, 12))
        return false;
    return (std::memcmp(head, "RIFF", 4) == 0 || std::memcmp(head, "RF64", 4) == 0) && std::memcmp(head + 8, "WAVE", 4) == 0;
}

bool SeekToData(HMMIO file, int64_t offset)
{
    if (offset < 0)
        return true;
    if (offset > 0x7FFFFFFF)
        return false;
    return mmioSeek(file, static_cast<LONG>(offset), SEEK_SET) == static_cast<LONG>(offset);
}

bool ReadLegacySampleChunks(ProjektInfo* projekt, const char* path, int64_t fileSize)
{
    // Behind "QOLF", "TAVH" and the seven header words.
    constexpr int64_t kHeaderBytes = 36;
    constexpr int64_t kRangeBytes = 62, kSkippedBytes = 64, kMarkerBytes = 50;
    std::ifstream in(path, std::ios::binary);
    if (!in.seekg(kHeaderBytes))
        return false;
    int64_t at = kHeaderBytes;
    auto count = [&](int64_t recordBytes, int32_t* out) {
        BYTE word[4];
        if (!in.read(reinterpret_cast<char*>(word), 4))
            return false;
        at += 4;
        *out = WfdLe32(word);
        // A count the rest of the file cannot hold is refused before anything is allocated.
        return *out >= 0 && *out <= (fileSize - at) / recordBytes;
    };
    int32_t ranges = 0;
    if (!count(kRangeBytes, &ranges))
        return false;
    std::vector<BYTE> record(kSkippedBytes);
    for (int32_t i = 0; i < ranges; ++i, at += kRangeBytes)
    {
        if (!in.read(reinterpret_cast<char*>(record.data()), kRangeBytes))
            return false;
        const std::string name = WfdName(record.data() + 12, kRangeBytes - 12);
        MarkerListEntry* range = halmora::formats::AddImportedRange(projekt, WfdLe32(record.data()), WfdLe32(record.data() + 4), name.c_str());
        (void)WfdLe16(record.data() + 8);
        if (range && name.rfind("Take", 0) == 0)
            range->mle_RangeKind |= MLE_RANGE_TAKE;
    }
    int32_t skipped = 0;
    if (!count(kSkippedBytes, &skipped) || !in.seekg(static_cast<int64_t>(skipped) * kSkippedBytes, std::ios::cur))
        return false;
    at += static_cast<int64_t>(skipped) * kSkippedBytes;
    int32_t markers = 0;
    if (!count(kMarkerBytes, &markers))
        return false;
    for (int32_t i = 0; i < markers; ++i)
    {
        if (!in.read(reinterpret_cast<char*>(record.data()), kMarkerBytes))
            return false;
        const std::string name = WfdName(record.data() + 8, kMarkerBytes - 8);
        if (MarkerListEntry* marker = halmora::formats::AddImportedMarker(projekt, WfdLe32(record.data()), name.c_str()))
            marker->mle_Flags = static_cast<DWORD>(WfdLe32(record.data() + 4));
    }
    return true;
}
} // namespace halmora::projectio::detail
