#include "tempo/ResampleProjekt.h"
#include "model/projects/UndoProjekt.h"

#include "dsp/DspHostRoutines.h"
#include "dsp/StatusProgress.h"
#include "model/base/ChangeChannel.h"
#include "model/base/ExecList.h"
#include "model/projects/ProjectMessages.h"
#include "model/projects/ProjektClose.h"
#include "model/projects/ProjektCreate.h"
#include "model/records/MarkerListEntry.h"
#include "model/records/NewProjekt.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/seams/ArrangerServices.h"
#include "model/seams/EditServices.h"
#include "model/seams/TempoServices.h"
#include "model/store/SampleCancel.h"
#include "model/store/SampleStoreSeams.h"
#include "formats/Broadcast.h"
#include "formats/ReaderDispatch.h"
#include "projectio/ProjectSave.h"
#include "offlinefx/BlockTransfer.h"
#include "offlinefx/SincResampler.h"
#include "projectio/ProjectLookup.h"
#include "tempo/ResampleConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace halmora
{
namespace
{
constexpr int32_t kProjectBlockFrames = 8192;

std::vector<SampleInfo*> TracksOf(ProjektInfo* projekt)
{
    std::vector<SampleInfo*> tracks;
    for (ListNode* n = projekt->pi_Tracks.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
        tracks.push_back(static_cast<SampleInfo*>(n));
    return tracks;
}

int64_t FramesOf(const SampleInfo* track) { return track->si_Length / std::max<LONG>(track->si_Channels, 1); }

// One stream of the conversion: an interleaved track, two mono tracks, or one mono track.
struct ResampleStream
{
    SampleInfo* sourceLeft;
    SampleInfo* sourceRight;
    SampleInfo* targetLeft;
    SampleInfo* targetRight;
    bool mono;
};

std::vector<ResampleStream> StreamsOf(const std::vector<SampleInfo*>& from, const std::vector<SampleInfo*>& to)
{
    std::vector<ResampleStream> streams;
    const size_t n = std::min(from.size(), to.size());
    for (size_t i = 0; i < n;)
    {
        if (from[i]->si_Channels == 2)
        {
            streams.push_back({from[i], nullptr, to[i], nullptr, false});
            ++i;
        }
        else if (i + 1 < n && from[i + 1]->si_Channels != 2)
        {
            streams.push_back({from[i], from[i + 1], to[i], to[i + 1], false});
            i += 2;
        }
        else
        {
            streams.push_back({from[i], nullptr, to[i], nullptr, true});
            ++i;
        }
    }
    return streams;
}

// Converts one stream over the whole source length; false when cancelled. Reading starts half a
// half length before the track and writing correspondingly before the destination, so that
// the first output lies on the first input sample; blocks of silence after the end flush the
// filter until the destination is full.
bool ConvertStream(const ResampleStream& s, const ResampleInfo& settings, bool progress, int64_t* blocksDone)
{
    ResampleInfo info;
    info.sourceRate = settings.sourceRate;
    info.targetRate = settings.targetRate;
    info.halfLength = settings.halfLength;
    ResampleBuffers buffers;
    buffers.inputCapacity = kProjectBlockFrames;
    bool ok = InitResampler(&info, &buffers, false);
    const int32_t H = info.halfLength;
    DspBlockTransfer get;
    get.left = s.sourceLeft;
    get.right = s.sourceRight;
    get.sampleLength = FramesOf(s.sourceLeft);
    get.endFrame = kProjectBlockFrames;
    get.samplePosition = -(H / 2);
    get.mono = s.mono ? 1 : 0;
    get.scaleFlag = 1;
    DspBlockTransfer put;
    put.left = s.targetLeft;
    put.right = s.targetRight;
    put.sampleLength = FramesOf(s.targetLeft);
    put.samplePosition = -(2 * static_cast<int64_t>(std::ceil(H * 0.25 * info.ratio)) - 1);
    put.writeStart = 0;
    put.skipMark = -1;
    put.mono = get.mono;
    put.scaleFlag = 1;
    while (ok && put.samplePosition < put.sampleLength)
    {
        if (!SampleContinueFlag())
        {
            ok = false;
            break;
        }
        GetDspBlock(buffers.floatIn, get);
        if (!ResampleBlock(kProjectBlockFrames, buffers.floatIn, buffers.floatOut, nullptr, nullptr, s.mono, &info))
        {
            ok = false;
            break;
        }
        put.endFrame = info.framesOut;
        PutDspBlock(buffers.floatOut, put);
        put.samplePosition += info.framesOut;
        get.samplePosition += kProjectBlockFrames;
        if (progress)
            StepStatusProgress(++*blocksDone);
    }
    FreeResampler(&info, &buffers);
    return ok && SampleContinueFlag();
}

// The sinc method: each channel of each track on its own (both channels of an interleaved
// track with step 2); tracks pair by index and must have the same layout. False when a run
// failed or was cancelled.
bool ConvertTracksSinc(const std::vector<SampleInfo*>& from, const std::vector<SampleInfo*>& to,
                       const ResampleInfo& settings, double ratio, bool progress)
{
    const size_t n = std::min(from.size(), to.size());
    int32_t runs = 0;
    for (size_t i = 0; i < n; ++i)
        runs += from[i]->si_Channels == 2 ? 2 : 1;
    int32_t run = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const int32_t channels = from[i]->si_Channels == 2 ? 2 : 1;
        if ((to[i]->si_Channels == 2 ? 2 : 1) != channels)
            return false;
        for (int32_t channel = 0; channel < channels; ++channel)
            if (!ResampleChannelSinc(from[i], to[i], run++, progress ? runs : 0, FramesOf(from[i]), 0, 0, ratio,
                                     settings.sourceRate, settings.quality, channels, channel) ||
                !SampleContinueFlag())
                return false;
    }
    return true;
}

// The block method over every stream, with one status-bar progress over all their blocks.
bool ConvertStreams(const std::vector<ResampleStream>& streams, const ResampleInfo& settings, bool progress)
{
    int64_t blocks = 0;
    if (progress)
    {
        int64_t total = 0;
        for (const ResampleStream& s : streams)
            total += FramesOf(s.sourceLeft) / kProjectBlockFrames + 1;
        BeginStatusProgress(0, total, kResamplingTextId);
    }
    bool ok = true;
    for (const ResampleStream& s : streams)
        if (ok)
            ok = ConvertStream(s, settings, progress, &blocks);
    if (progress)
        CloseStatusProgress();
    return ok;
}

void SetProjektSampleRate(ProjektInfo* projekt, int32_t rate)
{
    projekt->pi_SampleRate = rate;
    for (SampleInfo* track : TracksOf(projekt))
        track->si_SampleRate = rate;
}

// The request of the new project (the bit depth forced to float where the options ask for it).
NewProjekt BuildRequest(ProjektInfo* projekt, SampleInfo* first, const char* name, const char* folder, int64_t length,
                        int32_t bitsOverride, DWORD flags, char* nameBuffer, char* folderBuffer)
{
    NewProjekt request{};
    request.np_Kind = projekt->pi_Kind;
    request.np_Length = length;
    request.np_Bits = bitsOverride ? bitsOverride : first->si_Bits;
    request.np_SampleFlags = first->si_Flags & 0x3FFF;
    request.np_Tracks = projekt->pi_Mode;
    request.np_SampleRate = projekt->pi_SampleRate;
    request.np_Tempo = projekt->pi_Tempo;
    request.np_TicksPerBeat = projekt->pi_TicksPerBeat;
    request.np_Options = flags;
    std::snprintf(nameBuffer, MAX_PATH, "%s", name ? name : "");
    std::snprintf(folderBuffer, MAX_PATH, "%s", folder ? folder : "");
    request.np_Name = nameBuffer;
    request.np_ProjektDir = folderBuffer;
    if (bitsOverride)
        return request;
    const auto& seams = model::Seams();
    if (seams.getSetting("Flags5", 0) & 0x400000)
        request.np_Bits = 32;
    else if ((seams.getSetting("Flags7", 0) & 0x20000000) || first->si_Bits == 24)
    {
        // 24-bit material keeps 24-bit files: float in memory, a 24-bit WAVE file made at once.
        request.np_Bits = 32;
        request.np_SampleFlags = (request.np_SampleFlags & ~DWORD{1}) | 0x24000006;
        const std::string path = std::string(folderBuffer) + "/" + nameBuffer;
        CreateEmptyWaveFile(path.c_str(), 24, first->si_Channels, projekt->pi_SampleRate, nullptr);
    }
    return request;
}

// A cancelled or failed conversion leaves nothing behind: the half-made project closes without
// saving, and its files go, the 24-bit file made before the project among them (the project
// was made over it as over an existing file, so closing alone keeps it).
void DiscardUnfinishedProjekt(ProjektInfo* created, const NewProjekt& request)
{
    const bool madeFileFirst = (request.np_SampleFlags & NPS_FILES_EXIST) != 0;
    CloseProjektAndDeleteTemp(created);
    if (madeFileFirst)
    {
        const std::string path = std::string(request.np_ProjektDir) + "/" + request.np_Name;
        DeleteSampleFileWithCompanions(path.c_str(), 0, 0);
    }
}

void CopyTrackViews(ProjektInfo* from, ProjektInfo* to)
{
    const std::vector<SampleInfo*> a = TracksOf(from), b = TracksOf(to);
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        std::memcpy(b[i]->si_Panes, a[i]->si_Panes, sizeof a[i]->si_Panes);
}
} // namespace

void ScaleMarkerPositions(ProjektInfo* projekt, int32_t fromRate, int32_t toRate)
{
    if (!projekt || fromRate <= 0 || toRate <= 0)
        return;
    // Exact in integers: a float holds positions only to 2^24 frames (about six minutes at
    // 48 kHz), a double's ratio can land just below a whole frame.
    const auto scale = [fromRate, toRate](int64_t v) {
        const __int128 scaled = static_cast<__int128>(v) * toRate / fromRate;
        return static_cast<int64_t>(std::clamp<__int128>(scaled, INT64_MIN, INT64_MAX));
    };
    for (ListHeader& list : projekt->pi_Markers)
        for (ListNode* n = list.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
            static_cast<MarkerListEntry*>(n)->mle_Position = scale(static_cast<MarkerListEntry*>(n)->mle_Position);
    for (ListNode* n = projekt->pi_RangeList.lh_Head; n && n->ln_Succ; n = n->ln_Succ)
    {
        auto* range = static_cast<MarkerListEntry*>(n);
        range->mle_Position = scale(range->mle_Position);
        range->mle_End = scale(range->mle_End);
    }
}

ProjektInfo* ResampleProjektIntern(ProjektInfo* projekt, const char* name, const char* folder, int32_t method,
                                   int32_t bitsOverride, DWORD flags)
{
    ResampleInfo& settings = GlobalResampleInfo();
    if (!projekt || (method != kResampleMethodBlock && method != kResampleMethodSinc))
        return nullptr;
    const std::vector<SampleInfo*> sources = TracksOf(projekt);
    if (sources.empty() || settings.sourceRate == settings.targetRate || settings.sourceRate <= 0)
        return nullptr;
    // Qualities 1 and 2 belong to the standard converter, which is not built: they convert at
    // the polyphase converter's lowest quality instead of not at all.
    if (method == kResampleMethodBlock && settings.halfLength < 64)
        settings.halfLength = 64;
    const double ratio = static_cast<double>(settings.targetRate) / settings.sourceRate;
    const RangeInfo& r = projekt->pi_RangeInfo;
    const int64_t sourceLength = r.ri_Right > r.ri_Left ? r.ri_Right - r.ri_Left : projekt->pi_Length;
    char nameBuffer[MAX_PATH], folderBuffer[MAX_PATH];
    NewProjekt request = BuildRequest(projekt, sources.front(), name, folder,
                                      static_cast<int64_t>(static_cast<double>(sourceLength) * ratio), bitsOverride,
                                      flags, nameBuffer, folderBuffer);
    ProjektInfo* created = CreateNewProject(&request);
    if (!created)
    {
        halmora::model::ShowCannotOpenNewProjectMessage();
        return nullptr;
    }
    created->pi_Displays = projekt->pi_Displays;
    created->pi_DrawMode = projekt->pi_DrawMode;
    const bool progress = !HasRateTag(name);
    const bool ok = method == kResampleMethodSinc
                        ? ConvertTracksSinc(sources, TracksOf(created), settings, ratio, progress)
                        : ConvertStreams(StreamsOf(sources, TracksOf(created)), settings, progress);
    CopyTrackViews(projekt, created);
    if (!ok)
    {
        DiscardUnfinishedProjekt(created, request);
        return nullptr;
    }
    BuildProjektOverviews(created);
    created->pi_Changes = projekt->pi_Changes + 1;
    SetProjektSampleRate(created, settings.targetRate);
    halmora::seams::Arranger().copyRangesBetweenProjects(projekt, created, 0, INT64_MAX);
    halmora::model::CopyMarkersPlain(created, projekt, 0, projekt->pi_Length);
    ScaleMarkerPositions(created, settings.sourceRate, settings.targetRate);
    halmora::model::PostChange(halmora::model::Change::OfView(created, halmora::model::kViewTitle));
    FillBextChunk(projekt, created);
    return created;
}

ProjektInfo* ResampleProjekt(ProjektInfo* projekt, const char* name, const char* folder, int64_t rangeStart,
                             int64_t rangeEnd, int32_t targetRate, int32_t quality, int32_t bitsOverride, DWORD flags)
{
    if (!projekt)
        return nullptr;
    ResampleInfo& settings = GlobalResampleInfo();
    ResampleBuffers& buffers = GlobalResampleBuffers();
    settings.sourceRate = projekt->pi_SampleRate;
    settings.quality = std::clamp(quality, 1, 5);
    settings.targetRate = std::clamp(targetRate, 1000, 384000);
    settings.halfLength = ResampleHalfLengthOfQuality(settings.quality);
    settings.ratio = settings.sourceRate > 0 ? static_cast<double>(settings.targetRate) / settings.sourceRate : 1.0;
    SetOfflineProcessingFactor(settings.ratio);
    const RangeInfo saved = projekt->pi_RangeInfo;
    projekt->pi_RangeInfo.ri_Left = rangeStart;
    projekt->pi_RangeInfo.ri_Right = rangeEnd;
    ProjektInfo* created = ResampleProjektIntern(projekt, name, folder, kResampleMethodBlock, bitsOverride, flags);
    projekt->pi_RangeInfo = saved;
    FreeResampler(&settings, &buffers);
    return created;
}

ProjektInfo* CreateResampledProjektCopy(ProjektInfo* projekt, int32_t rate)
{
    if (!projekt)
        return nullptr;
    std::string name(projekt->pi_Name);
    const size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    char tag[32];
    std::snprintf(tag, sizeof tag, "#%02dkHz", rate / 1000);
    const std::string path = name.substr(0, dot) + tag + extension;
    ProjektInfo* created = ResampleProjekt(projekt, path.c_str(), projekt->pi_Folder, 0, projekt->pi_Length, rate, 3, 0, 0);
    if (created && (created->pi_SampleFlags & 1))
        SaveProjekt(created, 1, 0, 0, 0);
    return created;
}

seams::TempoServices ProvidedTempoServices()
{
    seams::TempoServices s{};
    s.resampledProjektCopy = CreateResampledProjektCopy;
    return s;
}
} // namespace halmora
